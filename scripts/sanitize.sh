#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the engine and the unit tests with AddressSanitizer (with
# LeakSanitizer) and UndefinedBehaviorSanitizer, consistency checks on (the
# asan variant of scripts/build.sh), then runs the unit tests and the
# end-to-end conversations against the sanitized engine.
#
#   scripts/sanitize.sh [CASE...]
#
#   build/asan/pellark      the engine
#   build/asan/unit_tests   tests/unit/*.cpp with every src/*.cpp but main.cpp
#
# CASE: conversation files or directories for tests/e2e/driver.py (default
# tests/e2e/cases).  Any sanitizer report
# fails: every error halts the program with a non-zero status, the unit tests
# and the driver fail on that, and the driver also fails on any line the engine
# prints on stderr.  Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/asan
jobs=${PELLARK_JOBS:-$(nproc 2>/dev/null || echo 2)}

# The variant's own CMake directory, rebuilt incrementally (scripts/build.sh);
# g++ and GoogleTest come from scripts/install-deps.sh.
scripts/build.sh asan

# --- run.  allocator_may_return_null: the engine asks for tables it may not
# get (huge Hash values) and must cope with a refusal; without it the
# sanitizer would end the program instead of returning null.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:allocator_may_return_null=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:exitcode=86
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=exitcode=87

# What a sanitizer's error report starts with (its warnings, such as a refused
# allocation, are not errors).
report='ERROR: [A-Za-z]*Sanitizer|runtime error:'

status=0
echo "== sanitize: unit tests"
if ! "$out/unit_tests" --gtest_brief=1 >"$out/unit.log" 2>&1; then
    cat "$out/unit.log"
    echo "sanitize: unit tests FAILED (log: $out/unit.log)"
    status=1
else
    tail -n 3 "$out/unit.log"
fi
if grep -Eq "$report" "$out/unit.log"; then
    echo "sanitize: sanitizer report in the unit tests:"
    grep -En -A20 "$report" "$out/unit.log" | head -60
    status=1
fi

echo "== sanitize: conversations against $out/pellark"
if [ ! -f tests/e2e/driver.py ]; then
    echo "sanitize: tests/e2e/driver.py not found: no conversations played" >&2
    exit 1
fi
[ $# -gt 0 ] || set -- tests/e2e/cases
# The sanitized engine is several times slower: allow more time per expectation.
e2e_jobs=$(( jobs > 1 ? jobs / 2 : 1 ))
if ! python3 tests/e2e/driver.py --name asan --eol lf -j "$e2e_jobs" \
        --timeout "${PELLARK_SANITIZE_TIMEOUT:-300}" "$@" -- "$out/pellark" >"$out/e2e.log" 2>&1; then
    status=1
fi
grep -v '^PASS ' "$out/e2e.log" || true
if grep -Eq "$report" "$out/e2e.log"; then
    echo "sanitize: sanitizer report in the conversations (log: $out/e2e.log)"
    status=1
fi

if [ $status -ne 0 ]; then
    echo "sanitize: FAILED"
else
    echo "sanitize: no sanitizer report, every test passed"
fi
exit $status
