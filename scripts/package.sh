#!/usr/bin/env bash
# Builds Kalvisto's Debian package, build/pkg/kalvisto_<version>_<arch>.deb, in one command: installs what is
# missing, builds the program with Debian's hardening flags and packs it with its dependencies worked out from
# the libraries it links. Extra arguments go to the configure step, e.g. -DKALVISTO_HOME_PAGE=https://...
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
kalvisto_install_missing
# dpkg-shlibdeps (dpkg-dev) and file find the package's dependencies; dpkg-buildflags gives the flags.
kalvisto_install_missing dpkg-dev file

build=build/pkg
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DKALVISTO_BUILD_TESTS=OFF "$@"
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/kalvisto_*.deb
(cd "$build" && cpack -G DEB)
ls "$build"/kalvisto_*.deb
