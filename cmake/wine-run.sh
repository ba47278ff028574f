#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, for ctest and for the discovery of GoogleTest cases.
# Windows's C library ends the lines it prints with CR LF; the CRs are dropped so that the test lists read as
# they do from a native build (a CR left at the end of a suite's line would become part of its name).
set -o pipefail
"${KALVISTO_WINE:-wine}" "$@" | tr -d '\r'
