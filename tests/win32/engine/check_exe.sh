#!/bin/sh
# VESK.exe as a player gets it: a PE32 GUI program for i386 that needs nothing but Windows and
# the engine, and imports nothing from OXM.DLL: the engine is bound at run time by its full path,
# so that the system loader never looks for it in the current folder or along PATH.
set -u
exe=$1
objdump=${2:-i686-w64-mingw32-objdump}  # the toolchain's, as CMake found it
dump=$("$objdump" -p "$exe") || exit 1
fail=0
echo "$dump" | grep -q '^Magic[[:space:]]*010b' || { echo "not PE32"; fail=1; }
"$objdump" -f "$exe" | grep -q 'architecture: i386' || { echo "not i386"; fail=1; }
echo "$dump" | grep -q '^Subsystem[[:space:]]*00000002' || { echo "not a GUI program"; fail=1; }
for dll_name in $(echo "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
  case $(echo "$dll_name" | tr 'A-Z' 'a-z') in
    kernel32.dll|user32.dll|gdi32.dll|shell32.dll|advapi32.dll|comctl32.dll|comdlg32.dll) ;;
    imm32.dll|winmm.dll|msvcrt.dll|ole32.dll|oleaut32.dll|shlwapi.dll|version.dll|ntdll.dll) ;;
    *) echo "imports $dll_name"; fail=1 ;;
  esac
done
[ $fail = 0 ] && echo "VESK.exe: PE32 i386 GUI, system imports only"
exit $fail
