#!/usr/bin/env bash
# Builds the libFuzzer target with clang and runs it on the seed corpus for a bounded
# time (FUZZ_SECONDS, two minutes by default). A finding fails the run and leaves the
# input in build/fuzz/; copy it into tests/fuzz/regressions/ once it is mended.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ensure_packages scripts/packages/run.txt scripts/packages/test.txt
seconds=${FUZZ_SECONDS:-120}

# The compilers by full path, as the cache holds them: a tree configured with another compiler
# is then configured afresh. Where the fuzzer cannot be built, the configure's one line says why.
# The fuzzer is built with the tests, beside its findings (tests/fuzz/), and alone.
configure build/fuzz -DCMAKE_C_COMPILER="$(command -v clang)" -DCMAKE_CXX_COMPILER="$(command -v clang++)" \
    -DINTRO_FUZZ=ON -DINTRO_PROGRAM=OFF -DINTRO_TESTS=ON -DINTRO_BENCH=OFF -DINTRO_SANITIZE=address,undefined
cache_says build/fuzz INTRO_FUZZ_BUILT:INTERNAL=ON || exit 1
cmake --build build/fuzz -j "$(job_count)" --target fuzz-module

# The seeds come from the fixture writer of the test command's own build.
configure "$TEST_BUILD"
cmake --build "$TEST_BUILD" -j "$(job_count)" --target write-fixtures
corpus=build/fuzz/corpus
mkdir -p "$corpus"
"$TEST_BUILD/bin/write-fixtures" "$corpus" >/dev/null
cp tests/fuzz/regressions/* "$corpus"/ 2>/dev/null || true
rm -f "$corpus/README.md"
build/fuzz/bin/fuzz-module -max_total_time="$seconds" -max_len=20000 -print_final_stats=1 \
    -dict=tests/fuzz/modules.dict -artifact_prefix=build/fuzz/ "$corpus"
