#!/usr/bin/env bash
# The test command: docs/testing.md says what it checks, builds and runs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ensure_arm64_packages scripts/packages/run.txt scripts/packages/test.txt scripts/packages/web.txt \
    scripts/packages/package.txt
bash scripts/format.sh
install_web_test_packages

jobs=$(job_count)
# Steps side by side share the cores: each takes about half of them.
half=$((jobs / 2 + 1))
logs=build/logs
rm -rf "$logs"
mkdir -p "$logs"
started=$SECONDS

# stage NAME STEP...: runs each step (a shell command line, named by its first words) at once,
# and waits for all of them; prints each one's log in turn, which ends with the step's times,
# and the stage's time. A failed step fails the stage once the others have ended.
stage() {
    local name=$1 begun=$SECONDS failed=() pids=() steps=() i
    shift
    for step in "$@"; do
        local log
        log=$logs/$(echo "$step" | tr -cs 'A-Za-z0-9-' _ | cut -c 1-60).log
        bash -c "set -euo pipefail; source scripts/setup.sh
            TIMEFORMAT='%R s wall, %U s user, %S s system'; time { $step; }" >"$log" 2>&1 &
        pids+=($!)
        steps+=("$step|$log")
    done
    for i in "${!pids[@]}"; do
        local step=${steps[i]%|*} log=${steps[i]##*|}
        if wait "${pids[i]}"; then
            echo "== $step: done"
        else
            failed+=("$step")
            echo "== $step: FAILED"
        fi
        cat "$log"
    done
    echo "== stage $name: $((SECONDS - begun)) s"
    if [ ${#failed[@]} -ne 0 ]; then
        printf 'FAILED: %s\n' "${failed[@]}" >&2
        exit 1
    fi
}

# Every tree is configured afresh from its preset, so that no option of an earlier configure
# stays. The cross builds take their host tools (and the parity check's reference) from
# build/test, built first.
trees=(test sanitize tsan fuzz aarch64 wasm wasm-simd128)
configure=()
for tree in "${trees[@]}"; do configure+=("cmake --preset $tree --fresh >/dev/null"); done
stage configure "${configure[@]}"
stage host-tools "cmake --build --preset host-tools -j $jobs"

# The Debian packages come from builds of their own, with Debian's flags. The second release's
# package, which upgrades the committed one's, is built first in the same trees, so that the
# committed release's build then redoes only what the release changes.
build=()
for tree in "${trees[@]}"; do build+=("cmake --build --preset $tree -j $half"); done
stage build "${build[@]}" \
    "bash scripts/package.sh --release tests/release/second/release.txt --out build/packages-second \
         --trees build/packages --amd64-only && bash scripts/package.sh"

# The tests that bear a loaded machine, beside the packages' builds and checks. The fuzzer runs
# on one core for its two minutes.
stage tests \
    "ctest --preset test-steady -j $jobs" \
    "ctest --preset sanitize-steady -j $half" \
    "ctest --preset fuzz" \
    "ctest --preset aarch64 -j $half" \
    "ctest --preset wasm -j $half" \
    "ctest --preset wasm-simd128 -j $half" \
    "bash tests/package/packages.sh build/packages build/test/bin/intro-headless-check" \
    "bash tests/package/same_bytes.sh build/packages build/test/bin/intro-capture" \
    "bash tests/package/install_system.sh build/packages &&
     bash tests/package/upgrade.sh build/packages/intro_*_amd64.deb build/packages-second/intro_*_amd64.deb"

# The tests labelled realtime record real servers and compare sample for sample: they run
# beside each other only, then the sanitizers' beside the thread sanitizer's tests.
# Half the cores, each test taking as many as its PROCESSORS says, leave the rest of the
# machine to what else it runs.
quarter=$((jobs / 4 + 1))
stage realtime "ctest --preset test-realtime -j $half"
stage sanitizers-realtime "ctest --preset sanitize-realtime -j $quarter" "ctest --preset tsan -j $quarter"
echo "All tests passed in $((SECONDS - started)) s."
