#!/usr/bin/env bash
# The manual pages render without a single warning from groff.
# Usage: man_pages.sh PAGE...
set -euo pipefail
for page in "$@"; do
    warnings=$(groff -man -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || { echo "FAIL: $page: $warnings" >&2; exit 1; }
    echo "ok: $(basename "$page") renders cleanly"
done
