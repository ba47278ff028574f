#!/usr/bin/env bash
# Makes a small ext4 image, mounts it through a loop device with a commit interval far longer than the tests
# take, so that the file system writes nothing of its own accord while they run: what the image holds is what
# the program flushed. Runs the flush tests there, given the image's path. Needs root and a loop device; where
# they are missing it says what it skipped and why, and exits 77 (CTest's skip). What it mounts is unmounted
# and detached, also on failure or interruption.
#
#   tests/flush/mount_ext4.sh build/dev/tests/flush/kalvisto_flush_tests
set -euo pipefail
tests=$1

skip() {
    echo "flush: skipped: $*"
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "making a loop device and mounting an image needs root"
for tool in losetup mount umount mountpoint mkfs.ext4; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/test.sh installs e2fsprogs)"
done

work=$(mktemp -d /tmp/kalvisto-flush-XXXXXX)
loop=
cleanup() {
    if mountpoint -q "$work/medium" 2>/dev/null; then
        umount "$work/medium" 2>/dev/null || umount -l "$work/medium" 2>/dev/null || true
    fi
    if [ -n "$loop" ]; then
        losetup -d "$loop" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

truncate -s 8M "$work/ext4.img"
mkfs.ext4 -q -F -m 0 "$work/ext4.img"
loop=$(losetup -f --show "$work/ext4.img") || skip "no loop device could be attached here"
mkdir "$work/medium"
mount -o commit=600 "$loop" "$work/medium" || skip "the ext4 image could not be mounted here"
KALVISTO_FLUSH_IMAGE=$work/ext4.img KALVISTO_FLUSH_DIR=$work/medium "$tests"
