#!/usr/bin/env bash
# clang-tidy with the repository's .clang-tidy over the program's own code, every warning an error.
#   scripts/tidy.sh                       every C++ source git lists in engine/ photo_date/ commands/ ui/ app/
#   scripts/tidy.sh ui/placing.cpp ...    those files only: check yours before landing
# Headers are checked through the sources that include them (.clang-tidy's HeaderFilterRegex). It reads the
# compile commands of the ci build, configuring it and making its generated sources (moc) when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
kalvisto_install_missing
kalvisto_install_missing clang-tidy

build=build/ci
cmake --preset ci >/dev/null
# The sources include what moc and the resource compiler generate; the generated files themselves are not
# checked.
mapfile -t generated < <(ninja -C "$build" -t targets all | grep -oE '^[A-Za-z0-9_]+_autogen:' | tr -d :)
cmake --build "$build" -j "$(nproc)" --target "${generated[@]}" >/dev/null

files=()
if [ $# -gt 0 ]; then
    for file in "$@"; do
        case "$file" in
        *.cpp) files+=("$file") ;;
        *.h) echo "tidy: $file is checked through the sources that include it" ;;
        *) echo "tidy: $file is no C++ source, left out" ;;
        esac
    done
else
    # Only the sources this platform's build compiles: the Windows sources need the Windows headers, and
    # their build is checked by scripts/windows-tests.sh.
    mapfile -t files < <(git ls-files -- 'engine/*.cpp' 'photo_date/*.cpp' 'commands/*.cpp' 'ui/*.cpp' 'app/*.cpp' |
        while read -r file; do
            grep -qF "\"file\": \"$PWD/$file\"" "$build/compile_commands.json" && echo "$file"
        done)
fi
[ ${#files[@]} -gt 0 ] || exit 0

tidy=$(command -v clang-tidy-14 || command -v clang-tidy)
echo "tidy: $("$tidy" --version | grep -m1 -i version | sed 's/^ *//') over ${#files[@]} files"
# One file a process, as many at once as there are cores; a file's report is shown only when it has one.
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -I{} sh -c '
    out=$("$0" -p "$1" --quiet --warnings-as-errors="*" "$2" 2>&1) && exit 0
    printf "%s\n" "$out" | grep -v "warnings* generated\.$"
    exit 1
' "$tidy" "$build" {} || {
    echo "tidy: clang-tidy found the faults above" >&2
    exit 1
}
echo "tidy: no finding"
