#!/bin/sh
# A file system that keeps file times in whole seconds, as ext3 with 128-byte inodes does, for
# the test of many saves within one second: an image file mounted through a loop device. Where
# loop mounts are not allowed the folder stays an ordinary one without the marker file
# coarse-times, and the test skips itself.
set -u
PATH=$PATH:/sbin:/usr/sbin
dir=$2
image=$dir.img
case $1 in
mount)
  mkdir -p "$dir"
  if ! mountpoint -q "$dir"; then
    rm -f "$dir/coarse-times"
    if dd if=/dev/zero of="$image" bs=1M count=8 status=none &&
      mkfs.ext3 -q -I 128 -F "$image" 2>/dev/null && mount -o loop "$image" "$dir" 2>/dev/null; then
      chmod 1777 "$dir"
      : >"$dir/coarse-times"
    else
      rm -f "$image"
      echo "coarse times: cannot mount here; the test will skip"
    fi
  fi
  ;;
umount)
  if mountpoint -q "$dir"; then umount "$dir"; fi
  rm -f "$image"
  ;;
esac
exit 0
