#!/usr/bin/env bash
# Makes small images of the file systems photos live on, mounts each one and runs the media tests in it:
# exFAT through exfat-fuse, FAT through fusefat, NTFS through ntfs-3g, an ext4 image filled to its last block,
# a read-only ext4 mount, and an ext4 folder that folds letter case where the kernel can (for the preview's
# cases alone). Given the crash test too, it runs it on the exFAT and the FAT images, its
# batches killed there on its fixed seeds (KALVISTO_CRASH_MEDIA names the images, "exfat fat" by default;
# KALVISTO_CRASH_FAT_SIZE the FAT runs' files and kills a seed, see run below). Then it plays power cuts
# (see power_cut below). Needs root, loop devices and FUSE; where they are missing it says what it skipped and
# why, and exits 77 (CTest's skip). Everything it mounts is unmounted and detached, also on failure or
# interruption. KALVISTO_MEDIA_PARTS names the parts to run, of "media crash power-cut" (all three by
# default); scripts/soak.sh runs the crash part alone on its random seeds (KALVISTO_CRASH_SEED).
#
#   tests/media/mount_media.sh build/dev/tests/media/kalvisto_media_tests [build/dev/tests/crash/kalvisto_crash_tests]
set -euo pipefail
tests=$1
crash=${2:-}
parts=" ${KALVISTO_MEDIA_PARTS:-media crash power-cut} "
crash_media=${KALVISTO_CRASH_MEDIA:-exfat fat}
read -r fat_files fat_kills <<<"${KALVISTO_CRASH_FAT_SIZE:-40 5}"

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
    if [[ $parts == *" media "* ]]; then
        echo "== media: $kind ($(findmnt -n -o FSTYPE --target "$dir"))"
        local only=()
        [ "$kind" = casefold ] && only=(--gtest_filter='Media.ThePreview*')
        KALVISTO_MEDIA=$kind KALVISTO_MEDIA_DIR=$dir "$tests" "${only[@]}" || failed=1
    fi
    if [[ $parts == *" crash "* ]] && [ -n "$crash" ] && [[ " $crash_media " == *" $kind "* ]]; then
        echo "== crash test on $kind"
        mkdir -p "$dir/crash"
        # Every rename goes through FUSE, and fusefat looks a name up along the whole folder, so that a FAT
        # run grows with the square of its files (a seed of 5 kills: 40 files 25 s, 100 files 220 s, on a
        # loaded machine): a few hundred files and 10 kills a seed on exFAT, 40 files and 5 kills on FAT keep
        # the run short and the kills inside the phases. Five kills are the five kill points, the first of
        # them between a claim and its rename. scripts/soak.sh asks FAT for more.
        local files=400 kills=10
        if [ "$kind" = fat ]; then
            files=$fat_files
            kills=$fat_kills
        fi
        KALVISTO_CRASH_DIR=$dir/crash KALVISTO_CRASH_FILES=${KALVISTO_CRASH_FILES:-$files} \
            KALVISTO_CRASH_KILLS=${KALVISTO_CRASH_KILLS:-$kills} "$crash" || failed=1
    fi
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
    casefold)
        # ext4 with a folder that folds letter case, where the kernel knows how.
        if [ ! -e /sys/fs/ext4/features/casefold ]; then
            echo "== media: casefold skipped: this kernel's ext4 cannot fold letter case"
            rm -f "$work/$kind.img"
            return 0
        fi
        mkfs.ext4 -q -F -O casefold "$work/$kind.img"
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
    if [ "$kind" = casefold ]; then
        mkdir "$dir/photos"
        if chattr +F "$dir/photos" 2>/dev/null; then
            run "$kind" "$dir"
        else
            echo "== media: casefold skipped: its folder could not be made to fold letter case (chattr +F)"
        fi
    else
        run "$kind" "$dir"
    fi
    umount "$dir"
    unset 'mounted[-1]'
    if [ ${#loops[@]} -gt 0 ]; then
        losetup -d "${loops[-1]}"
        unset 'loops[-1]'
    fi
}

# An image mounted at dir (exFAT through FUSE on a loop device, ext4 on a loop device), known to the clean-up.
mount_image() {
    local kind=$1 image=$2 dir=$3 loop
    mkdir -p "$dir"
    attach "$image"
    if [ "$kind" = exfat ]; then
        mount.exfat-fuse "$loop" "$dir" >/dev/null 2>&1
    else
        mount "$loop" "$dir"
    fi
    mounted+=("$dir")
    wait_mounted "$dir"
}

# Every mount unmounted and every loop device detached, the last made first.
unmount_all() {
    while [ ${#mounted[@]} -gt 0 ]; do
        umount "${mounted[-1]}"
        unset 'mounted[-1]'
    done
    while [ ${#loops[@]} -gt 0 ]; do
        losetup -d "${loops[-1]}"
        unset 'loops[-1]'
    done
}

# The images of one power-cut setup, named name$suffix.img, mounted: the photos' medium at $play/media, HOME at
# $home. exfat: the photos on an exFAT card, HOME on an ext4 disk; ext4: both on one ext4 disk.
mount_setup() {
    local setup=$1 suffix=$2
    if [ "$setup" = exfat ]; then
        mount_image exfat "$play/photos$suffix.img" "$play/media"
        mount_image ext4 "$play/home$suffix.img" "$play/home"
        home=$play/home
    else
        mount_image ext4 "$play/disk$suffix.img" "$play/media"
        home=$play/media/home
    fi
}

# A power cut, played. The batch freezes its own process at point (SIGSTOP), and the images are copied as
# they stand: a loop device hands each write to its image file as the kernel writes it back, and FUSE's
# daemon as it writes it, so a copy of the image file holds what the medium itself would hold at that moment,
# without what the page caches still keep (no sync comes before the copy). The frozen process is then
# killed, the originals unmounted, and each copy mounted where its original was, so that the journal's paths
# name it, for the next start's recovery: once finished (the default button), once given back.
power_cut() {
    local setup=$1 point=$2 pid state tries image way images
    play=$work/cut
    rm -rf "$play"
    mkdir -p "$play"
    if [ "$setup" = exfat ]; then
        truncate -s 32M "$play/photos.img"
        mkfs.exfat "$play/photos.img" >/dev/null
        truncate -s 16M "$play/home.img"
        mkfs.ext4 -q -F "$play/home.img"
        images=(photos home)
    else
        truncate -s 32M "$play/disk.img"
        mkfs.ext4 -q -F "$play/disk.img"
        images=(disk)
    fi
    echo "== media: power cut $point, $setup"
    mount_setup "$setup" ""
    mkdir -p "$home"
    HOME=$home KALVISTO_MEDIA_DIR=$play/media KALVISTO_POWER_CUT=$point env -u XDG_STATE_HOME \
        "$tests" --gtest_filter=PowerCut.Batch >"$play/batch.log" 2>&1 &
    pid=$!
    # Until the process shows stopped (T); one that ends by itself failed to freeze.
    state=
    for tries in $(seq 1200); do
        state=$(sed -E 's/.*\) ([A-Za-z]).*/\1/' "/proc/$pid/stat" 2>/dev/null) || state=
        [ "$state" = T ] || [ "$state" = Z ] || [ -z "$state" ] && break
        sleep 0.1
    done
    if [ "$state" != T ]; then
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        cat "$play/batch.log"
        echo "media: the batch did not freeze at $point" >&2
        unmount_all
        failed=1
        return
    fi
    for image in "${images[@]}"; do
        cp --sparse=always "$play/$image.img" "$play/$image-cut.img"
    done
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    unmount_all
    for way in finish give-back; do
        for image in "${images[@]}"; do
            cp --sparse=always "$play/$image-cut.img" "$play/$image-try.img"
        done
        mount_setup "$setup" -try
        HOME=$home KALVISTO_MEDIA_DIR=$play/media KALVISTO_POWER_CUT=$point KALVISTO_POWER_CUT_WAY=$way \
            env -u XDG_STATE_HOME "$tests" --gtest_filter=PowerCut.Recovery --gtest_brief=1 || failed=1
        unmount_all
    done
    rm -rf "$play"
}

if [[ $parts == *" media "* ]] || [[ $parts == *" crash "* ]]; then
    medium exfat 32M
    medium fat 40M
fi
if [[ $parts == *" media "* ]]; then
    medium ntfs 16M
    medium full 8M
    medium readonly 8M
    medium casefold 8M
fi
if [[ $parts == *" power-cut "* ]]; then
    for setup in exfat ext4; do
        for point in finished phase-one between phase-two; do
            power_cut "$setup" "$point"
        done
    done
fi
exit $failed
