#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows programs under plain wine, without the relay, their standard
# input on a Unix pipe as python-chess and Linux GUIs start them: there
# PeekNamedPipe fails, and a search must still run on while input is awaited
# and serve the input that comes meanwhile.  Plays the conversations that need
# that.
#
#   scripts/wine-pipe-test.sh [win32|win64...]     (default: both)
#
# A target that is not built or cannot be run is skipped with the reason,
# except when CI=true, where that is a failure.  Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/targets.sh

cases=(tests/e2e/cases/search-input.txt tests/e2e/cases/go.txt tests/e2e/cases/hostile.txt)

[ $# -gt 0 ] || set -- win32 win64
status=0
warmed=no
for t in "$@"; do
    case "$t" in
        win32|win64) ;;
        *) echo "wine-pipe-test: not a Windows target: $t" >&2; exit 2 ;;
    esac
    why=$(target_unavailable "$t")
    if [ -n "$why" ]; then
        skip_target "wine-pipe-test: " "$t" "$why" || status=1
        continue
    fi
    [ $warmed = yes ] || { wine_warm_up; warmed=yes; }
    python3 tests/e2e/driver.py --name "$t-pipe" --eol crlf "${cases[@]}" -- wine "$(target_binary "$t")" || status=1
done
exit $status
