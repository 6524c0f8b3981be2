#!/bin/sh
# Runs a test with a small btrfs (120 MB, data and metadata mixed, on a loop device) mounted at
# $TRINDLE_BTRFS, in a private mount namespace, so nothing outside sees the mount. A loop mount needs
# root and mkfs.btrfs (btrfs-progs); exits 77 (skipped) only where the system allows no such mount.
set -u
[ $# -ge 1 ] || { echo "usage: run_in_btrfs.sh TEST [ARGS...]" >&2; exit 2; }
if ! PATH=$PATH:/usr/sbin:/sbin command -v mkfs.btrfs >/dev/null 2>&1; then
    echo "run_in_btrfs: no mkfs.btrfs (btrfs-progs); skipped"
    exit 77
fi
PATH=$PATH:/usr/sbin:/sbin
if [ "$(id -u)" != 0 ]; then
    echo "run_in_btrfs: a loop mount needs root; skipped"
    exit 77
fi
if ! grep -qw btrfs /proc/filesystems && ! modprobe btrfs 2>/dev/null; then
    echo "run_in_btrfs: no btrfs in this kernel; skipped"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
truncate -s 120M "$work/image"
mkfs.btrfs -q --mixed "$work/image" >/dev/null 2>&1 || { echo "run_in_btrfs: mkfs.btrfs failed" >&2; exit 1; }
mkdir "$work/mnt"
unshare -m sh -c '
    mount --make-rprivate / 2>/dev/null
    mount -o loop "$0/image" "$0/mnt" || { echo "run_in_btrfs: cannot mount; skipped"; exit 77; }
    TRINDLE_BTRFS="$0/mnt" "$@"
    status=$?
    umount "$0/mnt"
    exit $status' "$work" "$@"
