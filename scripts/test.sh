#!/usr/bin/env bash
# Installs what is missing, checks the formatting, then builds and runs every test twice: in the normal build
# (warnings as errors, benchmarks built) and in the AddressSanitizer + UndefinedBehaviorSanitizer build, the
# property and crash tests among them, and the commands on real media mounted from images. Then the checks that
# need tools of their own, each script installing what it needs: clang-tidy, the fuzzers, the Windows build
# under Wine, and the installed program with its package.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
kalvisto_install_missing
# The media test (tests/media) mounts exFAT, FAT, NTFS and ext4 images where it runs as root with FUSE.
kalvisto_install_missing "${KALVISTO_MEDIA_PACKAGES[@]}"

# The formatting is the one clang-format 14 gives with the repository's .clang-format; another version formats
# some lines otherwise. Every C++ file git knows of is checked.
formatter=$(command -v clang-format-14 || command -v clang-format)
if ! "$formatter" --version | grep -q 'version 14\.'; then
    echo "The format check needs clang-format 14; $formatter is: $("$formatter" --version)" >&2
    exit 1
fi
git ls-files -z -- '*.cpp' '*.h' | xargs -0 "$formatter" --dry-run --Werror

# The tests run the journalled batch as the program does. Their journals go to a folder of this run's own: a
# journal kept for a file left under a temporary name in a test's folder would otherwise stay in the user's state
# folder, and the program's next start would ask about it.
state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
export XDG_STATE_HOME=$state

jobs=$(nproc)
for preset in ci asan; do
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done

for check in scripts/tidy.sh scripts/fuzz.sh scripts/windows-tests.sh scripts/check-install.sh; do
    echo "== $check"
    "$check"
done
