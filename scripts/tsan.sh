#!/usr/bin/env bash
# Builds everything with ThreadSanitizer and runs the tests labelled "threads": the sound
# stream against a real server, and the intro whose audio thread plays, is corked or loses
# its server. Any report fails the run; nothing is suppressed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ensure_packages scripts/packages/run.txt scripts/packages/test.txt

configure build/tsan -DCMAKE_BUILD_TYPE=Debug -DINTRO_SANITIZE=thread -DINTRO_BENCH=OFF
cmake --build build/tsan -j "$(job_count)"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir build/tsan --output-on-failure --no-tests=error -j "$(job_count)" --timeout 600 -L threads
