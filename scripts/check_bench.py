#!/usr/bin/env python3
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the bench signature: `bench` on a target against the conversation
tests/e2e/bench-expected.txt, played by the conversation driver.

    scripts/check-bench.sh [--eol lf|crlf] [--name NAME] COMMAND...
                        one target, e.g.
                          scripts/check-bench.sh build/pellark
                          scripts/check-bench.sh --eol crlf wine build/win64/relay.exe build/win64/pellark.exe
    scripts/check-bench.sh --all [NAME...]
                        every target of the table (scripts/targets.py), at once
    scripts/check-bench.sh --update COMMAND...
                        rewrite the conversation from what COMMAND prints
    scripts/check-bench.sh --readme
                        the README's signature line only

The conversation closes the engine's stdin at once, as when a script or CI
system runs `pellark bench </dev/null`: the benchmark must still run to its
end, after which the engine sees the end of input and must exit with status
0.  Its `<` lines are the whole output, every time and rate a pattern
(`time <int>`, `time = <float>`), and its `!` line the summary on stderr.
What the program printed is kept in build/bench/NAME.txt.raw (scripts/dist.sh
records its total).  A missing or empty conversation is a failure, and so is
a README whose signature line ("    nodes = N") differs from its totals line.
CTest runs the same conversation itself (the bench label, `make check-bench`).
"""
import os
import re
import subprocess
import sys

import targets
from targets import ROOT

EXPECTED = "tests/e2e/bench-expected.txt"
DRIVER = "tests/e2e/driver.py"
TOTALS = re.compile(r"^< (nodes = [0-9]+)", re.M)
HEADER = """\
# `bench` with its input closed, as `pellark bench </dev/null` runs it: the
# whole output, every time and rate a pattern, then the end of input and exit
# status 0.  The totals line is the engine's signature (README.md shows it).
# Written by scripts/check-bench.sh --update PROGRAM.
close
"""

# A figure that changes from run to run, and the pattern that stands for it.
INFO_FIGURE = re.compile(r"(^| )(time|nps) -?[0-9]+")
TOTAL_FIGURE = re.compile(r"(^|[^A-Za-z0-9_])(time|nps) = -?[0-9]+(\.[0-9]+)?")
RATE = re.compile(r"(nodes/second: )[0-9]+")


def say(text):
    print(f"check-bench: {text}", flush=True)


def expected_totals():
    """The conversation's totals line ("nodes = N"); None when the file is
    missing, empty or has none."""
    try:
        with open(os.path.join(ROOT, EXPECTED), encoding="utf-8") as f:
            m = TOTALS.search(f.read())
    except OSError:
        return None
    return m.group(1) if m else None


def require_expected():
    """The signature pins the whole engine: without it nothing is checked,
    so that is a failure, never a skip."""
    totals = expected_totals()
    if totals is None:
        say(f"FAIL: {EXPECTED} is missing, empty or has no totals line"
            " (scripts/check-bench.sh --update build/pellark writes it)")
        sys.exit(1)
    return totals


def readme_signature(want):
    """The README tells users the signature; it must be the one the file pins."""
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        m = re.search(r"^    (nodes = [0-9]+)$", f.read(), re.M)
    have = m.group(1) if m else None
    if have != want:
        say(f"FAIL: README.md's signature line \"{have or 'none'}\" differs from {EXPECTED}'s \"{want}\"")
        return 1
    say(f"README.md shows the signature {want}")
    return 0


def check(command, eol, name):
    """Plays the conversation against one program; returns its status."""
    os.makedirs(os.path.join(ROOT, "build", "bench"), exist_ok=True)
    raw = f"build/bench/{name}.txt.raw"
    p = subprocess.run([sys.executable, DRIVER, "--name", name, "--eol", eol, "--timeout", "600",
                        "--save-output", raw, EXPECTED, "--", *command, "bench"],
                       cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if p.returncode == 0:
        say(f"PASS {name}")
        return 0
    print(p.stdout, end="", flush=True)
    say(f"FAIL {name}: the bench output differs (the driver's report above; the output in {raw})")
    return 1


def check_all(names):
    """Every target at once, each one's report in the table's order."""
    require_expected()
    if readme_signature(expected_totals()):
        return 1
    table = targets.load()
    names = names or targets.all_targets()
    for name in names:
        if targets.fact(name, "program") is None:
            return 2
    status, runs, warmed = 0, [], False
    for name in names:
        why = targets.use_missing(table[name])
        if why:
            if os.environ.get("CI") == "true":
                say(f"FAIL {name}: {why}")
                status = 1
            else:
                say(f"SKIP {name}: {why}")
            continue
        if name.startswith("win") and not warmed:
            targets.wine_warm_up()
            warmed = True
        command = [sys.executable, os.path.abspath(__file__), "--eol", table[name]["eol"], "--name", name,
                   *table[name]["command"].split()]
        runs.append(subprocess.Popen(command, cwd=ROOT, env=targets.wine_environ(), stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True))
    for run in runs:
        out, _ = run.communicate()
        print(out, end="", flush=True)
        status = status or (1 if run.returncode else 0)
    return status


def conversation(out, err):
    """The conversation that expects exactly this output, its figures that
    change from run to run as patterns."""
    lines = [HEADER]
    for line in out:
        line = line.replace("<", "<lt>")
        if line.startswith("info "):
            line = INFO_FIGURE.sub(r"\1\2 <int>", line)
        line = TOTAL_FIGURE.sub(r"\1\2 = <float>", line)
        lines.append(f"< {line}".rstrip(" ") + "\n")
    for line in err:
        lines.append("! " + RATE.sub(r"\1<int>", line.replace("<", "<lt>")) + "\n")
    lines.append("exit 0\n")
    return "".join(lines)


def update(command):
    p = subprocess.run([*command, "bench"], cwd=ROOT, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=1200)
    if p.returncode != 0:
        print("check-bench: bench failed", file=sys.stderr)
        return 1

    def lines(data):
        return [x[:-1] if x.endswith("\r") else x for x in data.decode("utf-8", "backslashreplace").splitlines()]

    with open(os.path.join(ROOT, EXPECTED), "w", encoding="utf-8") as f:
        f.write(conversation(lines(p.stdout), lines(p.stderr)))
    say(f"wrote {EXPECTED}")
    return 0


def main(argv):
    if argv[:1] == ["--readme"]:
        return readme_signature(require_expected())
    if argv[:1] == ["--update"]:
        if len(argv) < 2:
            print(f"usage: {sys.argv[0]} --update COMMAND...", file=sys.stderr)
            return 2
        return update(argv[1:])
    if argv[:1] == ["--all"]:
        return check_all(argv[1:])
    eol, name = "auto", None
    while argv[:1] in (["--eol"], ["--name"]) and len(argv) >= 2:
        if argv[0] == "--eol":
            eol = argv[1]
        else:
            name = argv[1]
        argv = argv[2:]
    if not argv or argv[0] in ("-h", "--help"):
        print(__doc__, file=sys.stderr)
        return 2
    require_expected()
    return check(argv, eol, name or os.path.basename(argv[-1]))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
