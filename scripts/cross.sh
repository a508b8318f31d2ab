#!/usr/bin/env bash
# Installs what is missing, cross-builds the intro, intro-render, intro-capture and the tests for
# AArch64 into build/aarch64, and runs under qemu the unit tests of the song model, loaders and
# engine, the parity check against the x86-64 build in build/test, the first-scene test and the
# capture's still.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
started=$SECONDS

ensure_arm64_packages scripts/packages/run.txt scripts/packages/test.txt

# The x86-64 side of the comparison, from the test command's own build: the reference
# renderer, the fixture writer, the screenshot checks and the capture program; and the
# release checker, which the AArch64 build runs to make its release's constants.
host=$TEST_BUILD
configure "$host"
cmake --build "$host" -j "$(job_count)" --target intro-render write-fixtures intro-headless-check \
    intro-capture make-release

# The same options as the x86-64 build; the benchmarks are not part of the AArch64 run.
cross=build/aarch64
configure_cross "$cross" -DINTRO_BENCH=OFF -DINTRO_HOST_BIN_DIR="$PWD/$host/bin"
cmake --build "$cross" -j "$(job_count)"
built=$SECONDS

ctest --test-dir "$cross" -L '^(engine|aarch64)$' --no-tests=error --output-on-failure \
    -j "$(job_count)" --timeout 900
echo "AArch64: built in $((built - started)) s, tested in $((SECONDS - built)) s."
