#!/usr/bin/env python3
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks scripts/check_golden_list.py on small trees: a list (in
docs/development.md) of the files that pin node counts is right passes, one that misses a file or
names one that pins nothing fails, and what only looks like a pin (a sent
"go nodes", a count of legal moves, the driver's own self-test) is none."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from checker_cases import run_cases, run_checker  # noqa: E402

CHECK = os.path.join(HERE, "..", "..", "..", "scripts", "check_golden_list.py")

README = """# Engine

    nodes = 10
"""

LIST = """# Developing

The files that pin node counts:

- `tests/e2e/bench-expected.txt`: the bench output;
- `README.md`: the signature line;
- `tests/e2e/cases/go.txt` and
  `more.txt`: searches;
LIST
Other text: `tests/e2e/cases/unlisted.txt`: not part of the list.
"""

BASE = {
    "tests/e2e/bench-expected.txt": "info depth 1 nodes 4 time T\nnodes = 10 time = T\n",
    "tests/e2e/cases/go.txt": "> go depth 1\n< info depth 1 nodes 22 time <int>\n< bestmove <*>\nexit 0\n",
    "tests/e2e/cases/more.txt": "> go depth 2\n< info depth 2 nodes 40 time <int>\nexit 0\n",
}

SEARCH = "> go depth 1\n< info score cp 1 depth 1 nodes 5 time <int>\nexit 0\n"

# name, files added or replaced (None removes), extra bullets, status, text the report must hold
CASES = [
    ("the right list", {}, "", 0, "names the 4 files"),
    ("a file the list misses", {"tests/e2e/cases/new.txt": SEARCH}, "", 1,
     "tests/e2e/cases/new.txt pins node counts but"),
    ("a listed file that pins nothing",
     {"tests/e2e/cases/more.txt": "> go depth 2\n< info depth 2 nodes <int> time <int>\nexit 0\n"}, "", 1,
     "lists tests/e2e/cases/more.txt, which pins no node count"),
    ("a listed file that is gone", {"tests/e2e/cases/more.txt": None}, "", 1,
     "lists tests/e2e/cases/more.txt, which does not exist"),
    ("a README without its signature", {"README.md": README.replace("    nodes = 10\n", "")}, "", 1,
     "lists README.md, which pins no node count"),
    ("a sent node limit is no pin",
     {"tests/e2e/cases/limits.txt": "> go nodes 1000\n< bestmove <*>\nexit 0\n"}, "", 0, "names the 4 files"),
    ("a count of legal moves is no pin",
     {"tests/e2e/cases/pos.txt": "> perft 1\n< Nb1a3\t1\n< perft(1) = 20\nexit 0\n"}, "", 0, "names the 4 files"),
    ("a perft count two plies deep is one",
     {"tests/e2e/cases/pos.txt": "> perft 2\n< Nb1a3\t20\n< perft(2) = 400\nexit 0\n"}, "", 1,
     "tests/e2e/cases/pos.txt pins node counts"),
    ("a listed pattern covers its files",
     {"tests/e2e/cases/perft-a.txt": "> perft 3\n< perft(3) = 8902\nexit 0\n"},
     "- `tests/e2e/cases/perft*.txt`: perft counts.\n", 0, "names the 5 files"),
    ("the driver's self-test is not the engine's",
     {"tests/e2e/selftest/fake.txt": SEARCH}, "", 0, "names the 4 files"),
    ("a unit test of perft counts",
     {"tests/unit/movegen_test.cpp": "TEST(M, P) { EXPECT_EQ(perft(b, 2, 0), 400u); }\n"}, "", 1,
     "tests/unit/movegen_test.cpp pins node counts"),
    ("a unit test that counts nothing",
     {"tests/unit/board_test.cpp": "TEST(B, K) { EXPECT_EQ(b.key(), 7u); }\n"}, "", 0, "names the 4 files"),
]


def check(case, tmp):
    name, files, bullets, status, needle = case
    root = os.path.join(tmp, name.replace(" ", "_").replace("'", ""))
    tree = dict(BASE, **{"README.md": README, "docs/development.md": LIST.replace("LIST\n", bullets)})
    tree.update(files)
    for path, text in tree.items():
        if text is None:
            continue
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), "w") as f:
            f.write(text)
    return run_checker(CHECK, root, status, needle)


def main():
    return run_cases("check-golden-list self-test", CASES, check)


if __name__ == "__main__":
    sys.exit(main())
