#!/usr/bin/env bash
# Installs what is missing, builds the engine's unit tests and intro-render for WebAssembly
# twice, as the page's two engines are built: without 128-bit vectors into build/wasm and with
# them into build/wasm-simd128; and runs under node, in both, the unit tests of the song
# model, loaders and engine and the parity check against the x86-64 build in build/test.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
started=$SECONDS

ensure_packages scripts/packages/run.txt scripts/packages/test.txt scripts/packages/web.txt

# The x86-64 side of the comparison, from the test command's own build, and the release
# checker, which the WebAssembly builds run to make their release's constants.
host=$TEST_BUILD
configure "$host"
cmake --build "$host" -j "$(job_count)" --target intro-render write-fixtures make-release

trees=(build/wasm build/wasm-simd128)
for tree in "${trees[@]}"; do
    simd=OFF
    [ "$tree" = build/wasm-simd128 ] && simd=ON
    configure_wasm "$tree" -DCMAKE_BUILD_TYPE=Release -DINTRO_BENCH=OFF -DINTRO_WASM_SIMD128=$simd \
        -DINTRO_HOST_BIN_DIR="$PWD/$host/bin"
    cmake --build "$tree" -j "$(job_count)"
done
built=$SECONDS

for tree in "${trees[@]}"; do
    ctest --test-dir "$tree" -L '^(engine|wasm)$' --no-tests=error --output-on-failure \
        -j "$(job_count)" --timeout 900
done
echo "WebAssembly: built in $((built - started)) s, tested in $((SECONDS - built)) s."
