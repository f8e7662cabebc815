#!/usr/bin/env bash
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# Release qualification of the archives in dist/ (scripts/dist.sh makes them
# first when there are none for the current commit):
#
#   soak  the programs taken out of the archives (their SHA-256 checked
#         against dist/BENCH) play through the protocol, with real clocks and
#         no grace, against Debian's engines and themselves
#         (tests/qualify/soak.js), per build:
#           linux-x86-64     1000 games at 1+0.01 s and 1000 at 10+0.1 s
#           windows-x86-64   100 games under wine at 2+0.02 s
#           windows-x86      100 games under wine at 2+0.02 s
#           linux-arm64      100 games under qemu-aarch64 at 4+0.04 s
#           linux-armhf      100 games under qemu-arm at 10+0.1 s (checks on)
#           linux-armv6      100 games under qemu-arm -cpu arm1176 at 10+0.1 s
#                            (checks on)
#         and with several threads (half the games against itself), more
#         games at once than cores:
#           linux-x86-64-threads  400 games at 1+0.01 s, 2 to 8 threads
#           linux-armhf-threads   100 games under qemu-arm at 10+0.1 s, 2 to 4 threads
#         each count split between the engine itself (a quarter) and
#         stockfish (at its lowest UCI_Elo), glaurung, toga2, ethereal and
#         gnuchess.  The emulated clocks are scaled by how much slower the
#         benchmark runs there (about 1.5, 4 and 10 times on this machine;
#         the ARMv6 program runs it as fast as the ARMv7 one, 14.6 s against
#         15.1 s under qemu; wine also adds the latency of its pipes).
#   fuzz  the command-stream fuzzer (tests/fuzz/fuzz_commands.cpp) for
#         10,000,000 streams over QUALIFY_FUZZ_JOBS processes, then the line
#         coverage of src/ by the corpus it leaves; then the final corpus
#         (merged down to the inputs that keep its coverage features), the
#         seeds and the regressions, each as the stream the harness feeds,
#         through every shipped program as a black box (tests/qualify/blackbox.js:
#         survival and the answers), natively, under qemu and under wine.
#   calibrate  the strength levels against Stockfish at the same UCI_Elo
#         (tests/qualify/calibrate.sh), 200 games a level at 10+0.1 with the
#         linux-x86-64 program; a level outside 40 to 60 % fails.
#
# The reports go to dist/qualify/ (soak.txt, fuzz.txt, the games in
# soak-PLATFORM.pgn with the logs soak-PLATFORM.log, the streams that made a
# program fail in blackbox/PLATFORM/), into dist/SHA256SUMS
# (scripts/dist.sh sums) and into dist/RELEASE-NOTES.md.
#
# The verdict, the last line: "qualify: PASSED" (status 0) only when every
# release count above ran in full and nothing failed; "qualify: FAILED"
# (status 1) when the engine made an illegal move, lost on time, crashed or
# stalled, a program failed a black-box run, or the fuzzer found a fault; else
# "qualify: REDUCED: ..." (status 3) with what fell short (streams, games per
# build and time control, builds, parts, an interrupt), as also the first line
# of each report does.  An interrupt (Ctrl-C) ends the part under way, writes
# the reports of what ran and skips the rest.
#
# Settings (environment):
#   QUALIFY_PARTS      "soak fuzz calibrate" (default) or some of them
#   QUALIFY_BUILDS     the builds to soak and to run as black boxes
#                      (default: release win64 win32 arm64 arm armv6)
#   QUALIFY_SCALE      percentage of the game counts above (default 100)
#   QUALIFY_PARALLEL   games at a time (default: one more than the cores, so
#                      that the clocks are tested under load)
#   QUALIFY_FUZZ_RUNS  command streams (default 10000000)
#   QUALIFY_FUZZ_JOBS  fuzzing processes (default: the cores)
#   QUALIFY_FUZZ_SECONDS  stop the campaign after this many seconds even if
#                      the streams are not all run (default: no limit); the
#                      report then gives the speed and the time the full
#                      count would take
set -euo pipefail
case "${1:-}" in
    -h|--help) sed -n '3,/^set -euo/{/^set -euo/d; s/^# \{0,1\}//; p}' "$0"; exit 0 ;;
esac
cd "$(dirname "$0")/.."
. scripts/targets.sh
. scripts/source-stamp.sh

