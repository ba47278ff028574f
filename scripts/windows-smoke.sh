#!/usr/bin/env bash
# The Windows program driven through its window under Wine, as a person would: on a private X server and in a
# Wine prefix of its own, it is started, a folder is chosen in the folder dialog, its files are put into the
# source, numbered, and given their names back with "Défaire", and the program is closed from its menu. The
# names carry French accents and Greek; Greek is outside the Windows-1252 code page, so that only the
# wide-character API renames it. Every rename is checked on disk, byte for byte; the program must end with
# status 0.
#
# Sourced by scripts/windows-package.sh after scripts/packages.sh, which runs it on the zip it made, unpacked in a
# folder of its own; it can also run alone, on a zip or an exe built before:
#   scripts/windows-smoke.sh build/pkg/kalvisto-0.1.0-win64.zip build/pkg/kalvisto-0.1.0-win64.png
# The second argument is where the screenshot of the window goes; when a step fails, the screen as it was
# then is saved beside it (…-failed.png).
#
# The clicks go to places computed from the window's layout and its geometry, as the tests of the window know
# it: the client area is the window's bottom 1223 x 897 pixels, under the menu bar. Qt's widgets under Wine
# tell nothing of themselves to other programs, so that each step is checked by what it does on disk.

windows_smoke_packages=(wine wine64 xvfb xdotool xclip imagemagick unzip)

