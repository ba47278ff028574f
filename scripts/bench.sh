#!/usr/bin/env bash
# Builds the benchmarks and measures every hot path of the program against its reference on this machine,
# printing the machine and one table. Extra arguments go to the benchmark (--quick, --only <part>).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
kalvisto_install_missing

cmake --preset ci >/dev/null
cmake --build --preset ci -j "$(nproc)" --target kalvisto_bench

echo "Run of $(date -u '+%Y-%m-%d %H:%M UTC') on $(uname -srm), $(nproc) cores," \
    "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo)," \
    "Qt $(pkg-config --modversion Qt6Core 2>/dev/null || echo '?'), file system $(stat -f -c %T "${TMPDIR:-/tmp}") for the data"
echo
# The benchmark's failure lines go to standard error, which stays on the terminal.
case " $* " in
*" --only "*) exec build/ci/bench/kalvisto_bench "$@" ;;
esac
# Each part in a process of its own, so that what one part leaves in the heap and the caches (a log of
# 100000 lines, folders of 100000 names) does not weigh on the parts after it; one table for all.
status=0
rows=()
for part in batch journal flush exfat numbering refresh preview worst startup datesort; do
    output=$(build/ci/bench/kalvisto_bench "$@" --only "$part") || status=1
    while IFS= read -r line; do
        case "$line" in
        "| Hot path |"* | "|---|"*) ;;
        "| "*) rows+=("$line") ;;
        *) [ -n "$line" ] && [ "${line#Every target}" = "$line" ] && [ "${line#Some targets}" = "$line" ] \
            && echo "$line" ;;
        esac
    done <<<"$output"
done
echo "| Hot path | Figure | Reference | Ratio | Target | Met |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
echo
if printf '%s\n' "${rows[@]}" | grep -q '| \*\*no\*\* |$'; then
    echo "Some targets are not met."
else
    echo "Every target is met."
fi
exit "$status"
