#!/usr/bin/env bash
# Checks what the desktop gets from Kalvisto: installs an already built tree (build/ci by default, or the one
# given) into a temporary folder, validates the desktop entry and the AppStream metainfo there, starts the
# installed program, then packs the tree as a Debian package and fails on any error lintian finds in it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
kalvisto_install_missing desktop-file-utils appstream lintian dpkg-dev file

build=${1:-build/ci}
[ -f "$build/CMakeCache.txt" ] || { echo "check-install: $build is not a configured build tree" >&2; exit 1; }
cmake --build "$build" --target kalvisto kalvisto_documents

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null

echo "-- Installed files"
(cd "$root" && find . -type f | sort)
expected=(usr/bin/kalvisto usr/share/applications/kalvisto.desktop usr/share/man/man1/kalvisto.1.gz
    usr/share/icons/hicolor/scalable/apps/kalvisto.svg usr/share/doc/kalvisto/copyright
    usr/share/doc/kalvisto/changelog.gz)
# Every size the sources draw the icon at.
for folder in packaging/icons/png/*/; do
    size=$(basename "$folder")
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/kalvisto.png")
done
for file in "${expected[@]}"; do
    [ -f "$root/$file" ] || { echo "check-install: $file was not installed" >&2; exit 1; }
done

echo "-- Desktop entry and metainfo"
desktop-file-validate "$root/usr/share/applications/kalvisto.desktop"
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
[ ${#metainfo[@]} -eq 1 ] && [ -f "${metainfo[0]}" ] || { echo "check-install: no single metainfo" >&2; exit 1; }
appstreamcli validate --no-net "${metainfo[0]}"
grep -q 'launchable type="desktop-id">kalvisto.desktop<' "${metainfo[0]}"

# The installed program must start and stay up until it is stopped; a missing library or plugin ends it at once.
echo "-- Start of the installed program"
status=0
QT_QPA_PLATFORM=offscreen timeout 5 "$root/usr/bin/kalvisto" || status=$?
if [ "$status" -ne 124 ]; then
    echo "check-install: the installed kalvisto ended by itself (exit status $status)" >&2
    exit 1
fi
echo "still running after 5 s, as it should"

echo "-- Debian package"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
package=("$work"/package/kalvisto_*.deb)
[ -f "${package[0]}" ] || { echo "check-install: cpack made no kalvisto_*.deb" >&2; exit 1; }
dpkg-deb --field "${package[0]}" Package Version Architecture Depends Recommends
lintian --fail-on error "${package[0]}"
echo "check-install: all passed"
