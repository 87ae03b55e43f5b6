#!/bin/sh
# Runs a command (a test run, say) beside a USB stick of the user's own, as
# on a developer's desktop: an exFAT volume labelled USERSTICK with a file
# on it, on a loop device marked removable, mounted through exfat-fuse at
# /media/user/USERSTICK as a desktop mounts a stick. Everything lives in a
# mount table of the command's own: nothing shows elsewhere on the machine,
# and it all goes when the command ends. Needs root, /dev/fuse, exfat-fuse
# and exfatprogs.
#
#   sudo scripts/with_user_stick.sh ctest -R 'RealStick|RealVolumes|MediumWalk' --timeout 600
#
# Ends with the command's status; 77 when the stick cannot be made here.
set -u

if [ "$(id -u)" != 0 ]; then
  echo "with_user_stick.sh: needs root" >&2
  exit 77
fi
if [ -z "${BRISVANE_USER_STICK_TABLE:-}" ]; then
  BRISVANE_USER_STICK_TABLE=1 exec unshare --mount --propagation private "$0" "$@"
fi

work=$(mktemp -d)
loop=
cleanup() {
  umount -l /media/user/USERSTICK 2>/dev/null
  [ -n "$loop" ] && umount "/sys/block/${loop#/dev/}/removable" 2>/dev/null
  [ -n "$loop" ] && losetup -d "$loop" 2>/dev/null
  umount -l /media 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "with_user_stick.sh: $1" >&2
  exit 77
}

truncate -s 32M "$work/user.img" || fail "no image"
mkfs.exfat -L USERSTICK "$work/user.img" >/dev/null 2>&1 || fail "mkfs.exfat failed"
loop=$(losetup --find --show "$work/user.img") || fail "no free loop device"
echo 1 >"$work/removable"
mount --bind "$work/removable" "/sys/block/${loop#/dev/}/removable" || fail "the loop device cannot be marked removable"
# A folder of media of this table's own: nothing is made under the real /media.
mount -t tmpfs -o size=1M tmpfs /media || fail "no tmpfs on /media"
mkdir -p /media/user/USERSTICK
mount.exfat-fuse "$loop" /media/user/USERSTICK >/dev/null 2>&1 || fail "exfat-fuse cannot mount the stick"
echo "a note of the user's own" >/media/user/USERSTICK/own-note.txt || fail "the stick takes no file"
echo "with_user_stick.sh: $loop (removable $(cat /sys/block/${loop#/dev/}/removable)) at /media/user/USERSTICK" >&2

"$@"
status=$?
[ -f /media/user/USERSTICK/own-note.txt ] || echo "with_user_stick.sh: the user's stick lost its file" >&2
exit $status
