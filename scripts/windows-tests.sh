#!/usr/bin/env bash
# The engine, the commands and their tests built for 64-bit Windows with MinGW-w64 and run under Wine, so that
# the Windows side of the program (its move-file rename, backslash paths, UTF-16 names) is tested for real.
# Installs what it needs (Debian 12: the MinGW-w64 compiler, GoogleTest's sources, Wine). Where Wine cannot be
# installed or cannot run, it says so and stops without failing; a build or a test that fails makes it fail.
#   scripts/windows-tests.sh             everything: install, cross-build into build/mingw, run every test
#   KALVISTO_JOBS=1 scripts/windows-tests.sh   fewer parallel builds and tests
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

build=build/mingw
jobs=${KALVISTO_JOBS:-$(nproc)}
started=$SECONDS
step=$SECONDS
timing() {
    echo "-- $1: $((SECONDS - step)) s"
    step=$SECONDS
}
skip() {
    echo "$1: the Windows run was skipped."
    exit 0
}

if ! kalvisto_install_missing g++-mingw-w64-x86-64-posix googletest; then
    skip "The MinGW-w64 compiler or GoogleTest's sources could not be installed"
fi
if ! kalvisto_install_missing wine wine64 || ! command -v wine >/dev/null; then
    skip "Wine is not present (it could not be installed)"
fi
timing "installing"

# A prefix of its own in the build tree, made without a display and without the offers to download Mono or
# Gecko, and one Wine server kept running for the whole build and run: otherwise every test program would
# start one of its own.
export WINEPREFIX=$PWD/$build/wineprefix
export WINEDEBUG=-all
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
trap 'wineserver -k 2>/dev/null || true' EXIT
if ! wineserver -p >"$build/wineboot.log" 2>&1 || ! wineboot --init >>"$build/wineboot.log" 2>&1; then
    cat "$build/wineboot.log"
    skip "Wine is installed but cannot run here"
fi
timing "preparing the Wine prefix"

cmake -S . -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKALVISTO_BUILD_UI=OFF \
    -DKALVISTO_WERROR=ON \
    -DKALVISTO_GTEST_SOURCE=/usr/src/googletest/googletest
cmake --build "$build" -j "$jobs"
timing "cross-building"

ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 600
timing "running the tests under Wine"
echo "-- Windows run under Wine: $((SECONDS - started)) s in all"
