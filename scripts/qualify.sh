#!/usr/bin/env bash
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
#         each count split between the engine itself (a quarter) and
#         stockfish (at its lowest UCI_Elo), glaurung, toga2, ethereal and
#         gnuchess.  The emulated clocks are scaled by how much slower the
#         benchmark runs there (about 1.5, 4 and 10 times on this machine;
#         wine also adds the latency of its pipes).
#   fuzz  the command-stream fuzzer (tests/fuzz/fuzz_commands.cpp) for
#         10,000,000 streams over QUALIFY_FUZZ_JOBS processes, then the line
#         coverage of src/ by the corpus it leaves.
#
# The reports go to dist/qualify/soak.txt and dist/qualify/fuzz.txt and into
# dist/RELEASE-NOTES.md.  The exit status is non-zero when the engine made an
# illegal move, lost on time, crashed or stalled, or the fuzzer found a fault.
#
# Settings (environment):
#   QUALIFY_PARTS      "soak fuzz" (default) or one of them
#   QUALIFY_BUILDS     the builds to soak (default: release win64 win32 arm64 arm)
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
cd "$(dirname "$0")/.."
. scripts/targets.sh

cores=$(nproc 2>/dev/null || echo 2)
parts=${QUALIFY_PARTS:-soak fuzz}
builds=${QUALIFY_BUILDS:-release win64 win32 arm64 arm}
scale=${QUALIFY_SCALE:-100}
parallel=${QUALIFY_PARALLEL:-$((cores + 1))}
fuzz_runs=${QUALIFY_FUZZ_RUNS:-10000000}
fuzz_jobs=${QUALIFY_FUZZ_JOBS:-$cores}
fuzz_seconds=${QUALIFY_FUZZ_SECONDS:-0}
work=build/qualify
reports=dist/qualify
mkdir -p "$work"

# --- the archives of this commit.
commit=$(git rev-parse HEAD 2>/dev/null || echo unknown)
if [ ! -f dist/BENCH ] || ! grep -q "commit $commit," dist/BENCH; then
    echo "== qualify: no archives of commit $commit in dist/: making them"
    scripts/dist.sh
fi
version=$(sed -n '1s/^# Pellark \([0-9.]*\),.*/\1/p' dist/BENCH)
mkdir -p "$reports"

# unpack TARGET: the program of TARGET's archive, checked against dist/BENCH;
# prints its path.
unpack() {
    local t=$1 archive member sum
    read -r archive member sum _ < <(grep -v '^#' dist/BENCH | grep " pellark-$version-$(target_platform "$t")/")
    rm -rf "${work:?}/bin/$t"
    mkdir -p "$work/bin/$t"
    case "$archive" in
        *.zip) python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extract(sys.argv[2], sys.argv[3])' \
            "dist/$archive" "$member" "$work/bin/$t" ;;
        *) tar -xzf "dist/$archive" -C "$work/bin/$t" "$member" ;;
    esac
    chmod +x "$work/bin/$t/$member"
    if [ "$(sha256sum "$work/bin/$t/$member" | cut -d' ' -f1)" != "$sum" ]; then
        echo "qualify: $member of $archive is not the program dist/BENCH names" >&2
        return 1
    fi
    echo "$work/bin/$t/$member"
}


# The games of a build: "TIME-CONTROL GAMES" pairs, and the runner.
plan_of() {
    case "$1" in
        release) echo "1+0.01 1000 10+0.1 1000" ;;
        win32|win64) echo "2+0.02 100" ;;
        arm64) echo "4+0.04 100" ;;
        arm) echo "10+0.1 100" ;;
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

opponents="stockfish glaurung toga2 ethereal gnuchess"

soak() {
    local status=0 t
    npm ci --prefix tests/selfplay --no-audit --no-fund --loglevel=error >/dev/null || return 1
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
    local warmed=no
    for t in $builds; do
        local program cmd
        program=$(unpack "$t") || return 1
        case "$t" in
            arm) cmd="qemu-arm $program" ;;
            arm64) cmd="qemu-aarch64 $program" ;;
            win32|win64)
                local relay
                relay=$(relay_of "$t") || return 1
                cmd="wine $relay $program"
                [ $warmed = yes ] || { wine_warm_up; warmed=yes; }
                ;;
            *) cmd=$program ;;
        esac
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
        node tests/qualify/soak.js --build "$(target_platform "$t")" --parallel "$parallel" --answer-s "$answer" \
            --json "$work/soak-$t.json" --pgn "$work/soak-$t.pgn" --engine "${words[@]}" "${matches[@]}" \
            | tee "$work/soak-$t.log" || status=1
    done
    write_soak_report || return 1
    return $status
}

