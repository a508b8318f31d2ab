#!/usr/bin/env bash
# A program's manual page is true to its --help: every option the help lists appears in the
# page's SYNOPSIS or OPTIONS, and every option those sections give is in the help.
# Usage: man_options.sh PROGRAM PAGE
set -euo pipefail
program=$1
page=$2

# Words that start with one or two dashes and a letter, after a space, bracket, bar or comma.
options() { grep -oE '(^|[][ (|,])--?[a-z][a-z0-9-]*' | sed 's/^[][ (|,]//' | sort -u; }

help=$("$program" --help | options)
# In the roff source a dash is written \- and fonts change with \fB, \fI, \fR and \fP.
documented=$(sed -n '/^\.SH \(SYNOPSIS\|OPTIONS\)$/,/^\.SH/p' "$page" |
    sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' | options)

if [ "$help" != "$documented" ]; then
    echo "FAIL: $(basename "$page") and $(basename "$program") --help differ in their options" >&2
    diff <(echo "$help") <(echo "$documented") | sed -n 's/^< /  only in --help: /p; s/^> /  only in the page: /p' >&2
    exit 1
fi
echo "ok: $(basename "$page") gives the $(echo "$help" | wc -l) options of --help: ${help//$'\n'/ }"
