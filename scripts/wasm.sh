#!/usr/bin/env bash
# Installs what is missing, builds the engine's unit tests and intro-render for WebAssembly
# twice, as the page's two engines are built: without 128-bit vectors into build/wasm (with the
# pages of both releases) and with them into build/wasm-simd128 (the presets "wasm" and
# "wasm-simd128"); and runs under node, in both, the unit tests of the song model, loaders and
# engine and the parity check against the x86-64 build in build/test.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ensure_packages scripts/packages/run.txt scripts/packages/test.txt scripts/packages/web.txt
# The x86-64 side of the comparison and the release checker, from build/test.
cmake --preset test >/dev/null
cmake --build --preset host-tools -j "$(job_count)"
for tree in wasm wasm-simd128; do
    cmake --preset $tree >/dev/null
    cmake --build --preset $tree -j "$(job_count)"
done
for tree in wasm wasm-simd128; do
    ctest --preset $tree -j "$(job_count)"
done
