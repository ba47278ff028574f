# The libraries the Windows program links, built for 64-bit Windows from Debian's own sources at the versions
# pinned here, into a cache outside the repository; sourced by scripts/windows-package.sh and
# scripts/windows-tests.sh, after scripts/packages.sh, with $jobs set and the caller's timing function.
#
# Qt 6.4.2 (the version of Debian's host Qt, whose moc, rcc and uic serve the cross build), libjpeg-turbo, expat
# and exiv2, all static with a static runtime, built with Debian's MinGW-w64 compiler (posix threads) and
# Debian's MinGW zlib. Qt takes long (about 5,000 CPU-seconds), the other three about two minutes: one folder of
# the cache holds Qt and one the other three, each named by a key of its inputs (source version, compiler
# version, the build steps and their flags), so that a run whose keys are unchanged reuses them. They build
# under nice. The security archive serves only the newest revision of a source, and not always that: the
# revisions asked for are those found served here; a run that cannot fetch one says which.
#   KALVISTO_WINDOWS_CACHE=/somewhere       the cache (default: ~/.cache/kalvisto-windows)

qt_version=6.4.2+dfsg-10
jpeg_version=1:2.1.5-2
expat_version=2.5.0-1+deb12u2
exiv2_version=0.27.6-1

triplet=x86_64-w64-mingw32
cache=${KALVISTO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kalvisto-windows}
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake

# The options every dependency is configured with: the cross toolchain, and no emulator, so that whether Wine
# is installed changes nothing in what is built.
cross_cmake() {
    nice -n 10 cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_CROSSCOMPILING_EMULATOR= \
        -DCMAKE_BUILD_TYPE=Release "$@"
}
cross_build() {
    nice -n 10 cmake --build "$1" -j "$jobs"
    cmake --install "$1"
}

# Qt: only Core, Gui, Widgets, Test and the windows platform plugin. OpenGL is off through its input too (the
# feature alone leaves dynamic GL on, which does not build), DirectWrite 3 goes with Direct2D, and tablet events
# are off because Debian's repacked source has no wintab. Qt's own zlib, PNG, HarfBuzz and PCRE2.
build_qt() { # source prefix work
    cross_cmake -S "$1" -B "$3" -DCMAKE_INSTALL_PREFIX="$2" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DBUILD_SHARED_LIBS=OFF -DFEATURE_static_runtime=ON \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF \
        -DFEATURE_tabletevent=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
        -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF -DFEATURE_vulkan=OFF \
        -DFEATURE_icu=OFF -DFEATURE_freetype=OFF -DFEATURE_jpeg=OFF -DFEATURE_zstd=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_system_pcre2=OFF
    cross_build "$3"
}

# libjpeg-turbo with its SIMD code (nasm), expat, and exiv2 reading EXIF and XMP with Unicode paths. expat's
# template defines XML_DTD without a value, which Debian's patch tests with #if XML_DTD == 1; exiv2 includes
# expat's header, which without XML_STATIC would look for expat in a DLL.
build_libraries() { # jpeg-source expat-source exiv2-source prefix work
    cross_cmake -S "$1" -B "$5/jpeg" -DCMAKE_INSTALL_PREFIX="$4" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
        -DWITH_TURBOJPEG=OFF -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm
    cross_build "$5/jpeg"
    sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$2/expat_config.h.cmake"
    grep -q '^#cmakedefine XML_DTD 1$' "$2/expat_config.h.cmake"
    cross_cmake -S "$2" -B "$5/expat" -DCMAKE_INSTALL_PREFIX="$4" -DEXPAT_SHARED_LIBS=OFF \
        -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF
    cross_build "$5/expat"
    cross_cmake -S "$3" -B "$5/exiv2" -DCMAKE_INSTALL_PREFIX="$4" -DKALVISTO_WINDOWS_PREFIXES="$4" \
        -DCMAKE_CXX_FLAGS=-DXML_STATIC -DBUILD_SHARED_LIBS=OFF -DEXIV2_ENABLE_XMP=ON -DEXIV2_ENABLE_PNG=ON \
        -DEXIV2_ENABLE_BMFF=ON -DEXIV2_ENABLE_WIN_UNICODE=ON -DEXIV2_ENABLE_NLS=OFF -DEXIV2_ENABLE_VIDEO=OFF \
        -DEXIV2_ENABLE_WEBREADY=OFF -DEXIV2_ENABLE_CURL=OFF -DEXIV2_ENABLE_SSH=OFF \
        -DEXIV2_BUILD_SAMPLES=OFF -DEXIV2_BUILD_EXIV2_COMMAND=OFF -DEXIV2_BUILD_UNIT_TESTS=OFF \
        -DEXIV2_BUILD_DOC=OFF
    cross_build "$5/exiv2"
}

# The key of a prefix: what it is built from and how. The build steps are taken as bash holds them, without
# their comments; the toolchain file without its comments.
key_of() {
    {
        printf '%s\n' "$@"
        "$triplet-g++-posix" --version | head -n 1
        grep -v '^ *#' "$toolchain"
    } | sha256sum | cut -c 1-16
}

