#!/bin/sh
# Fails when a shipped binary lacks the hardening that our build files ask for:
#   dynamic-base     DllCharacteristics DYNAMIC_BASE: the system may load it at another address
#   nx-compat        DllCharacteristics NX_COMPAT: its data is never run as code (DEP)
#   reloc            a .reloc section, without which a dynamic-base binary cannot be moved
#   stack-protector  libssp's __stack_chk_fail and __stack_chk_guard linked in, and called by
#                    the binary's own functions (-fstack-protector-strong)
# Read from the files as built (with their symbols), not taken from the toolchain's defaults.
#
# usage: check_hardening.sh OBJDUMP NM [--expect-rejected ITEM,...] BINARY...
# With --expect-rejected the run passes only when exactly those items (sorted) are rejected, each
# binary's alike: the check's own test, on a program built without any of them.
set -u
objdump=$1
nm=$2
shift 2
expected=
if [ "${1:-}" = --expect-rejected ]; then
  expected=$2
  shift 2
fi
status=0
for binary in "$@"; do
  name=$(basename "$binary")
  dump=$("$objdump" -p "$binary") || exit 1
  flags=$(echo "$dump" | sed -n '/^DllCharacteristics/,/^SizeOfStackReserve/p' | sed '$d')
  [ -n "$flags" ] || { echo "$name: no DllCharacteristics in objdump's output"; exit 1; }
  rejected=
  echo "$flags" | grep -q '^[[:space:]]*DYNAMIC_BASE$' || rejected="$rejected dynamic-base"
  echo "$flags" | grep -q '^[[:space:]]*NX_COMPAT$' || rejected="$rejected nx-compat"
  "$objdump" -h "$binary" | grep -q '^[[:space:]]*[0-9]\{1,\}[[:space:]]\{1,\}\.reloc[[:space:]]' ||
    rejected="$rejected reloc"
  symbols=$("$nm" "$binary") || exit 1
  [ -n "$symbols" ] || { echo "$name: no symbols (a stripped file cannot show its stack protector)"; exit 1; }
  calls=$("$objdump" -d "$binary" | grep -c 'call.*<___stack_chk_fail>')
  if echo "$symbols" | grep -q ' T ___stack_chk_fail$' && echo "$symbols" | grep -q ' ___stack_chk_guard$' &&
    [ "$calls" -gt 0 ]; then
    echo "$name: $calls calls of __stack_chk_fail; $(echo $flags)"
  else
    rejected="$rejected stack-protector"
    echo "$name: no stack protector ($calls calls of __stack_chk_fail); $(echo $flags)"
  fi
  rejected=$(echo $rejected | tr ' ' ',')
  if [ -n "$expected" ]; then
    [ "$rejected" = "$expected" ] || { echo "$name: expected to reject exactly '$expected', rejected '$rejected'"; status=1; }
  elif [ -n "$rejected" ]; then
    echo "$name: lacks $rejected"
    status=1
  fi
done
[ $status = 0 ] && echo "every binary as expected"
exit $status
