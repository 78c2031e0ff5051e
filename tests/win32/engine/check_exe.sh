#!/bin/sh
# VESK.exe as a player gets it: a PE32 GUI program for i386 that imports nothing from OXM.DLL:
# the engine is bound at run time by its full path, so that the system loader never looks for
# it in the current folder or along PATH (which other DLLs it may import: tests/win32/binaries).
set -u
exe=$1
objdump=${2:-i686-w64-mingw32-objdump}  # the toolchain's, as CMake found it
dump=$("$objdump" -p "$exe") || exit 1
fail=0
echo "$dump" | grep -q '^Magic[[:space:]]*010b' || { echo "not PE32"; fail=1; }
"$objdump" -f "$exe" | grep -q 'architecture: i386' || { echo "not i386"; fail=1; }
echo "$dump" | grep -q '^Subsystem[[:space:]]*00000002' || { echo "not a GUI program"; fail=1; }
echo "$dump" | grep -qi 'DLL Name: OXM.DLL' && { echo "imports OXM.DLL"; fail=1; }
[ $fail = 0 ] && echo "VESK.exe: PE32 i386 GUI, nothing imported from OXM.DLL"
exit $fail
