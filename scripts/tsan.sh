#!/usr/bin/env bash
# Builds with ThreadSanitizer what the tests labelled "threads" run, into build/tsan (the
# preset "tsan"), and runs them: the sound stream against a real server, and the intro whose
# audio thread plays, is corked or loses its server. Any report fails the run; nothing is
# suppressed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ensure_packages scripts/packages/run.txt scripts/packages/test.txt
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$(job_count)"
ctest --preset tsan -j "$(job_count)"
