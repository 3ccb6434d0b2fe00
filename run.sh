#!/usr/bin/env bash
# Installs what is missing, builds the panel (Release) and starts it; arguments go to the panel.
# It builds in build-run/, without the tests: test.sh's build/ has other options, and one
# folder for both would be configured afresh, and rebuilt, each time the other had run.
set -euo pipefail
cd "$(dirname "$0")"
scripts/packages.sh run
cmake -B build-run -S . -DCMAKE_BUILD_TYPE=Release -DPULT_BUILD_TESTS=OFF -DPULT_BUILD_BENCH=OFF >/dev/null
cmake --build build-run -j"$(nproc)" --target pult
exec build-run/pult "$@"