cores=$(nproc 2>/dev/null || echo 2)
release_parts="soak fuzz calibrate"
release_builds="release win64 win32 arm64 arm armv6"
release_fuzz_runs=10000000
parts=${QUALIFY_PARTS:-$release_parts}
builds=${QUALIFY_BUILDS:-$release_builds}
scale=${QUALIFY_SCALE:-100}
parallel=${QUALIFY_PARALLEL:-$((cores + 1))}
fuzz_runs=${QUALIFY_FUZZ_RUNS:-$release_fuzz_runs}
fuzz_jobs=${QUALIFY_FUZZ_JOBS:-$cores}
fuzz_seconds=${QUALIFY_FUZZ_SECONDS:-0}
work=build/qualify
reports=dist/qualify
for p in $parts; do
    case " $release_parts " in *" $p "*) ;; *) echo "qualify: unknown part $p ($release_parts)" >&2; exit 2 ;; esac
done
for t in $builds; do
    case " $release_builds " in *" $t "*) ;; *) echo "qualify: unknown build $t ($release_builds)" >&2; exit 2 ;; esac
done
mkdir -p "$work"
rm -f "$work"/shortfalls-*

# An interrupt ends the part under way (the fuzzing processes, which run in
# the background and so do not see the terminal's interrupt, are sent one)
# and skips the rest; the verdict is then REDUCED at best.
interrupted=
fuzz_pids=()
on_interrupt() {
    interrupted=yes
    echo "qualify: interrupted: ending the part under way" >&2
    if [ ${#fuzz_pids[@]} -gt 0 ]; then kill -INT "${fuzz_pids[@]}" 2>/dev/null || true; fi
}
trap on_interrupt INT TERM

# --- the archives of this commit.
commit=$(source_commit)
if [ ! -f dist/BENCH ] || ! grep -q "commit $commit," dist/BENCH; then
    echo "== qualify: no archives of commit $commit in dist/: making them"
    scripts/dist.sh
fi
mkdir -p "$reports"

# unpack TARGET: the program of TARGET's archive, checked against dist/BENCH;
# prints its path.
unpack() {
    python3 scripts/release_program.py --platform "$(target_platform "$1")" --out "$work/bin/$1"
}


# The games of a build at the release counts: "TIME-CONTROL GAMES" pairs.
plan_of() {
    case "$1" in
        release) echo "1+0.01 1000 10+0.1 1000" ;;
        win32|win64) echo "2+0.02 100" ;;
        arm64) echo "4+0.04 100" ;;
        arm|armv6) echo "10+0.1 100" ;;
    esac
}

# The several-thread soak of a build: "TIME-CONTROL GAMES THREADS" (the
# engine searching with THREADS, LO-HI, a game's count by its number), with
# more games at once than cores, so that the threads are oversubscribed.
threads_plan_of() {
    case "$1" in
        release) echo "1+0.01 400 2-8" ;;
        arm) echo "10+0.1 100 2-4" ;;
    esac
}

# The relay that gives a Windows program a real pipe under wine.
relay_of() {
    local r
    for r in "build/dist/tree/build/$1/relay.exe" "build/$1/relay.exe"; do
        [ -f "$r" ] && { echo "$r"; return; }
    done
    echo "qualify: no relay for $1 (make $1 builds build/$1/relay.exe)" >&2
    return 1
}

# run_command TARGET PROGRAM: the command line that runs PROGRAM of TARGET.
run_command() {
    local relay
    case "$1" in
        arm) echo "qemu-arm $2" ;;
        armv6) echo "qemu-arm -cpu arm1176 $2" ;;
        arm64) echo "qemu-aarch64 $2" ;;
        win32|win64) relay=$(relay_of "$1") || return 1; echo "wine $relay $2" ;;
        *) echo "$2" ;;
    esac
}

# A pipe's reader that outlives an interrupt, so that the log keeps the last
# words of the program before it: the summary of what ran.
log_to() { (trap '' INT; tee "$1"); }

opponents="stockfish glaurung toga2 ethereal gnuchess"

