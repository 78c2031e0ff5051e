#!/bin/sh
# A save folder that cannot be written, for the read-only test: SOURCE stays writable (the test
# fills it through its own path) and VIEW shows it through a read-only bind mount, as a game on
# read-only media shows its files. As root, permission bits would not stop a write. Where
# mounting is not allowed VIEW stays an ordinary folder and the test skips itself.
set -u
source=$2
view=$3
case $1 in
mount)
  if mountpoint -q "$view"; then umount "$view"; fi
  rm -rf "$source"
  mkdir -p "$source" "$view"
  if ! { mount --bind "$source" "$view" && mount -o remount,bind,ro "$view"; } 2>/dev/null; then
    if mountpoint -q "$view"; then umount "$view"; fi
    echo "read-only folder: cannot mount here; its test will skip"
  fi
  ;;
umount)
  if mountpoint -q "$view"; then umount "$view"; fi
  ;;
esac
exit 0
