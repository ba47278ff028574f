#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, for ctest and for the discovery of GoogleTest cases.
# What the program prints goes to files first, not to the caller's pipes: a Wine that has to start its
# services starts them from this process, they inherit its output and live as long as Wine's server, and a
# caller waiting for the end of that output would wait for them. Windows's C library ends the lines it prints
# with CR LF; the CRs are dropped so that the test lists read as they do from a native build (a CR left at the
# end of a suite's line would become part of its name).
set -uo pipefail
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
status=0
wine=${KALVISTO_WINE:-$(command -v wine || command -v wine64)}
"$wine" "$@" >"$out" 2>"$err" </dev/null || status=$?
tr -d '\r' <"$out"
tr -d '\r' <"$err" >&2
exit "$status"
