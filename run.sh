#!/usr/bin/env bash
# Installs what is missing, builds the panel (Release) and starts it; arguments go to the panel.
set -euo pipefail
cd "$(dirname "$0")"
scripts/packages.sh run
cmake -B build -S . -DCMAKE_BUILD_TYPE=Release -DPULT_BUILD_TESTS=OFF -DPULT_BUILD_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target pult
exec build/pult "$@"
