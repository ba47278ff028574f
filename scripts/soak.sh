#!/usr/bin/env bash
# The property test and the crash test on random seeds for a given time, in turns, printing every seed it uses
# and what each run covered. The test command runs both on a fixed list of seeds only; a seed that fails here
# is replayed alone with the command printed and then joins the test's list (kFixedSeeds). As root with
# FUSE, each crash seed also kills batches on the exFAT and FAT images of tests/media/mount_media.sh, on FAT
# with more files and kills than the test command's (KALVISTO_CRASH_FAT_SIZE, default here "100 10").
#   scripts/soak.sh             ten minutes
#   scripts/soak.sh SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
kalvisto_install_missing

seconds=${1:-600}
# The journals of the tests' batches in a folder of this run's own, not in the user's state folder (see
# scripts/test.sh).
state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
export XDG_STATE_HOME=$state
fat_size=${KALVISTO_CRASH_FAT_SIZE:-100 10}
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target kalvisto_property_tests kalvisto_crash_tests kalvisto_media_tests
tests=build/dev/tests
log=build/dev/soak.log

random_seed() {
    od -An -tu8 -N8 /dev/urandom | tr -d ' '
}
# Runs one test program with the given settings; on a failure shows its output and the replay, and stops.
run() {
    local what=$1 replay=$2
    shift 2
    if ! env "$@" >"$log" 2>&1; then
        cat "$log"
        echo "soak: FAILED, replay with: $replay"
        exit 1
    fi
    grep -a "^$what" "$log"
}

end=$((SECONDS + seconds))
property_seeds=()
crash_seeds=()
while [ "$SECONDS" -lt "$end" ]; do
    # Most of the time goes to the property test, in slices of at most a minute, each from a seed of its own.
    left=$((end - SECONDS))
    slice=$((left < 60 ? left : 60))
    seed=$(random_seed)
    property_seeds+=("$seed")
    echo "== property: seed $seed for $slice s"
    run property: "KALVISTO_PROPERTY_SEED=<seed of the failing case> KALVISTO_PROPERTY_CASES=1 ctest --test-dir build/dev -R property" \
        KALVISTO_PROPERTY_SEED="$seed" KALVISTO_PROPERTY_CASES="${slice}s" "$tests/property/kalvisto_property_tests" \
        --gtest_filter='Property.NoCommand*'
    [ "$SECONDS" -lt "$end" ] || break
    seed=$(random_seed)
    crash_seeds+=("$seed")
    echo "== crash: seed $seed"
    run crash: "KALVISTO_CRASH_SEED=$seed ctest --test-dir build/dev -R crash" \
        KALVISTO_CRASH_SEED="$seed" "$tests/crash/kalvisto_crash_tests"
    [ "$SECONDS" -lt "$end" ] || break
    echo "== crash on exFAT and FAT: seed $seed"
    media=(tests/media/mount_media.sh "$tests/media/kalvisto_media_tests" "$tests/crash/kalvisto_crash_tests")
    status=0
    KALVISTO_CRASH_SEED="$seed" KALVISTO_MEDIA_PARTS=crash KALVISTO_CRASH_FAT_SIZE="$fat_size" "${media[@]}" \
        >"$log" 2>&1 || status=$?
    if [ "$status" -eq 77 ]; then
        grep -a "^media: skipped" "$log"
    elif [ "$status" -ne 0 ]; then
        cat "$log"
        echo "soak: FAILED, replay with: KALVISTO_CRASH_SEED=$seed KALVISTO_MEDIA_PARTS=crash KALVISTO_CRASH_FAT_SIZE=\"$fat_size\" ${media[*]}"
        exit 1
    else
        grep -a "^crash:" "$log"
    fi
done
echo "soak: passed in $SECONDS s"
echo "soak: property seeds (each the first of its cases): ${property_seeds[*]}"
echo "soak: crash seeds: ${crash_seeds[*]:-none}"
