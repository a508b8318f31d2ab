#!/usr/bin/env bash
# check_types.sh: TypeScript's checker over the page's scripts, its audio worklet and the
# browser tests (web/tsconfig.json, web/tsconfig.worklet.json, tests/web/tsconfig.json), every
# finding an error; nothing is emitted. Without the tests' npm packages it says so and exits
# 77, which CTest counts as skipped.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tsc=$here/node_modules/typescript/bin/tsc
[ -f "$tsc" ] || { echo "skipped: no typescript: bash scripts/web.sh --tests installs it"; exit 77; }
failed=0
for project in "$here/../../web/tsconfig.json" "$here/../../web/tsconfig.worklet.json" \
    "$here/tsconfig.json"; do
    node "$tsc" --project "$project" --pretty false || failed=1
done
exit $failed
