#!/usr/bin/env python3
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that `bench` gives an OpenBench-style reader the right node count
and node rate, with standard output left as the signature file has it.

    tests/e2e/openbench_check.py [--expected FILE] -- COMMAND...

The reader, as OpenBench's documentation describes it: it runs
`<engine> bench`, takes standard output and standard error as one stream,
turns every character that is not a letter, a digit or a space into a space,
and takes the number after "nodes" (or "nodes searched") as the node count
and the number after "nps" (or "nodes second") as the rate.  Whether it
keeps the first match or the last one, line by line or each number on its
own, and in which order the two streams' lines come together, is not said:
`read_bench` below does each of those ways, and every way that can work on
this engine's output must give the total of the signature file and the rate
of the standard-error line.  The one way that cannot is taking each number's
first match over the whole stream: the search's "info" lines carry
"nodes N" of their own long before the total (the reader that requires both
numbers on one line, or keeps the last match, never sees them)."""
import argparse
import re
import subprocess
import sys

NODES = re.compile(r"\bnodes(?: searched)?\s+([0-9]+)", re.I)
RATE = re.compile(r"\b(?:nps|nodes second)\s+([0-9]+)", re.I)


def blanked(line):
    return re.sub(r"[^A-Za-z0-9 ]", " ", line)


def read_bench(lines, last, same_line):
    """(nodes, rate) as the reader finds them: the last or the first match,
    both numbers from one line or each from wherever it comes."""
    lines = [blanked(x) for x in lines]
    if last:
        lines = lines[::-1]
    nodes = rate = None
    for line in lines:
        n, r = NODES.search(line), RATE.search(line)
        if same_line:
            if n and r:
                return int(n.group(1)), int(r.group(1))
            continue
        if n and nodes is None:
            nodes = int(n.group(1))
        if r and rate is None:
            rate = int(r.group(1))
    return nodes, rate


def main(argv):
    cut = argv.index("--") if "--" in argv else len(argv)
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--expected", default="tests/e2e/bench-expected.txt")
    args = ap.parse_args(argv[:cut])
    command = argv[cut + 1:]
    if not command:
        ap.error("no command after --")
    with open(args.expected, encoding="utf-8") as f:
        want = int(re.search(r"^< nodes = ([0-9]+)", f.read(), re.M).group(1))
    p = subprocess.run(command + ["bench"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=600)
    out = p.stdout.decode("utf-8", "replace").splitlines()
    err = p.stderr.decode("utf-8", "replace").splitlines()
    failures = []
    if p.returncode != 0:
        failures.append(f"bench exited with status {p.returncode}")
    # Standard output is the signature's: its totals line, and no rate.
    if not any(re.match(rf"nodes = {want}\ttime = ", x.rstrip("\r")) for x in out):
        failures.append(f"standard output has no line \"nodes = {want}\\ttime = ...\"")
    if any(RATE.search(blanked(x)) for x in out):
        failures.append("standard output names a rate")
    summary = [x for x in err if x.startswith("Nodes searched: ")]
    m = re.fullmatch(r"Nodes searched: ([0-9]+), nodes/second: ([0-9]+)\r?", summary[0]) if len(summary) == 1 else None
    if not m or len(err) != 1:
        failures.append(f"standard error is not one line \"Nodes searched: N, nodes/second: R\": {err!r}")
    else:
        rate = int(m.group(2))
        if int(m.group(1)) != want or rate <= 0:
            failures.append(f"standard error says {m.group(1)} nodes at {rate} a second, not {want} at a rate above 0")
        # The two streams merged either way round: the line on standard error
        # before the last lines of standard output, or after them.
        for order, merged in (("stderr last", out + err), ("stderr first", err + out)):
            for last in (True, False):
                for same_line in (True, False):
                    if not last and not same_line:
                        continue  # each number's first match: the "info" lines' (above)
                    got = read_bench(merged, last, same_line)
                    how = f"{order}, {'last' if last else 'first'} match, {'one line' if same_line else 'each number alone'}"
                    if got != (want, rate):
                        failures.append(f"{how}: read {got}, not {(want, rate)}")
                    else:
                        print(f"openbench-check: {how}: nodes {got[0]}, nps {got[1]}")
    if failures:
        for f in failures:
            print(f"openbench-check: FAIL {f}")
        return 1
    print("openbench-check: PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
