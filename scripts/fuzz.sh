#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, replays
# every committed corpus entry once, then fuzzes each target in turn for a bounded time. Fails on the first
# crash, leak, sanitizer report or broken invariant; the input that caused it is left in build/fuzz/artifacts.
#
#   scripts/fuzz.sh                   replay, then 20 seconds for each target (the test command's run)
#   scripts/fuzz.sh --long [SECONDS]  replay, then SECONDS for each target (default 600)
#   KALVISTO_FUZZ_SECONDS=N scripts/fuzz.sh   the same as --long N
#
# New inputs that a run finds go into build/fuzz/corpus/<target>, never into the committed seeds; copy the
# ones worth keeping (a fixed crash, a new kind of picture) into fuzz/corpus/<target> by hand.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${KALVISTO_FUZZ_SECONDS:-20}
if [ "${1:-}" = "--long" ]; then
    seconds=${2:-600}
fi

source scripts/packages.sh
kalvisto_install_missing clang libclang-rt-14-dev g++ cmake ninja-build qt6-base-dev libjpeg-dev libexiv2-dev

build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKALVISTO_FUZZ=ON -DKALVISTO_BUILD_UI=OFF -DKALVISTO_BUILD_TESTS=OFF -DKALVISTO_WERROR=ON
cmake --build "$build" -j "$(nproc)" --target fuzz_number_reader fuzz_names fuzz_jpeg fuzz_photo_date fuzz_journal

# The longest input each target is given: a number text past the reader's 255 bytes, texts for the five
# parts of a name and a path, JPEG files of a few kilobytes, picture files with their metadata, and journals
# of a few entries.
declare -A max_len=([number_reader]=300 [names]=1500 [jpeg]=8192 [photo_date]=4096 [journal]=4096)

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/artifacts"
for target in number_reader names jpeg photo_date journal; do
    fuzzer="$build/fuzz/fuzz_$target"
    seeds="fuzz/corpus/$target"
    found="$build/corpus/$target"
    mkdir -p "$found"

    echo "== fuzz_$target: replaying $(find "$seeds" -type f | wc -l) committed inputs"
    find "$seeds" -type f -print0 | xargs -0 "$fuzzer" -artifact_prefix="$build/artifacts/$target-" \
        > "$build/replay-$target.log" 2>&1 || {
        cat "$build/replay-$target.log"
        exit 1
    }

    echo "== fuzz_$target: fuzzing for $seconds s"
    dictionary=()
    [ -f "fuzz/$target.dict" ] && dictionary=(-dict="fuzz/$target.dict")
    # New inputs go to the first corpus folder; the seeds are only read.
    "$fuzzer" "${dictionary[@]}" -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "$found" "$seeds" \
        > "$build/fuzz-$target.log" 2>&1 || {
        tail -n 60 "$build/fuzz-$target.log"
        exit 1
    }
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' \
        "$build/fuzz-$target.log"
done
echo "fuzz: 5 passed, 0 failed"
