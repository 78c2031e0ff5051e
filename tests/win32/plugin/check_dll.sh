#!/bin/sh
# oxvorbis.dll as a player gets it: PE32 for i386, exactly the ten plain export names, and
# imports of system DLLs only, each function one of those on imports.txt beside this script.
set -u
dll=$1
objdump=${2:-i686-w64-mingw32-objdump}  # the toolchain's, as CMake found it
known=${3:-$(dirname "$0")/imports.txt}
dump=$("$objdump" -p "$dll") || exit 1
fail=0
echo "$dump" | grep -q '^Magic[[:space:]]*010b' || { echo "not PE32"; fail=1; }
"$objdump" -f "$dll" | grep -q 'architecture: i386' || { echo "not i386"; fail=1; }
exports=$(echo "$dump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -o 'OXMPLUGIN_[A-Za-z_@0-9]*' | sort)
expected=$(printf '%s\n' OXMPLUGIN_GetPluginInfo OXMPLUGIN_GetSupportedExtensions \
  OXMPLUGIN_wave_Close OXMPLUGIN_wave_Finalize OXMPLUGIN_wave_GetFileInfo OXMPLUGIN_wave_Initialize \
  OXMPLUGIN_wave_Lseek OXMPLUGIN_wave_Open OXMPLUGIN_wave_Read OXMPLUGIN_wave_SetFileFunctions | sort)
[ "$exports" = "$expected" ] || { echo "exports differ:"; echo "$exports"; fail=1; }
count=$(echo "$dump" | sed -n 's/^.*\[Name Pointer\/Ordinal\] Table[[:space:]]*\([0-9a-f]*\)$/\1/p')
[ -z "$count" ] || [ "$((0x$count))" = 10 ] || { echo "$((0x$count)) exported names"; fail=1; }
for dll_name in $(echo "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
  case $(echo "$dll_name" | tr 'A-Z' 'a-z') in
    kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll|ntdll.dll) ;;
    *) echo "imports $dll_name"; fail=1 ;;
  esac
done
# Each imported function as "dll function", the DLL's name in lower case.
imports=$(echo "$dump" | sed -n '/^The Import Tables/,/^The Export Tables/p' | awk '
  /^[[:space:]]*DLL Name: / { dll = tolower($3); next }
  dll != "" && /^\t[0-9a-f]+\t +[0-9]+ +[^ ]+$/ { print dll, $3 }' | sort)
[ -n "$imports" ] || { echo "no imported function found"; fail=1; }
allowed=$(grep -v '^#' "$known" | awk 'NF == 2 { print tolower($1), $2 }' | sort)
unknown=$(printf '%s\n' "$imports" | while read -r line; do
  printf '%s\n' "$allowed" | grep -qxF "$line" || echo "$line"
done)
[ -z "$unknown" ] || { echo "imports beyond $known:"; echo "$unknown" | sed 's/^/  /'; fail=1; }
[ $fail = 0 ] && echo "oxvorbis.dll: PE32 i386, ten exports, $(echo "$imports" | wc -l) known system imports"
exit $fail