windows_smoke() { # zip-or-exe screenshot
    local exe screenshot
    exe=$(realpath "$1")
    screenshot=$(realpath -m "$2")
    smoke_work=$(mktemp -d "${TMPDIR:-/tmp}/kalvisto-wine-XXXXXX")
    smoke_failed=${screenshot%.png}-failed.png
    smoke_xvfb=
    smoke_program=
    rm -f "$screenshot" "$smoke_failed"
    trap smoke_clean_up EXIT
    # A signal ends the run through the same way out.
    trap 'exit 1' INT TERM HUP
    if [[ $exe == *.zip ]]; then
        unzip -q "$exe" -d "$smoke_work/unpacked"
        exe=$(find "$smoke_work/unpacked" -name kalvisto.exe)
        [ -n "$exe" ] || smoke_fail "$1 holds no kalvisto.exe"
    fi

    # The X server picks a free display and tells which; only this run's programs use it.
    Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$smoke_work/display" \
        2>"$smoke_work/xvfb.log" &
    smoke_xvfb=$!
    smoke_wait 10 "the X server to start" test -s "$smoke_work/display"
    DISPLAY=:$(cat "$smoke_work/display")
    export DISPLAY
    # Wine's own dialogs in English and file names in UTF-8, whatever the machine's locale; no offers to
    # download Mono or Gecko.
    export LC_ALL=C.UTF-8 WINEPREFIX=$smoke_work/prefix WINEDEBUG=-all WINEARCH=win64
    export WINEDLLOVERRIDES="mscoree,mshtml="
    wineboot --init >"$smoke_work/wineboot.log" 2>&1 || smoke_fail "Wine could not make its prefix" \
        "$(cat "$smoke_work/wineboot.log")"
    timing "smoke run: starting Wine"

    # The folder: two JPEG pictures and two other files, named with accents and in Greek; the copies beside
    # them are what each file must hold again after the undo.
    local folder=$smoke_work/photos
    local originals=$smoke_work/originals
    mkdir -p "$folder" "$originals"
    convert -size 320x240 gradient:orange-purple -comment "été" "$originals/été.jpg"
    convert -size 240x320 gradient:skyblue-navy -comment "Αθήνα" "$originals/Αθήνα.jpg"
    printf 'Noël.txt' >"$originals/Noël.txt"
    printf 'Ωμέγα.txt' >"$originals/Ωμέγα.txt"
    cp -p "$originals"/* "$folder/"
    # In the folder list's order, and the names they get from the start "Ωδή-" and the end "*" (the number, a
    # hyphen and the old name).
    local names=(été.jpg Noël.txt Αθήνα.jpg Ωμέγα.txt)
    local numbered=() at
    for at in "${!names[@]}"; do
        numbered+=("$(printf 'Ωδή-%03d-%s' $((at + 1)) "${names[at]}")")
    done

    (cd "$smoke_work" && exec wine "$exe" >"$smoke_work/program.log" 2>&1) &
    smoke_program=$!
    smoke_wait 60 "the window \"Kalvisto\"" smoke_find_window Kalvisto
    local window=$smoke_found
    sleep 2
    # shellcheck disable=SC2034 # SCREEN comes with the others, unused.
    local X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    if [ "$WIDTH" -ne 1223 ] || [ "$HEIGHT" -le 897 ]; then
        smoke_fail "the window is ${WIDTH} x ${HEIGHT}, not 1223 wide with 897 under its menu bar"
    fi
    echo "-- smoke run: the window is at $X,$Y, ${WIDTH} x ${HEIGHT}"
    # The client area's origin, and the page "Numérote"'s inside the tabbed container at 408,80 (its frame and
    # its row of tabs, measured under Wine's default style).
    client_x=$X
    client_y=$((Y + HEIGHT - 897))
    local page_x=$((408 + 3)) page_y=$((80 + 22))

    # The folder chooser's button, then the folder's path typed into the dialog's name field.
    smoke_click $((14 + 2 + 8 + 11)) $((32 + 16 + 11))
    smoke_wait 20 "the folder dialog" smoke_find_window "Select Folder"
    local dialog=$smoke_found
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    # Keys go to the window under the pointer: there is no window manager to give the focus.
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    sleep 0.5
    xdotool type --delay 20 "$(winepath -w "$folder")"
    xdotool key Return
    smoke_wait 20 "the folder dialog to close" smoke_gone "$dialog"
    sleep 1

    # The whole folder list into the source: a click on its first row, Ctrl+A, "Ajouter la sélection à la source".
    smoke_click $((8 + 30)) $((256 + 10))
    xdotool key ctrl+a
    sleep 0.5
    smoke_click $((page_x + 4 + 204)) $((page_y + 48 + 12))
    # The destination: "Ωδή-", from 1, three digits (as the window starts), and "*" to keep the old names. The
    # Greek start is pasted: xdotool types a character outside the keyboard's layout by remapping a key, which
    # Wine does not follow.
    smoke_paste $((page_x + 420 + 116)) $((page_y + 64 + 11)) "Ωδή-"
    smoke_type $((page_x + 420 + 116)) $((page_y + 112 + 11)) "1"
    smoke_type $((page_x + 420 + 116)) $((page_y + 208 + 11)) "*"
    # "Numéroter la source".
    smoke_click $((page_x + 420 + 116)) $((page_y + 256 + 12))
    smoke_wait 20 "the numbered names (${numbered[*]})" smoke_names_are "$folder" "${numbered[@]}"
    for at in "${!names[@]}"; do
        cmp -s "$originals/${names[at]}" "$folder/${numbered[at]}" ||
            smoke_fail "${numbered[at]} does not hold what ${names[at]} held"
    done
    echo "-- smoke run: numbered ${names[*]} to ${numbered[*]}"
    sleep 1
    import -window "$window" "$screenshot"

    # "Défaire" of the page "Numérote".
    smoke_click $((page_x + 660 + 60)) $((page_y + 256 + 12))
    smoke_wait 20 "the old names back (${names[*]})" smoke_names_are "$folder" "${names[@]}"
    for at in "${!names[@]}"; do
        cmp -s "$originals/${names[at]}" "$folder/${names[at]}" ||
            smoke_fail "${names[at]} does not hold what it held before the numbering"
    done
    echo "-- smoke run: \"Défaire\" gave back ${names[*]}, byte for byte"

    # "Fichier", then "Quitter", the first item of its menu.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + 25)) $((Y + 8)) click 1
    sleep 1
    xdotool key Down Return
    smoke_wait 30 "the program to end after \"Quitter\"" smoke_gone_process "$smoke_program"
    local status=0
    wait "$smoke_program" || status=$?
    smoke_program=
    [ "$status" -eq 0 ] || smoke_fail "the program ended with status $status" "$(cat "$smoke_work/program.log")"
    echo "-- smoke run: closed from its menu with status 0; the window as numbered: $screenshot"
    smoke_clean_up
    trap - EXIT INT TERM HUP
    timing "smoke run under Wine"
}

# A click at a place of the client area.
smoke_click() { # x y
    xdotool mousemove $((client_x + $1)) $((client_y + $2)) click 1
    sleep 0.5
}

# Text typed into the field at a place of the client area, in place of what it held.
smoke_type() { # x y text
    smoke_click "$1" "$2"
    xdotool key ctrl+a
    xdotool type --delay 50 "$3"
    sleep 0.3
}

# Text pasted into the field at a place of the client area, in place of what it held: it goes through X's
# clipboard, which Wine gives the program as Windows's.
smoke_paste() { # x y text
    # xclip stays to serve the text until the X server ends.
    printf '%s' "$3" | xclip -selection clipboard 2>/dev/null
    smoke_click "$1" "$2"
    xdotool key ctrl+a ctrl+v
    sleep 0.3
}

# The top-level window with exactly this title, in $smoke_found.
smoke_find_window() { # title
    local id
    for id in $(xdotool search --name "$1" 2>/dev/null); do
        if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ]; then
            smoke_found=$id
            return 0
        fi
    done
    return 1
}

smoke_gone() { # window
    ! xdotool getwindowname "$1" >/dev/null 2>&1
}

smoke_gone_process() { # pid
    ! kill -0 "$1" 2>/dev/null
}

# Whether the folder holds exactly these names.
smoke_names_are() { # folder names...
    local folder=$1
    shift
    [ "$(find "$folder" -mindepth 1 -printf '%f\n' | LC_ALL=C sort)" = "$(printf '%s\n' "$@" | LC_ALL=C sort)" ]
}

# Waits until the command succeeds, or fails the run after that many seconds.
smoke_wait() { # seconds what command...
    local seconds=$1 what=$2
    shift 2
    local until=$((SECONDS + seconds))
    until "$@"; do
        # A program that ended on its own will never show what is waited for.
        if [ -n "${smoke_program:-}" ] && [ "$1" != smoke_gone_process ] && smoke_gone_process "$smoke_program"; then
            local status=0
            wait "$smoke_program" || status=$?
            smoke_program=''
            smoke_fail "the program ended with status $status while waiting for $what" \
                "$(cat "$smoke_work/program.log")"
        fi
        if [ "$SECONDS" -ge "$until" ]; then
            [ -d "${smoke_work:-}/photos" ] && smoke_fail "waited $seconds s for $what" \
                "The folder holds: $(find "$smoke_work/photos" -mindepth 1 -printf '%f ')"
            smoke_fail "waited $seconds s for $what"
        fi
        sleep 0.5
    done
}

smoke_fail() { # message [details]
    if [ -n "${DISPLAY:-}" ] && [ -n "$smoke_xvfb" ]; then
        import -window root "$smoke_failed" 2>/dev/null && echo "The screen then: $smoke_failed" >&2
    fi
    echo "Smoke run under Wine failed: $1." >&2
    [ -z "${2:-}" ] || echo "$2" >&2
    exit 1
}

# The program, Wine's server for this prefix and the X server, on every way out.
smoke_clean_up() {
    if [ -n "${smoke_program:-}" ]; then
        kill "$smoke_program" 2>/dev/null || true
    fi
    if [ -d "${smoke_work:-}/prefix" ]; then
        WINEPREFIX=$smoke_work/prefix wineserver -k 2>/dev/null || true
        WINEPREFIX=$smoke_work/prefix wineserver -w 2>/dev/null || true
    fi
    if [ -n "${smoke_xvfb:-}" ]; then
        kill "$smoke_xvfb" 2>/dev/null || true
        wait "$smoke_xvfb" 2>/dev/null || true
    fi
    [ -z "${smoke_work:-}" ] || rm -rf "$smoke_work"
    smoke_program=''
    smoke_xvfb=''
    smoke_work=''
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    cd "$(dirname "$0")/.."
    source scripts/packages.sh
    [ $# -eq 2 ] || {
        echo "usage: $0 kalvisto.exe screenshot.png" >&2
        exit 2
    }
    step=$SECONDS
    timing() {
        echo "-- $1: $((SECONDS - step)) s"
        step=$SECONDS
    }
    kalvisto_install_missing "${windows_smoke_packages[@]}"
    windows_smoke "$@"
fi
