#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/packages.sh test
cmake -B build -S . -DCMAKE_BUILD_TYPE=Release -DPULT_BUILD_TESTS=ON -DPULT_BUILD_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j"$(nproc)" "$@"
