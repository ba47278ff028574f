#!/usr/bin/env bash
# Installs what is missing, checks the formatting, then builds and runs every test twice: in the normal build
# (warnings as errors, benchmarks built) and in the AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
kalvisto_install_missing

find app bench commands engine tests ui -name '*.cpp' -o -name '*.h' | sort | xargs clang-format --dry-run --Werror

jobs=$(nproc)
for preset in ci asan; do
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done
