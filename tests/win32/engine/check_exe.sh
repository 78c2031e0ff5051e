#!/bin/sh
# VESK.exe as a player gets it: a PE32 GUI program for i386 that needs nothing but Windows and
# the engine, and takes OXM_RegisterFunction from OXM.DLL when it is loaded.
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
    oxm.dll) ;;
    *) echo "imports $dll_name"; fail=1 ;;
  esac
done
# The engine's imports: exactly the one entry, by its plain name.
oxm=$(echo "$dump" | sed -n '/DLL Name: OXM.DLL/,/^$/p' | sed -n '/^[[:space:]]*[0-9a-f]\{1,\}[[:space:]]\{1,\}[0-9]\{1,\}[[:space:]]/p' |
  awk '{print $NF}')
[ "$oxm" = OXM_RegisterFunction ] || { echo "OXM.DLL imports: '${oxm}'"; fail=1; }
[ $fail = 0 ] && echo "VESK.exe: PE32 i386 GUI, system imports and OXM.DLL's OXM_RegisterFunction only"
exit $fail
