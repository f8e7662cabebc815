#!/usr/bin/env python3
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""The node rate of the parallel search against its share: for each thread
count, "go movetime MS" from a few positions at Hash 64, RUNS times, and the
rate as the last complete iteration's nodes over its time.  Prints each
count's median rate and that rate over count x the one-thread rate, which is
1.00 when every helper searches as fast as the main thread alone.

Usage:
    thread_rate.py [--threads 1,4,8] [--ms 3000] [--runs 3] -- COMMAND [ARGS...]

Give it the cores it asks for (the largest count) and nothing else: a helper
that waits for a core, or a match beside it, lowers the figures.  A build
whose helpers fall below 0.95 has them share something at every node that
they should not (docs/speed.md, "The helpers' node rate").
"""

import argparse
import statistics
import subprocess
import sys

POSITIONS = [
    "startpos",
    "fen r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8",
    "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "fen 8/5pk1/6p1/3Pp2p/4P2P/5PK1/8/8 w - - 0 40",
]


def last_iteration(lines):
    """(nodes, milliseconds) of the last "info" line with a score."""
    found = None
    for line in lines:
        words = line.split()
        if words[:2] != ["info", "score"] or "nodes" not in words or "time" not in words:
            continue
        found = (int(words[words.index("nodes") + 1]), int(words[words.index("time") + 1]))
    return found


def rate(command, threads, position, ms):
    script = (f"setoption name Threads value {threads}\nsetoption name Hash value 64\n"
              f"isready\nposition {position}\ngo movetime {ms}\n")
    proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    proc.stdin.write(script)
    proc.stdin.flush()
    lines = []
    for line in proc.stdout:
        lines.append(line)
        if line.startswith("bestmove"):
            break
    proc.stdin.write("quit\n")
    proc.stdin.close()
    proc.wait(timeout=30)
    found = last_iteration(lines)
    if not found or found[1] <= 0:
        sys.exit(f"thread_rate: no timed iteration at Threads {threads} from {position}")
    return found[0] / found[1] / 1000.0  # millions of nodes a second


def main(argv):
    if "--" not in argv:
        print(__doc__, file=sys.stderr)
        return 2
    cut = argv.index("--")
    ap = argparse.ArgumentParser(prog="thread_rate.py")
    ap.add_argument("--threads", default="1,4,8")
    ap.add_argument("--ms", type=int, default=3000)
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args(argv[:cut])
    command = argv[cut + 1:]
    counts = sorted({int(t) for t in args.threads.split(",")} | {1})
    medians = {}
    for threads in counts:
        rates = []
        for _ in range(args.runs):
            # The positions' rates averaged, each position weighing alike
            # however fast it is searched.
            rates.append(statistics.mean(rate(command, threads, p, args.ms) for p in POSITIONS))
        medians[threads] = statistics.median(rates)
        share = medians[threads] / (threads * medians[1])
        print(f"Threads {threads:3}: {medians[threads]:7.2f} Mnps "
              f"(runs {min(rates):.2f}-{max(rates):.2f}), {share:.2f} of {threads} x one thread",
              flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
