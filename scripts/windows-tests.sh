#!/usr/bin/env bash
# The engine, photo_date, the commands and their tests built for 64-bit Windows with MinGW-w64 and run under
# Wine, so that the Windows side of the program (its move-file rename, backslash paths, UTF-16 names, the dates
# of pictures with such names) is tested for real; then the window's and the program's sources compiled for
# Windows, so that their Windows branches cannot rot unseen. Installs what it needs (Debian 12: the MinGW-w64
# compiler, GoogleTest's sources, Wine), builds libjpeg-turbo, expat and exiv2 for Windows from Debian's sources
# where the cache of scripts/windows-prefix.sh has none (about two minutes; never Qt), cross-builds into
# build/mingw and runs every test there through ctest.
#
# The window and the program are built against the Qt for Windows of scripts/windows-package.sh where the cache
# holds it. Elsewhere (a fresh machine, CI) each of their sources is compiled, not linked, with the same MinGW
# compiler and Windows's headers against Debian's host Qt headers, of the same Qt version: only Qt's
# configuration headers differ between the two, and the X11 features the host's configuration turns on (which
# Windows has none of) are turned off for that compile.
#
# Where Wine cannot be installed or cannot run, it says so and stops without failing, after the cross-build when
# the compiler is there; in CI (CI=true) a Windows run that cannot happen is a failure instead. A build or a
# test that fails makes it fail.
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
source scripts/windows-prefix.sh
kalvisto_install_missing "${windows_prefix_packages[@]}"
timing "installing"
mkdir -p "$cache"
windows_libraries_prefix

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
    -DKALVISTO_PHOTO_DATE=ON \
    -DKALVISTO_WINDOWS_PREFIXES="$windows_libraries" \
    -DKALVISTO_WERROR=ON \
    -DKALVISTO_GTEST_SOURCE="$gtest_source"
cmake --build "$build" -j "$jobs"
timing "cross-building"

# The window and the program for Windows.
windows_qt_folder
if built "$windows_qt"; then
    cmake -S . -B "$build-window" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKALVISTO_BUILD_TESTS=OFF \
        -DKALVISTO_WERROR=ON \
        -DKALVISTO_WINDOWS_PREFIXES="$windows_qt;$windows_libraries" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    cmake --build "$build-window" --target kalvisto -j "$jobs"
    timing "building the window and the program against Qt for Windows from $windows_qt"
else
    host_qt=/usr/include/x86_64-linux-gnu/qt6
    configuration=$build/qt-configuration
    mkdir -p "$configuration/QtGui"
    sed -E 's/^#define QT_FEATURE_(xcb[a-z_]*|xlib|xkbcommon[a-z_]*) 1$/#define QT_FEATURE_\1 -1/' \
        "$host_qt/QtGui/qtgui-config.h" >"$configuration/QtGui/qtgui-config.h"
    # The definitions Qt gives a program for Windows, and the project's own.
    compile=("$(command -v x86_64-w64-mingw32-g++-posix)" -std=c++20 -fsyntax-only
        -Wall -Wextra -Wpedantic -Wshadow -Werror
        -DUNICODE -D_UNICODE -DWIN32 -DWIN64 -D_WIN64 -DMINGW_HAS_SECURE_API=1
        -DQT_STATIC -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB -DQT_NO_KEYWORDS
        -DKALVISTO_VERSION=\"0\" -DKALVISTO_HOME_PAGE=\"\" -DKALVISTO_ICON_SIZES=16,32
        -I. -isystem "$configuration" -isystem "$host_qt" -isystem "$host_qt/QtCore"
        -isystem "$host_qt/QtGui" -isystem "$host_qt/QtWidgets" -isystem "$windows_libraries/include")
    git ls-files -z -- 'ui/*.cpp' 'app/*.cpp' | xargs -0 -n 1 -P "$jobs" "${compile[@]}"
    timing "compiling the window and the program for Windows against the host's Qt headers"
fi

[ -n "$booting" ] || skip "Wine is not present (it could not be installed)"
if ! wait "$booting"; then
    cat "$build/wineboot.log"
    skip "Wine is installed but cannot run here"
fi
timing "waiting for the Wine prefix"

ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 600
timing "running the tests under Wine"
echo "-- Windows build and run: $((SECONDS - started)) s in all"
