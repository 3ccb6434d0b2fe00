#!/usr/bin/env bash
# Builds one fuzz target with clang in a build directory of its own and runs it for a bounded
# time on a copy of its seed corpus. Fails on any crash or broken result.
# usage: fuzz/run_fuzz.sh TARGET CORPUS BUILD_DIR [SECONDS] [DICT] [MAX_LEN]
#   e.g. fuzz/run_fuzz.sh metar_fields_fuzz metar build-fuzz 60 metar.dict 65536
# MAX_LEN (default 4096) is the largest input tried: the largest input the reader can be given.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
target="$1"
seeds="$2"
build="$3"
seconds="${4:-60}"
dict="${5:-}"
max_len="${6:-4096}"

cmake -B "$build" -S "$src" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPULT_BUILD_TESTS=OFF -DPULT_BUILD_BENCH=OFF -DPULT_BUILD_FUZZ=ON >/dev/null
cmake --build "$build" --target "$target" -j2

# The fuzzer adds what it finds to its first corpus folder; the seeds in the tree stay as they are.
corpus="$build/$seeds-corpus"
rm -rf "$corpus"
mkdir -p "$corpus"
cp "$src/fuzz/corpus/$seeds"/* "$corpus"/
cd "$build"
"$build/$target" -max_total_time="$seconds" -timeout=10 -max_len="$max_len" -print_final_stats=1 \
    ${dict:+-dict="$src/fuzz/$dict"} "$corpus"
