#!/usr/bin/env bash
# Builds the engine and the unit tests with AddressSanitizer (with
# LeakSanitizer) and UndefinedBehaviorSanitizer, consistency checks on, then
# runs the unit tests and the end-to-end conversations against the sanitized
# engine.
#
#   scripts/sanitize.sh [CASE...]
#
#   build/asan/pellark      the engine
#   build/asan/unit_tests   tests/unit/*.cpp with every src/*.cpp but main.cpp
#
# CASE: conversation files or directories for tests/e2e/driver.py (default
# tests/e2e/cases).  The compiler is $CXX (default g++).  Any sanitizer report
# fails: every error halts the program with a non-zero status, the unit tests
# and the driver fail on that, and the driver also fails on any line the engine
# prints on stderr.  Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

cxx=${CXX:-g++}
out=build/asan
jobs=${PELLARK_JOBS:-$(nproc 2>/dev/null || echo 2)}

# --- what the build needs: Debian packages, installed when run as root.
need=()
command -v "$cxx" >/dev/null 2>&1 || need+=(g++)
[ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
command -v python3 >/dev/null 2>&1 || need+=(python3)
if [ ${#need[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then
        echo "sanitize: installing ${need[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update
        apt-get install -y "${need[@]}"
    else
        echo "sanitize: missing ${need[*]} (run as root to install)" >&2
        exit 2
    fi
fi

# shellcheck disable=SC2054  # the commas belong to -fsanitize's list
flags=(-std=c++20 -O1 -g -ffp-contract=off -Wall -Wextra -Werror
       -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)

# --- build: one object per source, compiled side by side.
mkdir -p "$out/obj/src" "$out/obj/unit"
export cxx
flags_text="${flags[*]}"
export flags_text

# Sources are rebuilt every run: this takes seconds and never leaves a stale
# object behind after a header change.
rm -f "$out"/obj/src/*.o "$out"/obj/unit/*.o
echo "== sanitize: building $out/pellark and $out/unit_tests ($cxx)"
# shellcheck disable=SC2016  # the single-quoted script expands in the inner shell
{
    for f in src/*.cpp; do
        printf '%s\0%s\0' "$f" "$out/obj/src/$(basename "${f%.cpp}").o"
    done
    for f in tests/unit/*.cpp; do
        printf '%s\0%s\0' "$f" "$out/obj/unit/$(basename "${f%.cpp}").o"
    done
} | xargs -0 -n 2 -P "$jobs" bash -c 'read -r -a fl <<<"$flags_text"; "$cxx" "${fl[@]}" -Isrc -c "$1" -o "$2"' _

core=()
for f in src/*.cpp; do
    [ "$(basename "$f")" = main.cpp ] || core+=("$out/obj/src/$(basename "${f%.cpp}").o")
done
"$cxx" "${flags[@]}" "${core[@]}" "$out/obj/src/main.o" -o "$out/pellark"
"$cxx" "${flags[@]}" "${core[@]}" "$out"/obj/unit/*.o -lgtest -lgtest_main -pthread -o "$out/unit_tests"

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
