#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
kalvisto_install_missing

cmake --preset dev
cmake --build --preset dev -j "$(nproc)" --target kalvisto
exec build/dev/app/kalvisto
