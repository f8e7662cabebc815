#!/usr/bin/env bash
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
#
# The reference is exported with `git archive` into build/compare/<sha> and
# built there with its own scripts; the work tree is built in place.  Prints
# each round's times, then the median of the paired ratios (work / reference)
# with their range, and the ratio of executed instructions.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/targets.sh

rounds=5 target=release what=bench instr=yes ref=
while [ $# -gt 0 ]; do
    case "$1" in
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

BENCH_COMPARE_TARGET=$target exec python3 - "$what" "$rounds" "$instr" "$root" "$ref_name" "$ref_dir" "$ref_perft" "${#ref_cmd[@]}" "${ref_cmd[@]}" \
    "${work_cmd[@]}" <<'EOF'
import re, statistics, subprocess, sys, time, os, concurrent.futures

what, rounds, instr, root, ref_name, ref_dir, ref_perft = sys.argv[1:8]
rounds = int(rounds)
n = int(sys.argv[8])
ref_cmd = sys.argv[9:9 + n]
work_cmd = sys.argv[9 + n:]
driver = os.path.join(root, "tests/e2e/driver.py")

def run(side, wrap=()):
    cmd, cwd = (ref_cmd, ref_dir) if side == "ref" else (work_cmd, root)
    perft_line = ref_perft if side == "ref" else "perft 6"
    if what == "bench":
        full = ["python3", driver, "--hold-until", "nodes = ", "--"] + list(wrap) + cmd + ["bench"]
        stdin = None
    else:
        full = list(wrap) + cmd
        stdin = ("position startpos\n%s\nquit\n" % perft_line).encode()
    t0 = time.perf_counter()
    p = subprocess.run(full, cwd=cwd, input=stdin, capture_output=True)
    wall = time.perf_counter() - t0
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

unit = "bench own time" if what == "bench" else "perft 6 wall time"
print("bench-compare: %s, %s vs %s, %d rounds" % (unit, "work tree", ref_name, rounds))
ratios, totals = [], {}
for r in range(rounds):
    order = ["ref", "work"] if r % 2 == 0 else ["work", "ref"]
    t = {}
    for side in order:
        t[side], total, _ = run(side)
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
