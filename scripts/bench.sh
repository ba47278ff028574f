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
build/ci/bench/kalvisto_bench "$@"
