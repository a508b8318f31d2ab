#!/usr/bin/env bash
# Installs what is missing, cross-builds the intro, intro-render and the tests for AArch64 into
# build/aarch64, and runs under qemu the unit tests of the song model, loaders and engine, the
# parity check against the x86-64 build in build/test, and the first-scene test.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
started=$SECONDS

# The :arm64 packages need the architecture added to dpkg first.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "The arm64 architecture is not set up. Add it with:" >&2
        echo "sudo dpkg --add-architecture arm64 && sudo apt-get update"
        ensure_packages tools/packages-run.txt tools/packages-test.txt tools/packages-aarch64.txt
        exit 1
    fi
    echo "Adding the arm64 architecture" >&2
    dpkg --add-architecture arm64
fi
ensure_packages tools/packages-run.txt tools/packages-test.txt tools/packages-aarch64.txt

# The x86-64 side of the comparison, from the test command's own build: the reference
# renderer, the fixture writer and the screenshot checks.
host=$TEST_BUILD
configure "$host"
cmake --build "$host" -j "$(jobs)" --target intro-render write-fixtures intro-headless-check

# The same options as the x86-64 build; the benchmarks are not part of the AArch64 run.
cross=build/aarch64
toolchain=()
[ -f "$cross/CMakeCache.txt" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake)
configure "$cross" "${toolchain[@]}" -DINTRO_BENCH=OFF -DINTRO_HOST_BIN_DIR="$PWD/$host/bin"
cmake --build "$cross" -j "$(jobs)"
built=$SECONDS

ctest --test-dir "$cross" -L '^(engine|aarch64)$' --no-tests=error --output-on-failure \
    -j "$(jobs)" --timeout 900
echo "AArch64: built in $((built - started)) s, tested in $((SECONDS - built)) s."
