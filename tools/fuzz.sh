#!/usr/bin/env bash
# Builds the libFuzzer target with clang and runs it on the seed corpus for a bounded
# time (FUZZ_SECONDS, two minutes by default). A finding fails the run and leaves the
# input in build/fuzz/; copy it into tests/fuzz/regressions/ once it is mended.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
seconds=${FUZZ_SECONDS:-120}

CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINTRO_FUZZ=ON \
    -DINTRO_PROGRAM=OFF -DINTRO_TESTS=OFF -DINTRO_BENCH=OFF -DINTRO_SANITIZE=address,undefined >/dev/null
cmake --build build/fuzz -j "$(jobs)" --target fuzz-module

corpus=build/fuzz/corpus
mkdir -p "$corpus"
build/release/bin/write-fixtures "$corpus" >/dev/null
cp tests/fuzz/regressions/* "$corpus"/ 2>/dev/null || true
rm -f "$corpus/README.md"
build/fuzz/bin/fuzz-module -max_total_time="$seconds" -max_len=20000 -print_final_stats=1 \
    -dict=tests/fuzz/modules.dict -artifact_prefix=build/fuzz/ "$corpus"
