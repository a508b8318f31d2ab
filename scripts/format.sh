#!/usr/bin/env bash
# Checks that every C++ source of the tree, the page's JavaScript and its tests' are formatted
# as .clang-format says, naming the files that are not; with --fix, formats them in place
# instead. TypeScript's declarations (*.d.ts) are left as written: this clang-format lays out
# their unions and intersections unreadably.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(find app assets audio bench module player scene stb tests tools web \
    -name node_modules -prune -o \( -name '*.cpp' -o -name '*.h' -o -path 'web/*.js' -o \
    -path 'tests/web/*.mjs' \) -print | sort)
if [ "${1:-}" = --fix ]; then
    clang-format -i "${sources[@]}"
    exit 0
fi
unformatted=()
for source in "${sources[@]}"; do
    clang-format --dry-run --Werror "$source" 2>/dev/null || unformatted+=("$source")
done
if [ ${#unformatted[@]} -ne 0 ]; then
    echo "Not formatted as .clang-format says (bash scripts/format.sh --fix formats them):" >&2
    printf '    %s\n' "${unformatted[@]}" >&2
    exit 1
fi
echo "Formatting: ${#sources[@]} sources as .clang-format says."
