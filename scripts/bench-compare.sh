#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Speed of the work tree against a reference commit, run side by side.
#
#   scripts/bench-compare.sh [options] REF
#   make bench-compare REF=<commit> [ROUNDS=N] [TARGET=name] [WHAT=bench|perft] [INSTR=0]
#
# REF is any commit (the work tree is compared with it, uncommitted changes
# included), or `stockfish` to time Debian's stockfish `go perft 6` against our
# `perft 6` (WHAT=perft implied).
#
# Options:
#   --rounds N        paired runs (default 5); the two programs alternate, and
#                     which one starts a round alternates too
#   --target NAME     release (default), checked, arm, win32 or win64
#                     (scripts/targets.sh); both sides build the same target
#   --what bench|perft
#                     bench: the program's own `time = ` of `bench`;
#                     perft: wall time of the whole process for
#                     `position startpos`, `perft 6`, `quit`
#   --no-instr        skip the instruction counts (valgrind's callgrind on the
#                     whole run, native targets only; a few minutes each)
#   --same-core       run the two programs of a round at the same time, both
#                     pinned to one processor, and compare the processor time
#                     each used (bench: its own time; perft: user + system).
#                     On a machine shared with other loads the two then meet
#                     the same disturbances; run one after the other, the
#                     same program's times can differ by half.
#
# The reference is exported with `git archive` into build/compare/<sha> and
# built there with its own scripts; the work tree is built in place.  Prints
# each round's times, then the median of the paired ratios (work / reference)
# with their range, and the ratio of executed instructions.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/targets.sh

rounds=5 target=release what=bench instr=yes ref= same_core=no
while [ $# -gt 0 ]; do
    case "$1" in
        --same-core) same_core=yes; shift ;;
        --rounds) rounds=$2; shift 2 ;;
        --target) target=$2; shift 2 ;;
        --what) what=$2; shift 2 ;;
        --no-instr) instr=no; shift ;;
        -*) echo "bench-compare: unknown option $1" >&2; exit 2 ;;
        *) ref=$1; shift ;;
    esac
done
[ -n "$ref" ] || { echo "usage: $0 [--rounds N] [--target NAME] [--what bench|perft] [--no-instr] REF" >&2; exit 2; }
case "$what" in bench|perft) ;; *) echo "bench-compare: --what is bench or perft" >&2; exit 2 ;; esac
target_binary "$target" >/dev/null || exit 2
[ -z "$(run_missing "$target")" ] || { echo "bench-compare: cannot run $target: $(run_missing "$target")" >&2; exit 1; }
case "$target" in release|checked) ;; *) instr=no ;; esac
command -v valgrind >/dev/null 2>&1 || instr=no

root=$(pwd)
scripts/build.sh "$target" >/dev/null
read -r -a work_cmd <<<"$(target_command "$target")"

if [ "$ref" = stockfish ]; then
    sf=$(command -v stockfish || true)
    [ -n "$sf" ] || [ ! -x /usr/games/stockfish ] || sf=/usr/games/stockfish
    [ -n "$sf" ] || { echo "bench-compare: stockfish not installed (apt-get install stockfish)" >&2; exit 1; }
    what=perft
    ref_dir=$root ref_name=stockfish ref_cmd=("$sf") ref_perft="go perft 6"
else
    sha=$(git rev-parse --short=12 "$ref^{commit}")
    ref_dir=build/compare/$sha ref_name=$sha ref_perft="perft 6"
    if [ ! -f "$ref_dir/.exported" ]; then
        rm -rf "$ref_dir"
        mkdir -p "$ref_dir"
        git archive "$sha" | tar -x -C "$ref_dir"
        touch "$ref_dir/.exported"
    fi
    if [ ! -x "$ref_dir/$(target_binary "$target")" ]; then
        echo "bench-compare: building $sha ($target) in $ref_dir"
        (cd "$ref_dir" && scripts/build.sh "$target" >/dev/null)
    fi
    ref_dir=$root/$ref_dir
    read -r -a ref_cmd <<<"$(target_command "$target")"
fi

BENCH_COMPARE_TARGET=$target BENCH_COMPARE_SAME_CORE=$same_core exec python3 - "$what" "$rounds" "$instr" "$root" "$ref_name" "$ref_dir" "$ref_perft" "${#ref_cmd[@]}" "${ref_cmd[@]}" \
    "${work_cmd[@]}" <<'EOF'
import re, statistics, subprocess, sys, threading, time, os, concurrent.futures

what, rounds, instr, root, ref_name, ref_dir, ref_perft = sys.argv[1:8]
rounds = int(rounds)
n = int(sys.argv[8])
ref_cmd = sys.argv[9:9 + n]
work_cmd = sys.argv[9 + n:]
driver = os.path.join(root, "tests/e2e/driver.py")

