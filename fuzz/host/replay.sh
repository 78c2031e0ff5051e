#!/bin/sh
# The replay test of one reader's fuzz target: its seeds made now, every fixed save-file image
# of the saves tests, and the inputs that once broke it (fuzz/host/regressions/TARGET).
#   replay.sh SEED_MAKER REPLAY TARGET SOURCE_DIR
set -e
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$1" "$dir"
set -- "$2" "$dir/$3" "$4"/tests/win32/saves/fixtures "$4/fuzz/host/regressions/$3"
[ -d "$4" ] || set -- "$1" "$2" "$3"
exec "$@"