write_soak_report() {
    python3 - "$reports/soak.txt" "$scale" "$parallel" "$cores" "$work"/soak-*.json <<'EOF'
import json, sys
out, scale, parallel, cores, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5:]
order = ["linux-x86-64", "windows-x86-64", "windows-x86", "linux-arm64", "linux-armhf"]
reports = sorted((json.load(open(f)) for f in files), key=lambda r: order.index(r["build"]) if r["build"] in order else 9)
lines = [f"Soak through the protocol, real clocks, no grace: {parallel} games at a time on {cores} cores"
         + (" (more games than cores)" if parallel > cores else " (fewer games than cores: the clock was not tested under full load)")
         + ("" if scale >= 100 else f"; reduced run: {scale}% of the release counts"),
         "Counters are the engine's; an opponent's failure ends its game and is listed apart.", ""]
head = f"{'build':<15} {'tc':>7} {'games':>6} {'moves':>7} {'illegal':>7} {'time':>5} {'crash':>5} {'stall':>5} {'overrun ms':>10} {'low clock ms':>12}  opponents' faults"
lines.append(head)
for r in reports:
    tcs = {}
    for m in r["matches"]:
        tcs.setdefault(f"{m['baseMs']/1000:g}+{m['incMs']/1000:g}", []).append(m)
    for tc, ms in tcs.items():
        g = lambda k: sum(m[k] for m in ms)
        over = max((m["maxOverrunMs"] for m in ms if m["maxOverrunMs"] is not None), default=None)
        low = min((m["lowestClockMs"] for m in ms if m["lowestClockMs"] is not None), default=None)
        lines.append(f"{r['build']:<15} {tc:>7} {g('games'):>6} {g('moves'):>7} {g('illegal'):>7} {g('timeLosses'):>5}"
                     f" {g('crashes'):>5} {g('stalls'):>5} {over if over is not None else '-':>10} {low if low is not None else '-':>12}  {g('opponentFaults')}")
lines.append("")
lines.append("overrun: the largest time from \"go\" to \"bestmove\" beyond the budget the engine derives from its clock,")
lines.append("min(inc + time/40, time - 25) ms; low clock: the least time left on the engine's clock when a move arrived.")
for r in reports:
    t = r["total"]
    lines.append(f"{r['build']}: {r['seconds']} s; largest overrun at {t['overrunAt']}; lowest clock at {t['lowestClockAt']}")
    for m in r["matches"]:
        if m["opponent"] != "self":
            lines.append(f"  vs {m['opponent']} at {m['baseMs']/1000:g}+{m['incMs']/1000:g}: +{m['won']} ={m['drawn']} -{m['lost']}")
    for f in r["faults"]:
        lines.append(f"  {'FAULT' if f['ours'] else 'opponent'} game {f['game']} vs {f['opponent']}: {f['kind']}: {f['message']}")
