#!/usr/bin/env bash
# Makes small images of the file systems photos live on, mounts each one and runs the media tests in it:
# exFAT through exfat-fuse, FAT through fusefat, NTFS through ntfs-3g, an ext4 image filled to its last block,
# and a read-only ext4 mount. Needs root, loop devices and FUSE; where they are missing it says what it
# skipped and why, and exits 77 (CTest's skip). Everything it mounts is unmounted and detached, also on
# failure or interruption.
#
#   tests/media/mount_media.sh build/dev/tests/media/kalvisto_media_tests
set -euo pipefail
tests=$1

skip() {
    echo "media: skipped: $*"
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "making loop devices and mounting images needs root"
[ -c /dev/fuse ] || skip "there is no /dev/fuse here"
for tool in losetup mount umount mkfs.exfat mount.exfat-fuse mkfs.vfat fusefat mkntfs ntfs-3g mkfs.ext4 fusermount; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/test.sh installs exfat-fuse, exfatprogs, fusefat, dosfstools, ntfs-3g, fuse3 and e2fsprogs)"
done

work=$(mktemp -d /tmp/kalvisto-media-XXXXXX)
mounted=()
loops=()
cleanup() {
    local at
    for ((at = ${#mounted[@]} - 1; at >= 0; at--)); do
        umount "${mounted[at]}" 2>/dev/null || fusermount -u -z "${mounted[at]}" 2>/dev/null || umount -l "${mounted[at]}" 2>/dev/null || true
    done
    for loop in "${loops[@]}"; do
        losetup -d "$loop" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A loop device for an image, in $loop; FUSE's exFAT wants a block device. Not in a subshell, so that the
# clean-up knows of it.
attach() {
    loop=$(losetup -f --show "$1") || skip "no loop device could be attached here"
    loops+=("$loop")
}

# The FUSE daemons detach themselves; a mount is ready once it shows in the mount table.
wait_mounted() {
    local tries
    for tries in $(seq 50); do
        mountpoint -q "$1" && return 0
        sleep 0.1
    done
    echo "media: $1 did not mount" >&2
    return 1
}

failed=0
run() {
    local kind=$1 dir=$2
    echo "== media: $kind ($(findmnt -n -o FSTYPE --target "$dir"))"
    KALVISTO_MEDIA=$kind KALVISTO_MEDIA_DIR=$dir "$tests" || failed=1
}

# Each medium in its own folder, mounted, tested, and unmounted at once, so that the loop devices (shared with
# whatever else runs on the machine) are held only as long as needed.
medium() {
    local kind=$1 dir=$work/$1 loop
    mkdir -p "$dir"
    truncate -s "$2" "$work/$kind.img"
    case $kind in
    exfat)
        mkfs.exfat "$work/$kind.img" >/dev/null
        attach "$work/$kind.img"
        mount.exfat-fuse "$loop" "$dir" >/dev/null 2>&1
        ;;
    fat)
        # FAT32, as on SD cards. fusefat corrupts FAT16 with small clusters: a rename that replaces a name, as
        # the claim's does, lets the folder's next cluster overwrite a file's data.
        mkfs.vfat -F 32 "$work/$kind.img" >/dev/null 2>&1
        fusefat -o rw+ "$work/$kind.img" "$dir" >/dev/null 2>&1
        ;;
    ntfs)
        mkntfs -F -Q "$work/$kind.img" >/dev/null 2>&1
        ntfs-3g "$work/$kind.img" "$dir"
        ;;
    full | readonly)
        mkfs.ext4 -q -F -m 0 "$work/$kind.img"
        attach "$work/$kind.img"
        mount "$loop" "$dir"
        ;;
    esac
    mounted+=("$dir")
    wait_mounted "$dir"
    if [ "$kind" = readonly ]; then
        mkdir "$dir/photos"
        for number in $(seq 1 20); do
            name=$(printf 'IMG_%04d.JPG' "$number")
            printf '%s' "$name" >"$dir/photos/$name"
        done
        mount -o remount,ro "$dir"
    fi
    run "$kind" "$dir"
    umount "$dir"
    unset 'mounted[-1]'
    if [ ${#loops[@]} -gt 0 ]; then
        losetup -d "${loops[-1]}"
        unset 'loops[-1]'
    fi
}

medium exfat 32M
medium fat 40M
medium ntfs 16M
medium full 8M
medium readonly 8M
exit $failed
