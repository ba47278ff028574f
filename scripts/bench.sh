#!/usr/bin/env bash
# Builds the benchmarks and measures every hot path of the program against its reference on this machine,
# printing the machine and one table; a full run also writes that table into docs/benchmarks.md. Extra
# arguments go to the benchmark (--quick, --only <part>), and a run with them writes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
kalvisto_install_missing

cmake --preset ci >/dev/null
cmake --build --preset ci -j "$(nproc)" --target kalvisto_bench

machine="$(date -u '+%Y-%m-%d %H:%M UTC') on $(uname -srm), $(nproc) cores,\
 $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'),\
 $(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo),\
 Qt $(pkg-config --modversion Qt6Core 2>/dev/null || echo '?'),\
 file system $(stat -f -c %T "${TMPDIR:-/tmp}") for the data"
echo "Run of $machine"
echo
# The benchmark's failure lines go to standard error, which stays on the terminal.
case " $* " in
*" --only "*) exec build/ci/bench/kalvisto_bench "$@" ;;
esac
# Each part in a process of its own, so that what one part leaves in the heap and the caches (a log of
# 100000 lines, folders of 100000 names) does not weigh on the parts after it; one table for all.
status=0
rows=()
for part in batch journal flush exfat numbering companions refresh log preview worst startup datesort apercu; do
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
table() {
    echo "| Hot path | Figure | Reference | Ratio | Target | Met |"
    echo "|---|---|---|---|---|---|"
    printf '%s\n' "${rows[@]}"
}
table
echo
if printf '%s\n' "${rows[@]}" | grep -q '| \*\*no\*\* |$'; then
    verdict="Some targets are not met."
else
    verdict="Every target is met."
fi
echo "$verdict"
if [ $# -eq 0 ]; then
    {
        cat <<'EOF'
# Benchmarks

`./scripts/bench.sh` builds the benchmarks (`bench/`), makes its data in a temporary folder, measures every hot
path against the best this machine does for the same work in the same run, removes its data and prints one
table; a full run writes it here. Each part runs in a process of its own, and each contender in turn with its
reference, round after round; the medians are compared, and none of this fails on a time. `--quick` gives a
smaller look and `--only <part>` one part (batch, journal, flush, exfat, numbering, companions, refresh, log,
preview, worst, startup, datesort, apercu); neither writes this page.

EOF
        echo "Last run: $machine."
        echo
        table
        echo
        echo "$verdict"
    } >docs/benchmarks.md
    echo "Written into docs/benchmarks.md."
fi
exit "$status"