same_core = os.environ["BENCH_COMPARE_SAME_CORE"] == "yes"
# The processor both programs share in --same-core mode: the last one allowed.
shared_cpu = max(os.sched_getaffinity(0))

def launch(full, cwd, stdin):
    """Runs a command to its end; returns (returncode, stdout, stderr, wall
    seconds, processor seconds of the command and its children)."""
    pin = (lambda: os.sched_setaffinity(0, {shared_cpu})) if same_core else None
    t0 = time.perf_counter()
    p = subprocess.Popen(full, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         preexec_fn=pin)
    out, err = [], []
    readers = [threading.Thread(target=lambda f=f, acc=acc: acc.append(f.read())) for f, acc in ((p.stdout, out), (p.stderr, err))]
    for t in readers:
        t.start()
    if stdin:
        p.stdin.write(stdin)
    p.stdin.close()
    for t in readers:
        t.join()
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    return p.returncode, out[0], err[0], time.perf_counter() - t0, usage.ru_utime + usage.ru_stime

def run(side, wrap=()):
    cmd, cwd = (ref_cmd, ref_dir) if side == "ref" else (work_cmd, root)
    perft_line = ref_perft if side == "ref" else "perft 6"
    if what == "bench":
        full = ["python3", driver, "--hold-until", "nodes = ", "--"] + list(wrap) + cmd + ["bench"]
        stdin = None
    else:
        full = list(wrap) + cmd
        stdin = ("position startpos\n%s\nquit\n" % perft_line).encode()
    code, stdout, stderr, wall, cpu = launch(full, cwd, stdin)
    if same_core:
        wall = cpu
    p = subprocess.CompletedProcess(full, code, stdout, stderr)
    out = p.stdout.decode(errors="replace")
    if p.returncode != 0:
        sys.exit("bench-compare: %s failed (%d):\n%s%s" % (side, p.returncode, out[-2000:], p.stderr.decode()[-2000:]))
    if what == "bench":
        m = re.search(r"^nodes = (\d+)\s+time = ([0-9.]+)", out, re.M)
        if not m:
            sys.exit("bench-compare: no bench total from %s" % side)
        return float(m.group(2)), m.group(1), p.stderr.decode()
    m = re.search(r"^(?:perft\(\d+\) = |Nodes searched: )(\d+)", out, re.M)
    if not m:
        sys.exit("bench-compare: no perft total from %s" % side)
    return wall, m.group(1), p.stderr.decode()

unit = "bench own time" if what == "bench" else "perft 6 " + ("processor time" if same_core else "wall time")
pairing = "at once on processor %d" % shared_cpu if same_core else "alternating"
print("bench-compare: %s, %s vs %s, %d rounds, %s" % (unit, "work tree", ref_name, rounds, pairing))
ratios, totals = [], {}
for r in range(rounds):
    order = ["ref", "work"] if r % 2 == 0 else ["work", "ref"]
    t = {}
    if same_core:
        with concurrent.futures.ThreadPoolExecutor(2) as ex:
            futures = {side: ex.submit(run, side) for side in order}
        results = {side: f.result() for side, f in futures.items()}
    else:
        results = {}
        for side in order:
            results[side] = run(side)
    for side in order:
        t[side], total, _ = results[side]
        totals.setdefault(side, total)
    ratios.append(t["work"] / t["ref"])
    print("  round %d: %s %.3f s, work tree %.3f s, ratio %.3f" % (r + 1, ref_name, t["ref"], t["work"], ratios[-1]))
if totals["ref"] != totals["work"] and ref_name != "stockfish":
    print("bench-compare: WARNING: node counts differ: %s %s, work tree %s" % (ref_name, totals["ref"], totals["work"]))
print("time ratio (work / %s): median %.3f, range %.3f-%.3f, %d rounds"
      % (ref_name, statistics.median(ratios), min(ratios), max(ratios), rounds))

if instr == "yes":
    wrap = ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"]
    def count(side):
        err = run(side, wrap)[2]
        m = re.findall(r"Collected : (\d+)", err)
        return int(m[-1]) if m else None
    # The reference's count is kept beside its build: the same program gives
    # the same count, the search being fixed to the node.
    cache = os.path.join(ref_dir, "build", "instructions-%s-%s" % (os.environ["BENCH_COMPARE_TARGET"], what))
    ref_i = int(open(cache).read()) if ref_name != "stockfish" and os.path.exists(cache) else None
    with concurrent.futures.ThreadPoolExecutor(2) as ex:
        work_f = ex.submit(count, "work")
        if ref_i is None:
            ref_i = count("ref")
            if ref_i and ref_name != "stockfish":
                open(cache, "w").write("%d\n" % ref_i)
        work_i = work_f.result()
    if ref_i and work_i:
        print("instructions: %s %d, work tree %d, ratio %.3f" % (ref_name, ref_i, work_i, work_i / ref_i))
EOF