open(out, "w").write("\n".join(lines) + "\n")
print("\n".join(lines))
EOF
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
    local per_job=$(( (fuzz_runs + fuzz_jobs - 1) / fuzz_jobs )) limit=()
    [ "$fuzz_seconds" -gt 0 ] && limit=(-max_total_time="$fuzz_seconds")
    echo "== qualify fuzz: $fuzz_runs streams over $fuzz_jobs processes${limit:+, at most $fuzz_seconds s}"
    export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:detect_stack_use_after_return=1:strict_string_checks=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    local started ended status=0
    started=$(date +%s)
    local k pids=()
    # The processes share one corpus; each rereads it once a minute, not every
    # second: with a dozen of them adding to it, rereading took a fifth of
    # their time.
    for k in $(seq 1 "$fuzz_jobs"); do
        "$out/campaign/fuzz_commands" -runs="$per_job" "${limit[@]}" -seed="$k" -max_len=8192 -timeout=10 -reload=60 \
            -rss_limit_mb=4096 -dict=tests/fuzz/commands.dict -artifact_prefix="$out/artifacts/" \
            -print_final_stats=1 "$out/corpus" tests/fuzz/corpus/seed tests/fuzz/corpus/regress \
            >"$out/logs/job-$k.log" 2>&1 &
        pids+=($!)
    done
    # A process stopped by an interrupt (SIGINT) is no fault: it says so and
    # ends with its final statistics like the others.
    local failed=0 interrupted=0 i
    for i in "${!pids[@]}"; do
        wait "${pids[$i]}" && continue
        if grep -q 'libFuzzer: run interrupted' "$out/logs/job-$((i + 1)).log"; then
            interrupted=$((interrupted + 1))
        else
            failed=$((failed + 1))
        fi
    done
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
    if [ "$interrupted" -gt 0 ]; then
        echo "qualify fuzz: $interrupted process(es) interrupted: the campaign is incomplete" >&2
        status=1
    fi

    echo "== qualify fuzz: line coverage of src/ by the campaign's corpus"
    fuzz_build "$out/coverage" coverage || return 1
    rm -f "$out"/coverage/*.profraw
    LLVM_PROFILE_FILE="$out/coverage/run-%p.profraw" "$out/coverage/fuzz_commands" -runs=0 -max_len=8192 -timeout=10 \
        "$out/corpus" tests/fuzz/corpus/seed tests/fuzz/corpus/regress >"$out/logs/coverage.log" 2>&1 || true
    local profdata=$out/coverage/merged.profdata
    llvm-profdata merge -sparse "$out"/coverage/*.profraw -o "$profdata" || return 1
    llvm-cov report "$out/coverage/fuzz_commands" -instr-profile="$profdata" src/*.cpp src/*.h >"$out/coverage.txt" || return 1
    local total_line
    total_line=$(grep '^TOTAL' "$out/coverage.txt")

    local seconds=$((ended - started)) rate
    rate=$(( executed / (seconds > 0 ? seconds : 1) ))
    python3 - "$reports/fuzz.txt" "$fuzz_runs" "$executed" "$seconds" "$fuzz_jobs" "$cores" "$found" "$failed" \
        "$interrupted" "$total_line" "$(find "$out/corpus" -type f | wc -l)" "$out/coverage.txt" <<'EOF'
import sys
out, wanted, done, secs, jobs, cores, found, failed, interrupted, total, corpus, covfile = sys.argv[1:]
wanted, done, secs, jobs, cores, found, failed, interrupted = map(
    int, (wanted, done, secs, jobs, cores, found, failed, interrupted))
rate = done / max(secs, 1)
# llvm-cov's TOTAL row: regions, missed, cover, functions, missed, executed, lines, missed, cover, ...
cols = total.split()
lines_total, lines_missed, lines_cover = cols[7], cols[8], cols[9]
hours_full = wanted / rate / 3600 if rate else float("inf")
hours_all = wanted / (rate / jobs * cores) / 3600 if rate else float("inf")
text = [
    f"Fuzz campaign: {done:,} command streams of the {wanted:,} asked for, in {secs} s over {jobs} processes"
    + ("" if done >= wanted else f" (interrupted: {interrupted} process(es))" if interrupted
       else " (stopped at its time limit)"),
    f"speed: {rate:,.0f} streams/s ({rate / jobs:,.0f} per process); {wanted:,} streams take {hours_full:.1f} h at this speed,"
    f" {hours_all:.1f} h on all {cores} cores",
    f"faults: {found} reproducer(s), {failed} process(es) ended by a fault"
    + (" (kept in tests/fuzz/corpus/regress)" if found else ""),
    f"line coverage of src/ by the final corpus ({corpus} inputs): {lines_cover} ({int(lines_total) - int(lines_missed)} of {lines_total} lines)",
    "",
    "per file (llvm-cov report):",
]
text += [l for l in open(covfile).read().splitlines() if l.strip()]
open(out, "w").write("\n".join(text) + "\n")
print("\n".join(text[:5]))
EOF
    [ -f "$reports/fuzz.txt" ] || return 1
    return $status
}

status=0
for p in $parts; do
    case "$p" in
        soak) soak || status=1 ;;
        fuzz) fuzz || status=1 ;;
        *) echo "qualify: unknown part $p (soak, fuzz)" >&2; exit 2 ;;
    esac
done
scripts/dist.sh notes
echo "qualify: reports in $reports/ and dist/RELEASE-NOTES.md"
[ $status -eq 0 ] && echo "qualify: PASSED" || echo "qualify: FAILED"
exit $status
