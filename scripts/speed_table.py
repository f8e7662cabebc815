#!/usr/bin/env python3
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""Speed of every program, as docs/speed.md's table gives it: bench nodes per
second (the program's own `time = `) and perft leaves per second (`perft 6`
from the start position, the program's own `time(ms) = `), each the median of
ROUNDS runs and shown as a ratio to the native release build.

    scripts/speed_table.py [ROUNDS] [NAME...]            (default 3, every target)
    scripts/speed_table.py --write docs/speed.md [ROUNDS] [NAME...]

Without --write the table goes to standard output with the raw figures; with
it, the table of the file (the one headed "| program | bench nodes/s |") is
replaced by the new one, figures rounded to four digits, and the paragraph
above it is given the commit and the number of runs."""
import argparse
import re
import statistics
import subprocess
import sys

import targets
from targets import ROOT, all_targets

HEADER = "| program | bench nodes/s | ratio | perft 6 leaves/s | ratio |"


def bench(cmd):
    out = subprocess.run(["python3", "tests/e2e/driver.py", "--hold-until", "nodes = ", "--"] + cmd + ["bench"],
                         cwd=ROOT, capture_output=True, text=True).stdout
    m = re.search(r"^nodes = (\d+)\s+time = ([0-9.]+)", out, re.M)
    if not m:
        sys.exit(f"speed-table: no bench total from {' '.join(cmd)}")
    return int(m.group(1)) / float(m.group(2))


def perft(cmd):
    out = subprocess.run(cmd, cwd=ROOT, input="position startpos\nperft 6\nquit\n",
                         capture_output=True, text=True).stdout
    ms = re.search(r"time\(ms\) = (\d+)", out)
    leaves = re.search(r"perft\(6\) = (\d+)", out)
    if not ms or not leaves:
        sys.exit(f"speed-table: no perft 6 total from {' '.join(cmd)}")
    return int(leaves.group(1)) / (max(int(ms.group(1)), 1) / 1000)


def four_digits(x):
    """A figure rounded to four significant digits, with thousands separators."""
    digits = len(str(int(round(x))))
    return f"{int(round(x, 4 - digits)):,}" if digits > 4 else f"{int(round(x)):,}"


def table(rows, speed, for_document):
    nb, np_ = speed["release"]
    lines = [HEADER, "|---|---|---|---|---|"]
    for name, _ in rows:
        b, p = speed[name]
        if for_document:
            lines.append("| `%s` | %s | %.2f | %s | %.2f |"
                         % (targets.fact(name, "program"), four_digits(b), b / nb, four_digits(p), p / np_))
        else:
            lines.append("| %s | %.0f | %.2f | %.0f | %.2f |" % (name, b, b / nb, p, p / np_))
    return lines


def write_into(path, lines, rounds):
    """Replaces the speed table of the file at path, and the commit and the
    number of runs its paragraph names."""
    with open(path, encoding="utf-8") as f:
        text = f.read().split("\n")
    try:
        start = text.index(HEADER)
    except ValueError:
        sys.exit(f"speed-table: {path} has no table headed {HEADER!r}")
    end = start
    while end < len(text) and text[end].startswith("|"):
        end += 1
    # The paragraph above the table: back over the blank lines, then to the
    # blank line before it.
    above = start
    while above > 0 and not text[above - 1].strip():
        above -= 1
    para = above
    while para > 0 and text[para - 1].strip():
        para -= 1
    commit = subprocess.run(["git", "rev-parse", "--short=7", "HEAD"], cwd=ROOT,
                            capture_output=True, text=True).stdout.strip() or "unknown"
    for i in range(para, above):
        text[i] = re.sub(r"at commit `[^`]*`", f"at commit `{commit}`", text[i])
        text[i] = re.sub(r"median of \d+ runs", f"median of {rounds} runs", text[i])
    text[start:end] = lines
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(text))
    print(f"speed-table: wrote the table into {path}")


def main(argv):
    ap = argparse.ArgumentParser(prog="speed-table", description=__doc__.split("\n\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter,
                                 epilog="\n\n".join(__doc__.split("\n\n")[1:]))
    ap.add_argument("rounds", nargs="?", type=int, default=3, help="runs of each measurement (default 3)")
    ap.add_argument("names", nargs="*", metavar="NAME", help="targets (default: every one; release is always measured)")
    ap.add_argument("--write", metavar="FILE", help="replace the table in FILE (docs/speed.md) instead of printing it")
    args = ap.parse_args(argv)
    names = args.names or all_targets()
    if "release" not in names:
        names = ["release"] + names
    for name in names:
        if targets.fact(name, "program") is None:
            return 2
    if subprocess.run(["scripts/build.sh"] + names, cwd=ROOT, stdout=subprocess.DEVNULL).returncode != 0:
        return 1

    rows = []
    warmed = False
    for name in names:
        why = targets.run_missing(targets.load()[name])
        if why:
            print(f"speed-table: skipping {name}: {why}", file=sys.stderr)
            continue
        if name.startswith("win") and not warmed:
            targets.wine_warm_up()
            warmed = True
        rows.append((name, targets.fact(name, "command").split()))

    speed = {}
    for name, cmd in rows:
        speed[name] = (statistics.median(bench(cmd) for _ in range(args.rounds)),
                       statistics.median(perft(cmd) for _ in range(args.rounds)))
    lines = table(rows, speed, bool(args.write))
    if args.write:
        write_into(args.write, lines, args.rounds)
    else:
        print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
