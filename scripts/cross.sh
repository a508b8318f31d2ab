#!/usr/bin/env bash
# Installs what is missing, cross-builds the intro, intro-render, intro-capture and the engine's
# tests for AArch64 into build/aarch64 (the preset "aarch64"), and runs under qemu the unit
# tests of the song model, loaders and engine, the parity check against the x86-64 build in
# build/test, the first-scene test and the capture's still.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ensure_arm64_packages scripts/packages/run.txt scripts/packages/test.txt
# The x86-64 side of the comparison and the release checker, from build/test.
cmake --preset test >/dev/null
cmake --build --preset host-tools -j "$(job_count)"
cmake --preset aarch64 >/dev/null
cmake --build --preset aarch64 -j "$(job_count)"
ctest --preset aarch64 -j "$(job_count)"
