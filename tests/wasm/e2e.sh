#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Plays the conversations on the WebAssembly targets, run by Node.js
# (web/pellark-node.mjs), the targets side by side:
#
#   tests/wasm/e2e.sh [NAME...]       (default: wasm wasm-checked)
#
# The module offers one thread and a table of at most 2047 MiB, so its option
# listing differs from the native one in those two maxima, and only there:
# the conversations of tests/e2e/cases are played from a copy in which exactly
# those lines are rewritten, then those of tests/wasm/cases (the limits
# themselves), then the search checks of tests/e2e/search_check.py at one
# thread.  A target that is not built or cannot be run is skipped, except with
# CI=true.  Exits non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")/../.."
. scripts/targets.sh

[ $# -gt 0 ] || set -- $PELLARK_WASM_TARGETS
logs=build/e2e
cases=build/wasm-e2e/cases
mkdir -p "$logs"

# The native maxima and the module's, as the option listing shows them.
native_hash='^< option name Hash type spin default ([0-9]+) min 1 max 8192$'
native_threads='^< option name Threads type spin default ([0-9]+) min 1 max 256$'
rm -rf "$cases"
mkdir -p "$cases"
cp -R tests/e2e/cases/. "$cases/"
sed -E -i -e "s/$native_hash/< option name Hash type spin default \\1 min 1 max 2047/" \
    -e "s/$native_threads/< option name Threads type spin default \\1 min 1 max 1/" "$cases"/*.txt
# A listing that no longer matches would leave the copy unchanged: the rewrite
# must have found every listing the conversations hold.
listings=$(cat tests/e2e/cases/*.txt | grep -c '^< option name UCI_Elo ')
rewritten=$(cat "$cases"/*.txt | grep -c -E '^< option name (Hash .* max 2047|Threads .* max 1)$')
if [ "$rewritten" -ne $((2 * listings)) ]; then
    echo "wasm e2e: FAIL: $rewritten of the $((2 * listings)) Hash and Threads lines of the listings rewritten; update $0"
    exit 1
fi

status=0
ran=()
for t in "$@"; do
    target_binary "$t" >/dev/null || exit 2
    why=$(target_unavailable "$t")
    if [ -n "$why" ]; then
        skip_target "" "$t" "$why" || status=1
        continue
    fi
    read -r -a cmd <<<"$(target_command "$t")"
    {
        python3 tests/e2e/driver.py --name "$t" -j 4 "$cases" tests/wasm/cases -- "${cmd[@]}"
        rc=$?
        python3 tests/e2e/search_check.py --threads 1 --name "$t-threads" --timeout 300 -- "${cmd[@]}" || rc=1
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
    grep -v '^PASS ' "$logs/$t.log"
    summaries=0
    while IFS= read -r line; do
        if [[ $line =~ ^$t(-threads)?:\ ([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
            passed=$((passed + BASH_REMATCH[2]))
            failed=$((failed + BASH_REMATCH[3]))
            summaries=$((summaries + 1))
        fi
    done <"$logs/$t.log"
    [ $summaries -eq 2 ] || failed=$((failed + 1))
    [ $rc -eq 0 ] || status=1
done
echo "wasm e2e: $passed passed, $failed failed"
exit $status
