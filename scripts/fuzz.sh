#!/usr/bin/env bash
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# The command-stream fuzzer (tests/fuzz/fuzz_commands.cpp): libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer, consistency checks on
# (the fuzz variant of scripts/build.sh, in build/cmake-fuzz).
#
#   scripts/fuzz.sh build                  build build/fuzz/fuzz_commands
#   scripts/fuzz.sh replay                 build, then run every input of
#                                          tests/fuzz/corpus/seed and
#                                          tests/fuzz/corpus/regress once
#   scripts/fuzz.sh replay-built           the same without building (CTest)
#   scripts/fuzz.sh run [SECONDS [JOBS]]   build, then fuzz for SECONDS
#                                          (default 600) with JOBS processes
#                                          (default 1)
#
# "run" keeps what it finds in build/fuzz/: new corpus entries in
# build/fuzz/corpus, reproducers in build/fuzz/artifacts.  Every reproducer
# (crash, timeout, leak, out-of-memory) is also copied to
# tests/fuzz/corpus/regress, where "replay" runs it from then on; keep it there
# after the fault is fixed.  Both "replay" and "run" exit non-zero when an input
# fails.  A failing input is run on its own with
#   build/fuzz/fuzz_commands FILE
# FUZZ_SRC_DIR: the engine sources to build (default src; another directory
# lets a long run go on past a known fault with a local fix); FUZZ_OUT_DIR:
# where the findings go (default build/fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-replay}
out=${FUZZ_OUT_DIR:-build/fuzz}
bin=build/fuzz/fuzz_commands
jobs=${PELLARK_JOBS:-$(nproc 2>/dev/null || echo 2)}

# libFuzzer's run options shared by every mode: an input that runs longer than
# this many seconds is a hang.
timeout_s=10
max_len=8192

# The fuzz variant of scripts/build.sh: its own CMake directory, rebuilt
# incrementally; clang and its fuzzer runtime come from scripts/install-deps.sh.
build() {
    if [ -n "${FUZZ_SRC_DIR:-}" ]; then
        PELLARK_CMAKE_ARGS="${PELLARK_CMAKE_ARGS:-} -DPELLARK_SRC_DIR=$(realpath "$FUZZ_SRC_DIR")" scripts/build.sh fuzz
    else
        scripts/build.sh fuzz
    fi
    [ -x "$bin" ] || { echo "fuzz: $bin was not built" >&2; exit 2; }
}

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

replay() {
    local files=()
    for d in tests/fuzz/corpus/seed tests/fuzz/corpus/regress; do
        for f in "$d"/*; do
            [ -f "$f" ] && files+=("$f")
        done
    done
    echo "== fuzz: replaying ${#files[@]} inputs"
    # One process per input, side by side, each with its own log.
    local logs=$out/replay
    rm -rf "$logs"
    mkdir -p "$logs"
    # shellcheck disable=SC2016  # the single-quoted script expands in the inner shell
    printf '%s\0' "${files[@]}" | BIN=$bin LOGS=$logs TIMEOUT=$timeout_s xargs -0 -n 1 -P "$jobs" sh -c \
        'log="$LOGS/$(echo "$1" | tr / _).log"; "$BIN" -timeout="$TIMEOUT" -rss_limit_mb=4096 "$1" >"$log" 2>&1 || echo "$1" >>"$LOGS/failed"' _ || true
    if [ ! -s "$logs/failed" ]; then
        echo "fuzz replay: ${#files[@]} inputs, no failure"
        return 0
    fi
    while read -r f; do
        echo "---- FAILED: $f"
        grep -v -E '^(INFO|Running|Executed|MS:|\*\*\*)' "$logs/$(echo "$f" | tr / _).log" | head -60
    done <"$logs/failed"
    echo "fuzz replay: $(wc -l <"$logs/failed") of ${#files[@]} inputs FAILED (logs: $logs)"
    return 1
}

run() {
    local seconds=${1:-600} workers=${2:-1}
    mkdir -p "$out/corpus" "$out/artifacts" tests/fuzz/corpus/regress
    local before
    before=$(find "$out/artifacts" -type f | wc -l)
    local parallel=()
    if [ "$workers" -gt 1 ]; then
        # Fork mode: the fuzzing goes on after a failure, so that one run
        # collects every reproducer it can.
        parallel=(-fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
    fi
    echo "== fuzz: running for $seconds s with $workers process(es); corpus $out/corpus"
    local rc=0
    "$bin" -max_len=$max_len -timeout=$timeout_s -rss_limit_mb=4096 -max_total_time="$seconds" \
        -dict=tests/fuzz/commands.dict -artifact_prefix="$out/artifacts/" -print_final_stats=1 \
        "${parallel[@]}" "$out/corpus" tests/fuzz/corpus/seed tests/fuzz/corpus/regress \
        >"$out/run.log" 2>&1 || rc=$?
    # The totals: the last progress line (executions so far, coverage, corpus)
    # and libFuzzer's closing statistics.
    grep -E '^#[0-9]+' "$out/run.log" | tail -n 1
    grep -E '^(stat::|Done [0-9]+ runs|INFO: fuzzed for)' "$out/run.log" || tail -n 5 "$out/run.log"
    local found=0
    for a in "$out"/artifacts/*; do
        [ -f "$a" ] || continue
        local name
        name=$(basename "$a")
        if [ ! -e "tests/fuzz/corpus/regress/$name" ]; then
            cp "$a" "tests/fuzz/corpus/regress/$name"
            echo "fuzz: reproducer kept as tests/fuzz/corpus/regress/$name"
        fi
        found=$((found + 1))
    done
    if [ "$rc" -ne 0 ] || [ "$found" -gt "$before" ]; then
        grep -E -A30 'ERROR|runtime error|deadly|timeout after' "$out/run.log" | head -80
        echo "fuzz run: FAILED (exit $rc, $((found - before)) new reproducer(s); log: $out/run.log)"
        return 1
    fi
    echo "fuzz run: no failure"
}

case "$mode" in
    build) build ;;
    replay) build; replay ;;
    replay-built) [ -x "$bin" ] || { echo "fuzz: $bin is not built" >&2; exit 2; }; replay ;;
    run) shift; build; run "$@" ;;
    *) echo "usage: scripts/fuzz.sh build | replay | replay-built | run [SECONDS [JOBS]]" >&2; exit 2 ;;
esac