# soak_run BUILD-NAME JSON-NAME ANSWER-S THREADS COMMAND... -- MATCH...: one
# soak.js run; false when it found a fault (an interrupt only marks it).
soak_run() {
    local name=$1 json=$2 answer=$3 threads=$4
    shift 4
    local words=()
    while [ "$1" != -- ]; do words+=("$1"); shift; done
    shift
    local rc=0 extra=()
    [ -z "$threads" ] || extra=(--threads "$threads")
    node tests/qualify/soak.js --build "$name" --parallel "$parallel" --answer-s "$answer" "${extra[@]}" \
        --json "$work/soak-$json.json" --pgn "$reports/soak-$name.pgn" --engine "${words[@]}" "$@" \
        | log_to "$reports/soak-$name.log" || rc=$?
    case $rc in
        0) ;;
        130) interrupted=yes ;;
        *) return 1 ;;
    esac
}

soak() {
    local status=0 t
    npm_ci_pinned tests/selfplay || return 1
    local missing=()
    for o in stockfish glaurung toga2 ethereal-chess gnuchess; do
        [ -x "/usr/games/$o" ] || missing+=("$o")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        if [ "$(id -u)" -eq 0 ]; then
            echo "qualify: installing ${missing[*]}"
            DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" >/dev/null
        else
            echo "qualify: missing ${missing[*]} (run as root to install)" >&2
            return 2
        fi
    fi
    rm -f "$work"/soak-*.json
    rm -f "$reports"/soak*
    mkdir -p "$reports"
    local warmed=no
    for t in $builds; do
        [ -z "$interrupted" ] || break
        local program cmd plat
        plat=$(target_platform "$t")
        program=$(unpack "$t") || return 1
        cmd=$(run_command "$t" "$program") || return 1
        case "$t" in win*) [ $warmed = yes ] || { wine_warm_up; warmed=yes; } ;; esac
        local matches=() tc games
        set -- $(plan_of "$t")
        while [ $# -gt 0 ]; do
            tc=$1 games=$(( ($2 * scale + 99) / 100 ))
            shift 2
            # A quarter against itself, the rest shared by the opponents.
            local own=$(( (games + 3) / 4 )) each
            each=$(( (games - own + 4) / 5 ))
            matches+=(--match "self:$own:$tc")
            for o in $opponents; do matches+=(--match "$o:$each:$tc"); done
        done
        local answer=20
        case "$t" in arm*|win*) answer=60 ;; esac
        echo "== qualify soak: $t ($cmd)"
        read -r -a words <<<"$cmd"
        soak_run "$plat" "$t" "$answer" "" "${words[@]}" -- "${matches[@]}" || status=1
        local plan
        plan=$(threads_plan_of "$t")
        [ -n "$plan" ] && [ -z "$interrupted" ] || continue
        set -- $plan
        games=$(( ($2 * scale + 99) / 100 ))
        local own=$(( (games + 1) / 2 )) each
        each=$(( (games - own + 4) / 5 ))
        matches=(--match "self:$own:$1")
        for o in $opponents; do matches+=(--match "$o:$each:$1"); done
        echo "== qualify soak: $t with $3 threads ($cmd)"
        soak_run "$plat-threads" "$t-threads" "$answer" "$3" "${words[@]}" -- "${matches[@]}" || status=1
    done
    write_soak_report || return 1
    return $status
}

