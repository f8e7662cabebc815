#!/usr/bin/env python3
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""Speed of the work tree against a reference commit, run side by side.

    scripts/bench_compare.py [options] REF
    make bench-compare REF=<commit> [ROUNDS=N] [TARGET=name] [WHAT=bench|perft] [INSTR=0] [SAME_CORE=1]

REF is any commit (the work tree is compared with it, uncommitted changes
included), or `stockfish` to time Debian's stockfish `go perft 6` against our
`perft 6` (--what perft implied).

The reference is exported with `git archive` into build/compare/<sha> and
built there with its own scripts; the work tree is built in place.  Prints
each round's times, then the median of the paired ratios (work / reference)
with their range, and the ratio of executed instructions (valgrind's callgrind
on the whole run, native targets only; the reference's count is kept beside
its build, the search being fixed to the node).

With --same-core the two programs of a round run at the same time, both pinned
to one processor, and the processor time each used is compared: on a machine
shared with other loads they then meet the same disturbances, where the same
program's times run one after the other can differ by half."""
import argparse
import concurrent.futures
import os
import re
import shutil
import statistics
import subprocess
import sys
import threading
import time

from export_commit import ExportError, export_commit
import targets

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DRIVER = os.path.join(ROOT, "tests/e2e/driver.py")


