#!/bin/sh
# Fails when a shipped binary imports at load time a DLL that the system may take from the
# game's folder. Windows loads a known DLL (the Session Manager's KnownDLLs) from the system
# folder alone; any other name it searches for first beside the program, where a file of that
# name is loaded in its place. So the binaries import only these, and anything else is loaded
# by full path from the system folder when it is needed:
#   kernel32 user32 gdi32 shell32 ole32 msvcrt imm32   what the host and the tool import
#   advapi32   the stack protector's random guard (CryptGenRandom), in every binary
# The engine OXM.DLL is not among them: the host loads it at run time by its full path.
#
# usage: check_imports.sh OBJDUMP [--expect-rejected DLL,...] BINARY...
# With --expect-rejected the run passes only when exactly those DLLs (lower case, sorted) are
# rejected: the check's own test, on a program built to fail it.
set -u
objdump=$1
shift
expected=
if [ "${1:-}" = --expect-rejected ]; then
  expected=$2
  shift 2
fi
rejected=
for binary in "$@"; do
  dump=$("$objdump" -p "$binary") || exit 1
  names=$(echo "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
  [ -n "$names" ] || { echo "$binary: no imports in objdump's output"; exit 1; }
  echo "$(basename "$binary") imports: $(echo $names)"
  for dll in $names; do
    case $dll in
      kernel32.dll|user32.dll|gdi32.dll|shell32.dll|ole32.dll|msvcrt.dll|imm32.dll|advapi32.dll) ;;
      *) rejected="$rejected $dll" ;;
    esac
  done
done
rejected=$(echo $rejected | tr ' ' '\n' | sort -u | paste -sd, -)
if [ -n "$expected" ]; then
  [ "$rejected" = "$expected" ] && { echo "rejected exactly $expected"; exit 0; }
  echo "expected to reject exactly '$expected', rejected '$rejected'"
  exit 1
fi
[ -z "$rejected" ] && { echo "known DLLs only"; exit 0; }
echo "imports DLLs that are not known to the system, searched for beside it first: $rejected"
exit 1
