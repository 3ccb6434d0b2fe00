#!/usr/bin/env bash
# Builds the report-field fuzz target with clang in a build directory of its own and runs it
# for a bounded time on a copy of the seed corpus. Fails on any crash or broken field.
# usage: fuzz/run_metar_fuzz.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$src/build-fuzz}"
seconds="${2:-60}"

cmake -B "$build" -S "$src" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPULT_BUILD_TESTS=OFF -DPULT_BUILD_BENCH=OFF -DPULT_BUILD_FUZZ=ON >/dev/null
cmake --build "$build" --target metar_fields_fuzz -j2

# The fuzzer adds what it finds to its first corpus folder; the seeds in the tree stay as they are.
corpus="$build/metar-corpus"
rm -rf "$corpus"
mkdir -p "$corpus"
cp "$src"/fuzz/corpus/metar/* "$corpus"/
cd "$build"
"$build/metar_fields_fuzz" -max_total_time="$seconds" -timeout=10 -max_len=4096 \
    -print_final_stats=1 -dict="$src/fuzz/metar.dict" "$corpus"
