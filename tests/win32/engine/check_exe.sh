#!/bin/sh
# VESK.exe as a player gets it: a PE32 GUI program for i386 that takes OXM_RegisterFunction from
# OXM.DLL when it is loaded (which other DLLs it may import: tests/win32/binaries).
set -u
exe=$1
objdump=${2:-i686-w64-mingw32-objdump}  # the toolchain's, as CMake found it
dump=$("$objdump" -p "$exe") || exit 1
fail=0
echo "$dump" | grep -q '^Magic[[:space:]]*010b' || { echo "not PE32"; fail=1; }
"$objdump" -f "$exe" | grep -q 'architecture: i386' || { echo "not i386"; fail=1; }
echo "$dump" | grep -q '^Subsystem[[:space:]]*00000002' || { echo "not a GUI program"; fail=1; }
# The engine's imports: exactly the one entry, by its plain name.
oxm=$(echo "$dump" | sed -n '/DLL Name: OXM.DLL/,/^$/p' | sed -n '/^[[:space:]]*[0-9a-f]\{1,\}[[:space:]]\{1,\}[0-9]\{1,\}[[:space:]]/p' |
  awk '{print $NF}')
[ "$oxm" = OXM_RegisterFunction ] || { echo "OXM.DLL imports: '${oxm}'"; fail=1; }
[ $fail = 0 ] && echo "VESK.exe: PE32 i386 GUI, OXM.DLL's OXM_RegisterFunction only"
exit $fail
