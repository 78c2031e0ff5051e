#!/bin/sh
# dlltool REAL ARGS...: runs REAL in the folder of the library named by -l, given by its file
# name alone. dlltool names an import library's symbols after that argument, and a full path
# would put the build folder into the symbols of every binary that imports through it.
real=$1
shift
dir=.
n=$#
while [ "$n" -gt 0 ]; do
  a=$1
  shift
  n=$((n - 1))
  if [ "$a" = -l ] && [ "$n" -gt 0 ]; then
    dir=$(dirname "$1")
    set -- "$@" -l "$(basename "$1")"
    shift
    n=$((n - 1))
  else
    set -- "$@" "$a"
  fi
done
cd "$dir" && exec "$real" "$@"
