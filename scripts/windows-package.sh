#!/usr/bin/env bash
# Builds Kalvisto for 64-bit Windows, build/pkg/kalvisto-<version>-win64.zip, in one command on Debian 12: one
# statically linked kalvisto.exe that needs only Windows's own DLLs, with the licences of what it links, then
# starts it under Wine on a private X server and numbers a folder through its window, as a person would, with
# a screenshot of the window beside the zip.
#
# What the program links is built from Debian's sources into a cache outside the repository, and reused while
# its inputs are the same (scripts/windows-prefix.sh); the first run takes about 5,000 CPU-seconds for Qt.
#   scripts/windows-package.sh
#   KALVISTO_JOBS=3 scripts/windows-package.sh          fewer compilers at once (default: one per core)
#   KALVISTO_WINDOWS_CACHE=/somewhere ...               the cache (default: ~/.cache/kalvisto-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

jobs=${KALVISTO_JOBS:-$(nproc)}
build=build/windows
started=$SECONDS
step=$SECONDS
timing() {
    echo "-- $1: $((SECONDS - step)) s"
    step=$SECONDS
}
source scripts/windows-prefix.sh
source scripts/windows-smoke.sh

# The program for Windows, stripped, in $build/stripped/kalvisto.exe. Warnings are not errors here, as in the Debian
# package: GCC 12 at -O3 warns of overlaps in std::string that cannot happen (-Wrestrict), and the test
# command is where warnings fail the build.
build_program() {
    cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_CROSSCOMPILING_EMULATOR= \
        -DCMAKE_BUILD_TYPE=Release -DKALVISTO_WINDOWS_PREFIXES="$windows_qt;$windows_libraries" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DKALVISTO_BUILD_TESTS=OFF -DKALVISTO_WERROR=OFF
    nice -n 10 cmake --build "$build" --target kalvisto -j "$jobs"
    # qt_standard_project_setup puts the programs of a Windows build at the top of the build tree.
    mkdir -p "$build/stripped"
    "$triplet-strip" -o "$build/stripped/kalvisto.exe" "$build/kalvisto.exe"
    # Only Windows's own DLLs, those Wine provides as well, and Windows's API sets (api-ms-win-*, which Windows
    # resolves to its own DLLs): anything else would have to travel with the exe.
    local imported dll
    imported=$("$triplet-objdump" -p "$build/stripped/kalvisto.exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort)
    echo "-- kalvisto.exe imports: $(echo $imported)"
    for dll in $imported; do
        if [[ $dll != api-ms-win-* ]] && [ ! -f "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/$dll" ]; then
            echo "kalvisto.exe needs $dll, which is not part of Windows." >&2
            exit 1
        fi
    done
}

# The zip: the exe, the program's licence, a short README in French and English, and the licences of what the
# exe holds (Debian's copyright records of each source, the texts they refer to, MinGW-w64's runtime and zlib).
make_zip() { # version
    local name=kalvisto-$1-win64
    local folder=build/pkg/$name
    rm -rf "$folder" "build/pkg/$name.zip"
    mkdir -p "$folder/licences"
    cp "$build/stripped/kalvisto.exe" "$folder/"
    cp LICENSE "$folder/LICENSE.txt"
    cp packaging/windows/README.txt "$folder/README.txt"
    cp "$windows_qt"/licences/* "$windows_libraries"/licences/* "$folder/licences/"
    cp /usr/share/common-licenses/LGPL-3 "$folder/licences/LGPL-3.txt"
    cp /usr/share/common-licenses/GPL-3 "$folder/licences/GPL-3.txt"
    cp /usr/share/common-licenses/GPL-2 "$folder/licences/GPL-2.txt"
    cp /usr/share/doc/mingw-w64-common/copyright "$folder/licences/mingw-w64-runtime-copyright.txt"
    cp /usr/share/doc/libz-mingw-w64-dev/copyright "$folder/licences/zlib-copyright.txt"
    # Windows's editors want CR LF.
    local text
    for text in "$folder"/*.txt "$folder"/licences/*; do
        sed -i 's/\r$//; s/$/\r/' "$text"
    done
    (cd build/pkg && zip -q -r -9 "$name.zip" "$name")
    zip_file=build/pkg/$name.zip
}

main() {
    # The prefixes' tools, zip, and for the smoke run Wine, a private X server, xdotool, xclip, ImageMagick and unzip.
    kalvisto_install_missing
    kalvisto_install_missing "${windows_prefix_packages[@]}" zip "${windows_smoke_packages[@]}"
    timing "installing"

    mkdir -p "$cache"
    windows_libraries_prefix
    windows_qt_prefix

    local version zip_file
    version=$(sed -n 's/^ *VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt | head -n 1)
    build_program
    make_zip "$version"
    timing "building kalvisto.exe and its zip"
    echo "-- kalvisto.exe: $(stat -c %s "$build/stripped/kalvisto.exe") bytes; $zip_file: $(stat -c %s "$zip_file") bytes"
    windows_smoke "$zip_file" "${zip_file%.zip}.png"

    echo "-- Windows package: $((SECONDS - started)) s in all"
}
main "$@"
exit
