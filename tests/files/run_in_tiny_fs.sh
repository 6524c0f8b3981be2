#!/bin/sh
# Runs a test with a tiny filesystem (256 KiB of tmpfs) mounted at $TRINDLE_TINY_FS, inside a
# private user and mount namespace, so no privilege is needed and nothing outside sees the mount.
# Exits 77 (skipped) where the system allows no user namespaces or no mount in them.
set -eu
[ $# -ge 1 ] || { echo "usage: run_in_tiny_fs.sh TEST [ARGS...]" >&2; exit 2; }
if ! unshare -rm true 2>/dev/null; then
    echo "run_in_tiny_fs: no user namespaces here; skipped"
    exit 77
fi
mountpoint=$(mktemp -d)
trap 'rmdir "$mountpoint"' EXIT
unshare -rm sh -c '
    mount -t tmpfs -o size=256k trindle-tiny "$0" || { echo "run_in_tiny_fs: cannot mount; skipped"; exit 77; }
    TRINDLE_TINY_FS="$0" "$@"' "$mountpoint" "$@"
