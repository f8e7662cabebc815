#!/usr/bin/env python3
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times the engine's answers on a short clock: "go wtime C btime C winc I
binc I" from a fixed middlegame, N times, each from "go" sent to "bestmove"
read, and prints the median, the 90th percentile, the largest and how many
answers came after the clock had run out.  With --stop-after MS it times
instead "isready" sent during a "go infinite" to "readyok", and "stop" sent MS
milliseconds into the search to "bestmove".

Usage:
    answer_latency.py [--threads T] [--clock MS] [--inc MS] [--searches N] -- COMMAND [ARGS...]
    answer_latency.py [--threads T] --stop-after MS [--searches N] -- COMMAND [ARGS...]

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
    ap.add_argument("--stop-after", type=int, default=0, help="milliseconds of a go infinite before its stop")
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

    def timed(line, answer):
        start = time.perf_counter()
        send(line)
        until(answer)
        return (time.perf_counter() - start) * 1000

    times, ready = [], []
    for _ in range(args.searches):
        send(POSITION)
        if args.stop_after:
            send("go infinite")
            time.sleep(args.stop_after / 2000)
            ready.append(timed("isready", "readyok"))
            time.sleep(args.stop_after / 2000)
            times.append(timed("stop", "bestmove"))
        else:
            times.append(timed(f"go wtime {args.clock} btime {args.clock} winc {args.inc} binc {args.inc}",
                               "bestmove"))
    send("quit")
    engine.wait()
    if args.stop_after:
        print(f"Threads {args.threads}, {len(times)} searches: isready to readyok {summary(ready)}; "
              f"stop after {args.stop_after} ms to bestmove {summary(times)}")
    else:
        late = sum(1 for t in times if t > args.clock)
        print(f"Threads {args.threads}, clock {args.clock}+{args.inc} ms, {len(times)} searches: "
              f"{summary(times)}, after the clock ran out {late}")
    return 0


def summary(times):
    times = sorted(times)
    return f"median {statistics.median(times):.2f} ms, p90 {times[int(len(times) * 0.9)]:.2f}, max {times[-1]:.2f}"


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