write_soak_report() {
    local plan=() t
    for t in $release_builds; do
        set -- $(plan_of "$t")
        while [ $# -gt 0 ]; do plan+=(--plan "$(target_platform "$t"):$1:$2"); shift 2; done
        set -- $(threads_plan_of "$t")
        [ $# -eq 0 ] || plan+=(--plan "$(target_platform "$t")-threads:$1:$2")
    done
    local jsons=()
    for t in $builds; do
        [ -f "$work/soak-$t.json" ] && jsons+=("$work/soak-$t.json")
        [ -f "$work/soak-$t-threads.json" ] && jsons+=("$work/soak-$t-threads.json")
    done
    python3 tests/qualify/report.py soak --out "$reports/soak.txt" --shortfalls "$work/shortfalls-soak" \
        --parallel "$parallel" --cores "$cores" "${plan[@]}" "${jsons[@]}"
}

# --- fuzz: a campaign build of the harness, the campaign, the coverage.
fuzz_build() {  # fuzz_build OUT MODE: MODE campaign (sanitizers) or coverage
    local out=$1 mode=$2 f b
    mkdir -p "$out/obj"
    rm -f "$out"/obj/*.o
    local flags=(-std=c++20 -g -ffp-contract=off -Wall -Wextra -Werror -fno-omit-frame-pointer -Isrc)
    local link
    if [ "$mode" = campaign ]; then
        # As scripts/fuzz.sh builds it, but optimised, and the comparison
        # tracing (which lets the fuzzer match command words, numbers and FEN
        # fields) kept only on the modules that read the command stream: in
        # the search and the move generator it was half of the time spent.
        flags+=(-O2 -fno-sanitize-recover=all)
        link=(-fsanitize=fuzzer,address,undefined)
    else
        flags+=(-O1 -fprofile-instr-generate -fcoverage-mapping)
        link=(-fsanitize=fuzzer -fprofile-instr-generate)
    fi
    for f in src/*.cpp tests/fuzz/fuzz_commands.cpp; do
        b=$(basename "$f" .cpp)
        [ "$b" = main ] && continue
        local extra=()
        if [ "$mode" = campaign ]; then
            extra=(-fsanitize=fuzzer-no-link,address,undefined)
            case "$b" in
                uci|uci_option|move|fuzz_commands) ;;
                *) extra+=(-fno-sanitize-coverage=trace-cmp) ;;
            esac
        else
            extra=(-fsanitize=fuzzer-no-link)
        fi
        printf '%s\0' "$f" "$out/obj/$b.o" "${extra[*]}"
    done | FLAGS="${flags[*]}" xargs -0 -n 3 -P "${PELLARK_JOBS:-4}" bash -c \
        'read -r -a fl <<<"$FLAGS"; read -r -a ex <<<"$3"; clang++ "${fl[@]}" "${ex[@]}" -c "$1" -o "$2"' _
    clang++ "${flags[@]}" "${link[@]}" "$out"/obj/*.o -o "$out/fuzz_commands"
}

fuzz() {
    scripts/fuzz.sh build >/dev/null || return 1  # clang and its fuzzer runtime are there
    if ! command -v llvm-profdata >/dev/null 2>&1 || ! command -v llvm-cov >/dev/null 2>&1; then
        if [ "$(id -u)" -eq 0 ]; then
            echo "qualify: installing llvm (llvm-profdata, llvm-cov)"
            DEBIAN_FRONTEND=noninteractive apt-get install -y llvm >/dev/null || return 1
        else
            echo "qualify: llvm-profdata or llvm-cov missing (package llvm; run as root to install)" >&2
            return 2
        fi
    fi
    local out=$work/fuzz
    rm -rf "$out"
    mkdir -p "$out/corpus" "$out/artifacts" "$out/logs"
    echo "== qualify fuzz: building the campaign harness"
    fuzz_build "$out/campaign" campaign || return 1
    # What the campaign, the coverage run and the merge allow an input: the
    # same, so that each reads the corpus as the campaign wrote it.
    local input_limits=(-max_len=8192 -timeout=10)
    local per_job=$(( (fuzz_runs + fuzz_jobs - 1) / fuzz_jobs )) limit=()
    [ "$fuzz_seconds" -gt 0 ] && limit=(-max_total_time="$fuzz_seconds")
    echo "== qualify fuzz: $fuzz_runs streams over $fuzz_jobs processes${limit:+, at most $fuzz_seconds s}"
    export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:detect_stack_use_after_return=1:strict_string_checks=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    local started ended status=0
    rm -f "$reports/fuzz.txt" "$work/blackbox.json"
    rm -rf "$reports/blackbox"
    mkdir -p "$reports"
    started=$(date +%s)
    local k
    fuzz_pids=()
    # The processes share one corpus; each rereads it once a minute, not every
    # second: with a dozen of them adding to it, rereading took a fifth of
    # their time.
    for k in $(seq 1 "$fuzz_jobs"); do
        "$out/campaign/fuzz_commands" -runs="$per_job" "${limit[@]}" -seed="$k" "${input_limits[@]}" -reload=60 \
            -rss_limit_mb=4096 -dict=tests/fuzz/commands.dict -artifact_prefix="$out/artifacts/" \
            -print_final_stats=1 "$out/corpus" tests/fuzz/corpus/seed tests/fuzz/corpus/regress \
            >"$out/logs/job-$k.log" 2>&1 &
        fuzz_pids+=($!)
    done
    # A process stopped by an interrupt (SIGINT) is no fault: it says so and
    # ends with its final statistics like the others; the campaign is then
    # short of its streams.  An interrupt of the script itself ends "wait"
    # before the process: it is waited for again.
    local failed=0 stopped=0 i rc
    for i in "${!fuzz_pids[@]}"; do
        rc=0
        wait "${fuzz_pids[$i]}" || rc=$?
        while [ $rc -gt 128 ] && kill -0 "${fuzz_pids[$i]}" 2>/dev/null; do
            rc=0
            wait "${fuzz_pids[$i]}" || rc=$?
        done
        [ $rc -eq 0 ] && continue
        if grep -q 'libFuzzer: run interrupted' "$out/logs/job-$((i + 1)).log"; then
            stopped=$((stopped + 1))
        else
            failed=$((failed + 1))
        fi
    done
    fuzz_pids=()
    ended=$(date +%s)
    local executed
    executed=$(cat "$out"/logs/job-*.log | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{s += $1} END {print s + 0}')
    local found
    found=$(find "$out/artifacts" -type f | wc -l)
    for a in "$out"/artifacts/*; do
        [ -f "$a" ] || continue
        cp -n "$a" tests/fuzz/corpus/regress/ && echo "qualify fuzz: reproducer kept as tests/fuzz/corpus/regress/$(basename "$a")"
    done
    [ "$failed" -eq 0 ] && [ "$found" -eq 0 ] || status=1
    [ "$stopped" -eq 0 ] || echo "qualify fuzz: $stopped process(es) interrupted: the campaign is incomplete" >&2

    # The coverage and the black box are left out after an interrupt.
    local total_line=""
    if [ -z "$interrupted" ]; then
        echo "== qualify fuzz: line coverage of src/ by the campaign's corpus"
        fuzz_build "$out/coverage" coverage || return 1
        rm -f "$out"/coverage/*.profraw
        LLVM_PROFILE_FILE="$out/coverage/run-%p.profraw" "$out/coverage/fuzz_commands" -runs=0 "${input_limits[@]}" \
            "$out/corpus" tests/fuzz/corpus/seed tests/fuzz/corpus/regress >"$out/logs/coverage.log" 2>&1 || true
        local profdata=$out/coverage/merged.profdata
        llvm-profdata merge -sparse "$out"/coverage/*.profraw -o "$profdata" || return 1
        llvm-cov report "$out/coverage/fuzz_commands" -instr-profile="$profdata" src/*.cpp src/*.h >"$out/coverage.txt" || return 1
        total_line=$(grep '^TOTAL' "$out/coverage.txt")
    fi
    # The black box runs the corpus merged down to the inputs that keep every
    # coverage feature the campaign found (libFuzzer's -merge=1): a full
    # campaign leaves some 55,000 inputs, which took 261 s natively and would
    # take some 25 min under wine for each Windows program; merged, about one
    # in seventeen is left, and all six programs run them in under 4 min.
    local minimal=0
    if [ -z "$interrupted" ]; then
        echo "== qualify fuzz: the corpus merged to the inputs that keep its coverage features"
        rm -rf "$out/minimal"
        mkdir -p "$out/minimal"
        "$out/campaign/fuzz_commands" -merge=1 "${input_limits[@]}" -rss_limit_mb=4096 \
            "$out/minimal" "$out/corpus" >"$out/logs/merge.log" 2>&1 || { tail -5 "$out/logs/merge.log" >&2; return 1; }
        minimal=$(find "$out/minimal" -type f | wc -l)
        blackbox "$out" || status=1
    fi

    local seconds=$((ended - started)) release_programs=() t
    for t in $release_builds; do release_programs+=("$(target_platform "$t")"); done
    python3 tests/qualify/report.py fuzz --out "$reports/fuzz.txt" --shortfalls "$work/shortfalls-fuzz" \
        --release-runs "$release_fuzz_runs" --asked "$fuzz_runs" --executed "$executed" --seconds "$seconds" \
        --jobs "$fuzz_jobs" --cores "$cores" --found "$found" --failed "$failed" --interrupted "$stopped" \
        --corpus "$(find "$out/corpus" -type f | wc -l)" --minimal "$minimal" --coverage-total "$total_line" \
        --coverage "$([ -n "$total_line" ] && echo "$out/coverage.txt")" \
        --blackbox "$work/blackbox.json" --faults-dir "$reports/blackbox" --release-programs "${release_programs[@]}" || return 1
    return $status
}

# blackbox OUT: the campaign's merged corpus, the seeds and the regressions through
# the shipped programs of $builds (tests/qualify/blackbox.js), each input with
# a time limit: the harness takes up to 10 s of an input under the
# sanitizers, the release program far less; qemu and wine take several times
# as long.
blackbox() {
    local out=$1 programs=() t program cmd limit warmed=no
    for t in $builds; do
        program=$(unpack "$t") || return 1
        cmd=$(run_command "$t" "$program") || return 1
        limit=10
        case "$t" in
            arm*) limit=60 ;;
            win*) limit=60; [ $warmed = yes ] || { wine_warm_up; warmed=yes; } ;;
        esac
        programs+=(--program "$(target_platform "$t"):$limit:$cmd")
    done
    echo "== qualify fuzz: the corpus through the shipped programs (${builds// /, })"
    local rc=0
    node tests/qualify/blackbox.js --harness "$out/campaign/fuzz_commands" --streams "$out/streams" \
        --faults "$reports/blackbox" --json "$work/blackbox.json" --parallel "$cores" "${programs[@]}" \
        "$out/minimal" tests/fuzz/corpus/seed tests/fuzz/corpus/regress | log_to "$out/logs/blackbox.log" || rc=$?
    case $rc in
        0) return 0 ;;
        130) interrupted=yes; return 0 ;;
        *) return 1 ;;
    esac
}

# --- calibrate: the strength levels against Stockfish's own UCI_Elo, at the
# release count of 200 games a level (QUALIFY_SCALE applies), with the
# program of the linux-x86-64 archive; a level whose score lies outside 40 to
# 60 % fails.
calibrate() {
    local bin games
    bin=$(unpack release) || return 1
    games=$(( (200 * scale + 99) / 100 ))
    rm -f "$work/shortfalls-calibrate"
    : >"$work/shortfalls-calibrate"
    [ "$games" -ge 200 ] || echo "calibration: $games of 200 games a level" >>"$work/shortfalls-calibrate"
    echo "== qualify calibrate: $games games a level at 10+0.1"
    # As many games at once as cores: both sides search with one thread and
    # neither ponders, so each game keeps one core busy at a time.
    ENGINE="cmd:$bin" GAMES=$games PARALLEL=$cores tests/qualify/calibrate.sh \
        | log_to "$reports/calibrate.txt" || return 1
    # The table's rows: level, games, score in %, ...
    awk '$1 ~ /^[0-9]+$/ && ($3 + 0 < 40 || $3 + 0 > 60) { bad = 1 } END { exit bad }' "$reports/calibrate.txt"
}

status=0
for p in $parts; do
    [ -z "$interrupted" ] || break
    case "$p" in
        soak) soak || status=1 ;;
        fuzz) fuzz || status=1 ;;
        calibrate) calibrate || status=1 ;;
    esac
done

# The verdict: what fell short of the release counts, from the reports.
shortfalls=()
[ -z "$interrupted" ] || shortfalls+=(interrupted)
for p in $release_parts; do
    case " $parts " in
        *" $p "*)
            if [ -f "$work/shortfalls-$p" ]; then
                while IFS= read -r line; do
                    [ "$line" = interrupted ] || shortfalls+=("$line")
                done <"$work/shortfalls-$p"
            else
                shortfalls+=("part not run: $p")
            fi
            ;;
        *) shortfalls+=("part left out: $p") ;;
    esac
done
trap - INT TERM
scripts/dist.sh sums
scripts/dist.sh notes
echo "qualify: reports in $reports/ (in dist/SHA256SUMS) and dist/RELEASE-NOTES.md"
reduced=
if [ ${#shortfalls[@]} -gt 0 ]; then
    reduced=$(printf '%s, ' "${shortfalls[@]}")
    reduced=${reduced%, }
fi
if [ $status -ne 0 ]; then
    echo "qualify: FAILED${reduced:+ (and reduced: $reduced)}"
    exit 1
elif [ -n "$reduced" ]; then
    echo "qualify: REDUCED: $reduced"
    exit 3
fi
echo "qualify: PASSED"