def parse_args(argv):
    ap = argparse.ArgumentParser(prog="bench-compare", description=__doc__.split("\n\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter,
                                 epilog="\n\n".join(__doc__.split("\n\n")[1:]))
    ap.add_argument("ref", metavar="REF", help="a commit, or `stockfish`")
    ap.add_argument("--rounds", type=int, default=5,
                    help="paired runs (default 5); the two programs alternate, and which one starts a round"
                         " alternates too")
    ap.add_argument("--target", default="release",
                    help="release (default), checked, arm, armv6, arm64, win32 or win64 (scripts/targets.sh);"
                         " both sides build the same target")
    ap.add_argument("--what", choices=["bench", "perft"], default="bench",
                    help="bench: the program's own `time = ` of `bench`; perft: wall time of the whole process"
                         " for `position startpos`, `perft 6`, `quit`")
    ap.add_argument("--no-instr", dest="instr", action="store_false",
                    help="skip the instruction counts (a few minutes each)")
    ap.add_argument("--same-core", action="store_true",
                    help="run the two programs of a round at once, pinned to one processor, and compare"
                         " the processor time each used (bench: its own time; perft: user + system)")
    return ap.parse_args(argv)


class Side:
    """One of the two programs: its command, where it runs, its perft line."""

    def __init__(self, label, name, cmd, cwd, perft_line):
        self.label = label  # "ref" or "work", for the diagnostics
        self.name, self.cmd, self.cwd, self.perft_line = name, cmd, cwd, perft_line


def build(target, tree):
    """Builds a target in a tree with the tree's own scripts; a failed build ends the comparison."""
    code = subprocess.run(["scripts/build.sh", target], cwd=tree, stdout=subprocess.DEVNULL).returncode
    if code != 0:
        sys.exit(code)


def prepare(args):
    """Builds both programs; returns (reference Side, work Side)."""
    if targets.fact(args.target, "program") is None:
        sys.exit(2)
    missing = targets.run_missing(targets.load()[args.target])
    if missing:
        sys.exit(f"bench-compare: cannot run {args.target}: {missing}")
    if args.target not in ("release", "checked") or shutil.which("valgrind") is None:
        args.instr = False
    build(args.target, ROOT)
    command = targets.fact(args.target, "command").split()
    work = Side("work", "work tree", command, ROOT, "perft 6")

    if args.ref == "stockfish":
        sf = shutil.which("stockfish")
        if sf is None and os.access("/usr/games/stockfish", os.X_OK):
            sf = "/usr/games/stockfish"
        if sf is None:
            sys.exit("bench-compare: stockfish not installed (apt-get install stockfish)")
        args.what = "perft"
        return Side("ref", "stockfish", [sf], ROOT, "go perft 6"), work

    try:
        sha, ref_dir = export_commit(args.ref)
    except ExportError as e:
        sys.exit(f"bench-compare: {e}")
    ref_dir = os.path.join(ROOT, ref_dir)
    if not os.access(os.path.join(ref_dir, targets.fact(args.target, "program")), os.X_OK):
        print(f"bench-compare: building {sha} ({args.target}) in {os.path.relpath(ref_dir, ROOT)}", flush=True)
        build(args.target, ref_dir)
    return Side("ref", sha, command, ref_dir, "perft 6"), work


def launch(full, cwd, stdin, pin_cpu):
    """Runs a command to its end; returns (returncode, stdout, stderr, wall
    seconds, processor seconds of the command and its children)."""
    pin = (lambda: os.sched_setaffinity(0, {pin_cpu})) if pin_cpu is not None else None
    t0 = time.perf_counter()
    p = subprocess.Popen(full, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         preexec_fn=pin)
    out, err = [], []
    readers = [threading.Thread(target=lambda f=f, acc=acc: acc.append(f.read()))
               for f, acc in ((p.stdout, out), (p.stderr, err))]
    for t in readers:
        t.start()
    if stdin:
        p.stdin.write(stdin)
    p.stdin.close()
    for t in readers:
        t.join()
    _, status, usage = os.wait4(p.pid, 0)
    return os.waitstatus_to_exitcode(status), out[0], err[0], time.perf_counter() - t0, usage.ru_utime + usage.ru_stime


def run(side, what, pin_cpu, wrap=()):
    """One run of a side; returns (seconds, its total, its stderr)."""
    if what == "bench":
        full = ["python3", DRIVER, "--hold-until", "nodes = ", "--"] + list(wrap) + side.cmd + ["bench"]
        stdin = None
    else:
        full = list(wrap) + side.cmd
        stdin = ("position startpos\n%s\nquit\n" % side.perft_line).encode()
    code, stdout, stderr, wall, cpu = launch(full, side.cwd, stdin, pin_cpu)
    if pin_cpu is not None:
        wall = cpu
    out = stdout.decode(errors="replace")
    label = side.label
    if code != 0:
        sys.exit("bench-compare: %s failed (%d):\n%s%s" % (label, code, out[-2000:], stderr.decode()[-2000:]))
    if what == "bench":
        m = re.search(r"^nodes = (\d+)\s+time = ([0-9.]+)", out, re.M)
        if not m:
            sys.exit("bench-compare: no bench total from %s" % label)
        return float(m.group(2)), m.group(1), stderr.decode()
    m = re.search(r"^(?:perft\(\d+\) = |Nodes searched: )(\d+)", out, re.M)
    if not m:
        sys.exit("bench-compare: no perft total from %s" % label)
    return wall, m.group(1), stderr.decode()


def time_rounds(ref, work, args, shared_cpu):
    pin_cpu = shared_cpu if args.same_core else None
    sides = {"ref": ref, "work": work}
    unit = "bench own time" if args.what == "bench" else "perft 6 " + ("processor time" if args.same_core
                                                                       else "wall time")
    pairing = "at once on processor %d" % shared_cpu if args.same_core else "alternating"
    print("bench-compare: %s, %s vs %s, %d rounds, %s" % (unit, "work tree", ref.name, args.rounds, pairing),
          flush=True)
    ratios, totals = [], {}
    for r in range(args.rounds):
        order = ["ref", "work"] if r % 2 == 0 else ["work", "ref"]
        if args.same_core:
            with concurrent.futures.ThreadPoolExecutor(2) as ex:
                futures = {s: ex.submit(run, sides[s], args.what, pin_cpu) for s in order}
            results = {s: f.result() for s, f in futures.items()}
        else:
            results = {s: run(sides[s], args.what, pin_cpu) for s in order}
        t = {}
        for s in order:
            t[s], total, _ = results[s]
            totals.setdefault(s, total)
        ratios.append(t["work"] / t["ref"])
        print("  round %d: %s %.3f s, work tree %.3f s, ratio %.3f" % (r + 1, ref.name, t["ref"], t["work"],
                                                                       ratios[-1]), flush=True)
    if totals["ref"] != totals["work"] and ref.name != "stockfish":
        print("bench-compare: WARNING: node counts differ: %s %s, work tree %s"
              % (ref.name, totals["ref"], totals["work"]))
    print("time ratio (work / %s): median %.3f, range %.3f-%.3f, %d rounds"
          % (ref.name, statistics.median(ratios), min(ratios), max(ratios), args.rounds), flush=True)


def count_instructions(ref, work, args):
    wrap = ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"]

    def count(side):
        err = run(side, args.what, None, wrap)[2]
        m = re.findall(r"Collected : (\d+)", err)
        return int(m[-1]) if m else None

    # The same program gives the same count, the search being fixed to the
    # node: the reference's is kept beside its build.
    cache = os.path.join(ref.cwd, "build", "instructions-%s-%s" % (args.target, args.what))
    ref_i = int(open(cache).read()) if ref.name != "stockfish" and os.path.exists(cache) else None
    with concurrent.futures.ThreadPoolExecutor(2) as ex:
        work_f = ex.submit(count, work)
        if ref_i is None:
            ref_i = count(ref)
            if ref_i and ref.name != "stockfish":
                with open(cache, "w") as f:
                    f.write("%d\n" % ref_i)
        work_i = work_f.result()
    if ref_i and work_i:
        print("instructions: %s %d, work tree %d, ratio %.3f" % (ref.name, ref_i, work_i, work_i / ref_i))


def main(argv):
    args = parse_args(argv)
    ref, work = prepare(args)
    # The processor both programs share in --same-core mode: the last one allowed.
    shared_cpu = max(os.sched_getaffinity(0))
    time_rounds(ref, work, args, shared_cpu)
    if args.instr:
        count_instructions(ref, work, args)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
