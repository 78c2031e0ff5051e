#!/bin/sh
# A 256 KiB file system for the full-disk test. Where mounting is not allowed the folder stays
# an ordinary one and the test skips itself.
set -u
dir=$2
case $1 in
mount)
  mkdir -p "$dir"
  mountpoint -q "$dir" || mount -t tmpfs -o size=256k vesk-small-disk "$dir" 2>/dev/null ||
    echo "small disk: cannot mount here; the full-disk test will skip"
  ;;
umount)
  if mountpoint -q "$dir"; then umount "$dir"; fi
  ;;
esac
exit 0
