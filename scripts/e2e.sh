#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Plays every conversation in tests/e2e/cases against every target that is
# built and can be run here (see scripts/targets.sh), the targets side by side.
#
#   scripts/e2e.sh [NAME...]          (default: every target)
#
# PELLARK_E2E_CASES: the conversation files or directories to play (default
# tests/e2e/cases), e.g. PELLARK_E2E_CASES=tests/e2e/cases/uci.txt.
#
# A target that is not built or cannot be run is skipped with the reason,
# except when CI=true, where that is a failure.  Exits non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/targets.sh

[ $# -gt 0 ] || set -- $PELLARK_TARGETS
cores=$(nproc 2>/dev/null || echo 2)
# The targets run side by side: keep the total number of engines near the
# number of cores.
jobs=${PELLARK_E2E_JOBS:-$(( cores * 2 / 5 > 1 ? cores * 2 / 5 : 1 ))}
logs=build/e2e
mkdir -p "$logs"

warmed=no
status=0
ran=()
for t in "$@"; do
    target_binary "$t" >/dev/null || exit 2
    why=$(target_unavailable "$t")
    if [ -n "$why" ]; then
        skip_target "" "$t" "$why" || status=1
        continue
    fi
    case "$t" in
        win*) [ $warmed = yes ] || { wine_warm_up; warmed=yes; } ;;
    esac
    read -r -a cmd <<<"$(target_command "$t")"
    # The conversations pin every byte at one thread; with several threads
    # only what must hold is checked (tests/e2e/search_check.py).
    {
        python3 tests/e2e/driver.py --name "$t" --eol "$(target_eol "$t")" -j "$jobs" \
            ${PELLARK_E2E_CASES:-tests/e2e/cases} -- "${cmd[@]}"
        rc=$?
        if [ -z "${PELLARK_E2E_CASES:-}" ]; then
            python3 tests/e2e/search_check.py --name "$t-threads" --eol "$(target_eol "$t")" --timeout 300 \
                -- "${cmd[@]}" || rc=1
        fi
        exit $rc
    } >"$logs/$t.log" 2>&1 &
    ran+=("$t:$!")
done

passed=0
failed=0
for entry in "${ran[@]}"; do
    t=${entry%%:*}
    wait "${entry#*:}"
    rc=$?
    # Passing conversations are listed in the log; only failures are shown.
    grep -v '^PASS ' "$logs/$t.log"
    # One summary line from the conversations, one from the thread checks.
    summaries=0
    while IFS= read -r line; do
        if [[ $line =~ ^$t(-threads)?:\ ([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
            passed=$((passed + BASH_REMATCH[2]))
            failed=$((failed + BASH_REMATCH[3]))
            summaries=$((summaries + 1))
        fi
    done <"$logs/$t.log"
    [ $summaries -gt 0 ] || failed=$((failed + 1))
    [ $rc -eq 0 ] || status=1
done
echo "e2e: $passed passed, $failed failed"
exit $status
