#!/usr/bin/env bash
# Builds the libFuzzer target with clang into build/fuzz (the preset "fuzz") and runs it on the
# seed corpus for a bounded time (FUZZ_SECONDS, two minutes by default). A finding fails the run
# and leaves the input in build/fuzz/; copy it into tests/fuzz/regressions/ once it is mended.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ensure_packages scripts/packages/run.txt scripts/packages/test.txt
cmake --workflow --preset fuzz
