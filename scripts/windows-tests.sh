#!/usr/bin/env bash
# The engine, the commands and their tests built for 64-bit Windows with MinGW-w64 and run under Wine, so that
# the Windows side of the program (its move-file rename, backslash paths, UTF-16 names) is tested for real.
# Installs what it needs (Debian 12: the MinGW-w64 compiler, GoogleTest's sources, Wine), cross-builds into
# build/mingw and runs every test there through ctest. Where Wine cannot be installed or cannot run, it says so
# and stops without failing, after the cross-build when the compiler is there; in CI (CI=true) a Windows run
# that cannot happen is a failure instead. A build or a test that fails makes it fail.
#   scripts/windows-tests.sh
#   KALVISTO_JOBS=1 scripts/windows-tests.sh        fewer builds and tests at once (default: one per core)
# By hand, once the script has run:
#   WINEPREFIX=$PWD/build/mingw/wineprefix WINEDEBUG=-all ctest --test-dir build/mingw -R WindowsRename
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

build=build/mingw
gtest_source=/usr/src/googletest/googletest
jobs=${KALVISTO_JOBS:-$(nproc)}
started=$SECONDS
step=$SECONDS
timing() {
    echo "-- $1: $((SECONDS - step)) s"
    step=$SECONDS
}
skip() {
    if [ "${CI:-}" = true ]; then
        echo "$1: the Windows run cannot happen, which fails in CI (CI=true)." >&2
        exit 1
    fi
    echo "$1: the Windows run was skipped."
    exit 0
}
have_compiler() {
    command -v x86_64-w64-mingw32-g++-posix >/dev/null && [ -f "$gtest_source/CMakeLists.txt" ]
}

# One install for all, which needs one package list; should Wine be missing from the archive, the compiler
# alone, so that the cross-build still runs.
kalvisto_install_missing g++-mingw-w64-x86-64-posix googletest wine wine64 \
    || kalvisto_install_missing g++-mingw-w64-x86-64-posix googletest \
    || true
have_compiler || skip "The MinGW-w64 compiler or GoogleTest's sources could not be installed"
timing "installing"

# A prefix of its own in the build tree, made without a display and without the offers to download Mono or
# Gecko, while the build runs. One Wine server is kept running until the end: otherwise every test program
# would start one of its own.
export WINEPREFIX=$PWD/$build/wineprefix
export WINEDEBUG=-all
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
booting=
if command -v wine >/dev/null; then
    trap 'wineserver -k 2>/dev/null || true' EXIT
    # A server that an earlier run left for this prefix does as well.
    ({ wineserver -p || true; } && wineboot --init) >"$build/wineboot.log" 2>&1 &
    booting=$!
fi

cmake -S . -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKALVISTO_BUILD_UI=OFF \
    -DKALVISTO_PHOTO_DATE=OFF \
    -DKALVISTO_WERROR=ON \
    -DKALVISTO_GTEST_SOURCE="$gtest_source"
cmake --build "$build" -j "$jobs"
timing "cross-building"

[ -n "$booting" ] || skip "Wine is not present (it could not be installed)"
if ! wait "$booting"; then
    cat "$build/wineboot.log"
    skip "Wine is installed but cannot run here"
fi
timing "waiting for the Wine prefix"

ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 600
timing "running the tests under Wine"
echo "-- Windows build and run: $((SECONDS - started)) s in all"
