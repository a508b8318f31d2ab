#!/usr/bin/env bash
# The test command: docs/testing.md says what it checks, builds and runs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ensure_packages scripts/packages/run.txt scripts/packages/test.txt
bash scripts/format.sh

# run_suite DIR [-DOPTION=VALUE...] [-- CTEST OPTIONS...]
run_suite() {
    local dir=$1 options=() ctest_options=()
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        options+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift && ctest_options=("$@")
    configure "$dir" "${options[@]}"
    cmake --build "$dir" -j "$(job_count)"
    ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$(job_count)" --timeout 600 \
        "${ctest_options[@]}"
}

# The browser build's page, which the suite's browser tests load, and their npm packages.
bash scripts/web.sh --werror --tests
run_suite "$TEST_BUILD"
# The tests of the release again, on a second one that no test knows (other texts in code page
# 850, an S3M song of other lengths and tempo, a logo in other colours): they must pass as they
# stand, so that any release the checker accepts passes them.
bash scripts/web.sh --werror --release tests/release/second/release.txt --out build/web-second
run_suite build/second-release -DINTRO_RELEASE_FILE="$PWD/tests/release/second/release.txt" \
    -DINTRO_WEB_PAGE="$PWD/build/web-second/intro.html" -DINTRO_BENCH=OFF -- -L release

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# use_tls=0: this compiler's leak checker guesses where a library's dynamic thread-local
# block begins from the 16 bytes before it whenever the block starts 16 bytes into a page,
# and then scans whatever range those bytes name, crashing at exit; where the heap happens
# to fall decides it (a path one character longer can). Without thread-local memory as a
# root, something only it points to is reported, never hidden: the loader's own such
# memory is suppressed by name.
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0:use_tls=0
run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DINTRO_SANITIZE=address,undefined -DINTRO_BENCH=OFF
bash scripts/tsan.sh

bash scripts/fuzz.sh
bash scripts/wasm.sh
bash scripts/cross.sh
bash scripts/package.sh
bash tests/package/packages.sh build/packages "$TEST_BUILD/bin/intro-headless-check"
bash tests/package/install_system.sh build/packages
# The second release's package (its release file says version 3) upgrades the committed one's.
bash scripts/package.sh --release tests/release/second/release.txt --out build/packages-second \
    --amd64-only
bash tests/package/upgrade.sh build/packages/intro_*_amd64.deb build/packages-second/intro_*_amd64.deb
echo "All tests passed."
