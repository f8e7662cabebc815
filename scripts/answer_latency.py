#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times the engine's answers on a short clock: "go wtime C btime C winc I
binc I" from a fixed middlegame, N times, each from "go" sent to "bestmove"
read, and prints the median, the 90th percentile, the largest and how many
answers came after the clock had run out.

Usage:
    answer_latency.py [--threads T] [--clock MS] [--inc MS] [--searches N] -- COMMAND [ARGS...]

Run it beside a load (a match playing more games than there are cores, say,
all under one `taskset`) to see what the helpers' start and stop cost when
threads wait for a core; on an idle machine every answer takes about the
budget.
"""

import argparse
import statistics
import subprocess
import sys
import time

POSITION = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6"


def main(argv):
    if "--" not in argv:
        print(__doc__, file=sys.stderr)
        return 2
    cut = argv.index("--")
    ap = argparse.ArgumentParser(prog="answer_latency.py")
    ap.add_argument("--threads", type=int, default=8)
    ap.add_argument("--clock", type=int, default=55, help="milliseconds on both clocks")
    ap.add_argument("--inc", type=int, default=10, help="increment in milliseconds")
    ap.add_argument("--searches", type=int, default=100)
    args = ap.parse_args(argv[:cut])
    engine = subprocess.Popen(argv[cut + 1:], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def send(line):
        engine.stdin.write(line + "\n")
        engine.stdin.flush()

    def until(prefix):
        while not (line := engine.stdout.readline()).startswith(prefix):
            if not line:
                raise SystemExit("answer_latency: the engine's output ended")

    send(f"setoption name Threads value {args.threads}")
    send("isready")
    until("readyok")
    times = []
    for _ in range(args.searches):
        send(POSITION)
        start = time.perf_counter()
        send(f"go wtime {args.clock} btime {args.clock} winc {args.inc} binc {args.inc}")
        until("bestmove")
        times.append((time.perf_counter() - start) * 1000)
    send("quit")
    engine.wait()
    times.sort()
    late = sum(1 for t in times if t > args.clock)
    print(f"Threads {args.threads}, clock {args.clock}+{args.inc} ms, {len(times)} searches: "
          f"median {statistics.median(times):.1f} ms, p90 {times[int(len(times) * 0.9)]:.1f}, "
          f"max {times[-1]:.1f}, after the clock ran out {late}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
