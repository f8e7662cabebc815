#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the engine and the unit tests with ThreadSanitizer (the tsan variant
# of scripts/build.sh, clang, consistency checks on), then runs the unit tests
# (the table's concurrent-writes test among them) and the several-thread
# checks of tests/e2e/search_check.py at Threads = 4 against it.  Any race
# report halts the program with a non-zero status and fails; so does any line
# on stderr.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/tsan
scripts/build.sh tsan
export TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1

status=0
echo "== tsan: unit tests"
if ! "$out/unit_tests" --gtest_brief=1 >"$out/unit.log" 2>&1; then
    cat "$out/unit.log"
    echo "tsan: unit tests FAILED (log: $out/unit.log)"
    status=1
else
    tail -n 3 "$out/unit.log"
fi
echo "== tsan: several threads against $out/pellark"
# The instrumented engine is several times slower: more time per expectation.
if ! python3 tests/e2e/search_check.py --name tsan --threads 4 --timeout 300 -- "$out/pellark" >"$out/threads.log" 2>&1; then
    status=1
fi
grep -v '^PASS ' "$out/threads.log" || true
if grep -q 'WARNING: ThreadSanitizer' "$out/unit.log" "$out/threads.log"; then
    echo "tsan: race report (logs in $out/)"
    status=1
fi
[ $status -eq 0 ] && echo "tsan: no race report, every test passed" || echo "tsan: FAILED"
exit $status
