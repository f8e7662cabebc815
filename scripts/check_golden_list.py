#!/usr/bin/env python3
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that the developers' list of the files that pin node counts
(docs/development.md) names exactly the files that do, so that whoever changes the search on purpose
knows every file to bring along.

    scripts/check_golden_list.py [--root DIR]

The list is the bullets after the line of docs/development.md that starts
"The files that pin node counts"; each bullet names its files in backquotes before its first
colon outside them, a bare name standing in the folder of the path before it
and a pattern (`perft*.txt`) for the files it matches.

A file pins node counts when it holds:
  - in a conversation of tests/e2e (a `<` line, the engine's reply): a search's
    "nodes N" or a perft count of depth 2 or more ("perft(N) = COUNT", a root
    move's count above 1); the number of legal moves (perft 0 and 1) checks
    a position and pins nothing of the search;
  - in another file of tests/e2e (the bench output): "nodes N" or "nodes = N";
  - in a unit test of tests/unit: a check of a node or perft count;
  - in the README: the signature line ("    nodes = N").
The driver's own self-test (tests/e2e/selftest), whose engine is a fake, is
not the engine's.  Exit status 0 when the list is right, 1 with what differs."""
import argparse
import glob
import os
import re
import sys

MARKER = "The files that pin node counts"
LIST = "docs/development.md"
SEARCH_NODES = re.compile(r"\bnodes (= )?[0-9]")
# A perft count of paths two plies deep or more; at depth 0 and 1 it is the
# number of legal moves, which the conversations use to check a position.
PERFT = re.compile(r"^(perft\(([2-9]|[1-9][0-9]+)\) = [0-9]+|\S+\t([2-9]|[1-9][0-9]+))$")
UNIT_CHECK = re.compile(r"\b(EXPECT|ASSERT)_[A-Z]+\([^;]*\b(nodes|perft)\b")
SIGNATURE = re.compile(r"^    nodes = [0-9]+$", re.M)


def before_colon(text):
    """Text up to its first colon outside backquotes."""
    quoted = False
    for n, ch in enumerate(text):
        if ch == "`":
            quoted = not quoted
        elif ch == ":" and not quoted:
            return text[:n]
    return text


def listed(readme):
    """The files the list names, and the problems of the list itself."""
    lines = readme.split("\n")
    start = next((i for i, l in enumerate(lines) if l.startswith(MARKER)), None)
    if start is None:
        return set(), [f"{LIST} has no line starting {MARKER!r}"]
    bullets, i = [], start + 1
    while i < len(lines) and not lines[i].startswith(("- ", "#")):
        i += 1
    while i < len(lines) and lines[i].startswith(("- ", "  ")):
        if lines[i].startswith("- "):
            bullets.append(lines[i][2:])
        else:
            bullets[-1] += " " + lines[i].strip()
        i += 1
    if not bullets:
        return set(), [f"{LIST}: no list after {MARKER!r}"]
    names, problems = set(), []
    for bullet in bullets:
        head = before_colon(bullet)
        folder = None
        found = re.findall(r"`([^`]*)`", head)
        if not found:
            problems.append(f"{LIST}: a bullet of the list names no file: {bullet[:60]!r}")
        for name in found:
            if "/" in name:
                folder = os.path.dirname(name)
            elif folder is not None and name != "README.md":
                name = os.path.join(folder, name)
            names.add(os.path.normpath(name))
    return names, problems


def expand(names, root):
    """The names with their patterns (`perft*.txt`) replaced by the files they match."""
    out = set()
    for name in names:
        matches = glob.glob(name, root_dir=root) if glob.has_magic(name) else []
        out |= {os.path.normpath(m) for m in matches} if matches else {name}
    return out


def is_conversation(text):
    return any(l.startswith(("> ", "< ")) or l in (">", "<") for l in text.split("\n"))


def pins(path, text):
    """Whether the file at path (relative to the root) pins node counts."""
    if path == "README.md":
        return bool(SIGNATURE.search(text))
    if path.startswith("tests/unit/"):
        return bool(UNIT_CHECK.search(text))
    if is_conversation(text):
        replies = [l[2:] for l in text.split("\n") if l.startswith("< ")]
        return any(SEARCH_NODES.search(r) or PERFT.match(r) for r in replies)
    return any(SEARCH_NODES.search(l) for l in text.split("\n"))


def pinning(root):
    """Every file under the root that pins node counts."""
    found = set()
    candidates = ["README.md"]
    for top, suffixes in (("tests/e2e", (".txt", ".inc")), ("tests/unit", (".cpp", ".h"))):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if d != "selftest")
            candidates += [os.path.relpath(os.path.join(folder, f), root) for f in sorted(files)
                           if f.endswith(suffixes)]
    for path in candidates:
        try:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            continue
        if pins(path, text):
            found.add(os.path.normpath(path))
    return found


def main(argv):
    ap = argparse.ArgumentParser(prog="check_golden_list", description=__doc__.split("\n\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter,
                                 epilog="\n\n".join(__doc__.split("\n\n")[1:]))
    ap.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                    help="the repository (default: the one holding this script)")
    args = ap.parse_args(argv)
    try:
        with open(os.path.join(args.root, LIST), encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        print(f"check-golden-list: FAIL: cannot read {LIST}: {e.strerror}")
        return 1
    names, problems = listed(text)
    names = expand(names, args.root)
    actual = pinning(args.root)
    for name in sorted(names - actual):
        what = "does not exist" if not os.path.exists(os.path.join(args.root, name)) else "pins no node count"
        problems.append(f"{LIST} lists {name}, which {what}")
    for name in sorted(actual - names):
        problems.append(f"{name} pins node counts but {LIST}'s list does not name it")
    if problems:
        for p in problems:
            print(f"check-golden-list: FAIL: {p}")
        return 1
    print(f"check-golden-list: {LIST} names the {len(actual)} files that pin node counts")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
