#!/usr/bin/env bash
# Runs the libFuzzer target on the seed corpus for a bounded time (FUZZ_SECONDS, two minutes by
# default): the modules the fixture writer writes and the findings of tests/fuzz/regressions/.
# A finding fails the run and is left in FINDINGS_DIR; copy it into tests/fuzz/regressions/
# once it is mended.
# Usage: fuzz.sh FUZZ_MODULE WRITE_FIXTURES FINDINGS_DIR
set -euo pipefail
fuzzer=$1
writer=$2
findings=$3
here=$(cd "$(dirname "$0")" && pwd)
corpus=$(mktemp -d /tmp/intro-fuzz.XXXXXX)
trap 'rm -rf "$corpus"' EXIT
"$writer" "$corpus" >/dev/null
cp "$here"/regressions/* "$corpus"/ 2>/dev/null || true
rm -f "$corpus/README.md"
mkdir -p "$findings"
"$fuzzer" -max_total_time="${FUZZ_SECONDS:-120}" -max_len=20000 -print_final_stats=1 \
    -dict="$here/modules.dict" -artifact_prefix="$findings/" "$corpus"