# Debian's sources, fetched once into the cache through a deb-src list beside the machine's own, which is removed
# once they are fetched, or could not be. Each source is unpacked with Debian's patches applied, into $fetched.
source_list=/etc/apt/sources.list.d/kalvisto-windows-sources.sources
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
remove_source_list() {
    if [ -f "$source_list" ]; then
        "${as_root[@]}" rm -f "$source_list"
        "${as_root[@]}" apt-get update -qq || true
    fi
}
fetch_source() { # package version
    fetched=$cache/sources/$1_${2#*:}
    if [ ! -f "$fetched/.fetched" ]; then
        if [ ! -f "$source_list" ]; then
            if [ -f /etc/apt/sources.list.d/debian.sources ]; then
                sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources
            else
                sed -n 's/^deb /deb-src /p' /etc/apt/sources.list
            fi | "${as_root[@]}" tee "$source_list" >/dev/null
            "${as_root[@]}" apt-get update -qq || { remove_source_list; exit 1; }
        fi
        rm -rf "$fetched"
        mkdir -p "$fetched"
        if ! (cd "$fetched" && apt-get source -qq "$1=$2"); then
            echo "Debian's source $1 $2 could not be fetched; the script asks for that revision." >&2
            remove_source_list
            exit 1
        fi
        touch "$fetched/.fetched"
    fi
    fetched=$(find "$fetched" -mindepth 1 -maxdepth 1 -type d | head -n 1)
}

# A prefix is built where it stays (the CMake files of exiv2 hold the absolute path of the expat it links),
# marked as unfinished until it is whole, so that a cut run is never taken for a built one; its build trees
# go beside it, into <prefix>.work. One run at a time builds a given prefix: another waits for it, then uses
# what it built.
built() { # folder
    [ -d "$1" ] && [ ! -e "$1/.unfinished" ]
}
wait_for_others() { # folder
    exec {prefix_lock}>"$1.lock"
    flock "$prefix_lock"
}
prepare() { # folder
    rm -rf "$1" "$1.work"
    mkdir -p "$1" "$1.work"
    touch "$1/.unfinished"
}
finish() { # folder
    rm -f "$1/.unfinished"
    rm -rf "$1.work"
}

# Debian's record of who holds the rights to a source and under which licences, bundled parts included, kept
# with the prefix for the package.
copy_copyright() { # source name prefix
    mkdir -p "$3/licences"
    cp "$1/debian/copyright" "$3/licences/$2-copyright.txt"
}

# What building the prefixes needs: the cross compiler and Debian's MinGW zlib, Debian's host Qt tools, and
# what fetches and builds the sources.
windows_prefix_packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev qt6-base-dev-tools dpkg-dev nasm perl)

# libjpeg-turbo, expat and exiv2 for Windows in $windows_libraries, built first where the cache has none.
windows_libraries_prefix() {
    windows_libraries=$cache/libraries-$(key_of "$jpeg_version" "$expat_version" "$exiv2_version" \
        "$(declare -f build_libraries cross_cmake cross_build)")
    wait_for_others "$windows_libraries"
    if built "$windows_libraries"; then
        echo "-- libjpeg-turbo, expat and exiv2 for Windows: reused from $windows_libraries"
        return
    fi
    local fetched jpeg_source expat_source exiv2_source
    fetch_source libjpeg-turbo "$jpeg_version"
    jpeg_source=$fetched
    fetch_source expat "$expat_version"
    expat_source=$fetched
    fetch_source exiv2 "$exiv2_version"
    exiv2_source=$fetched
    remove_source_list
    timing "fetching the sources of libjpeg-turbo, expat and exiv2"
    prepare "$windows_libraries"
    copy_copyright "$jpeg_source" libjpeg-turbo "$windows_libraries"
    copy_copyright "$expat_source" expat "$windows_libraries"
    copy_copyright "$exiv2_source" exiv2 "$windows_libraries"
    build_libraries "$jpeg_source" "$expat_source/expat" "$exiv2_source" "$windows_libraries" "$windows_libraries.work"
    finish "$windows_libraries"
    timing "building libjpeg-turbo, expat and exiv2 for Windows"
}

# The folder of Qt for Windows in $windows_qt, whether the cache holds it or not.
windows_qt_folder() {
    windows_qt=$cache/qt-${qt_version%%+*}-$(key_of "$qt_version" "$(declare -f build_qt cross_cmake cross_build)")
}

# Qt for Windows in $windows_qt, built first where the cache has none.
windows_qt_prefix() {
    local host_qt
    host_qt=$(dpkg-query -W -f='${Version}' qt6-base-dev)
    if [ "$host_qt" != "$qt_version" ]; then
        echo "The host's Qt is $host_qt; the cross build needs its tools at the version built, $qt_version." >&2
        exit 1
    fi
    windows_qt_folder
    wait_for_others "$windows_qt"
    if built "$windows_qt"; then
        echo "-- Qt for Windows: reused from $windows_qt"
        return
    fi
    local fetched qt_source
    fetch_source qt6-base "$qt_version"
    qt_source=$fetched
    remove_source_list
    timing "fetching the source of Qt"
    prepare "$windows_qt"
    copy_copyright "$qt_source" qt "$windows_qt"
    build_qt "$qt_source" "$windows_qt" "$windows_qt.work"
    finish "$windows_qt"
    timing "building Qt for Windows"
}
