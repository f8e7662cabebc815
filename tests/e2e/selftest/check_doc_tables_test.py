#!/usr/bin/env python3
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks scripts/check_doc_tables.py on copies of the tree's own documents,
each changed in one way: the documents as they are pass; an archive, a
target, a label or a module left out, or one that is not made, fails."""

import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from checker_cases import run_cases, run_checker  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
CHECK = os.path.join(ROOT, "scripts", "check_doc_tables.py")
with open(os.path.join(ROOT, "VERSION"), encoding="utf-8") as _f:
    VERSION = _f.read().strip()
FILES = ["README.md", "docs/development.md", "CMakePresets.json", "VERSION", "cmake/tests.cmake", "CMakeLists.txt"]

# name, (file, text, replacement) or None, status, text the report must hold
CASES = [
    ("the tree as it is", None, 0, "agree with the tree"),
    ("an archive left out", ("README.md", f"| `pellark-{VERSION}-web.zip` |", "| nothing |"), 1,
     f"table of archives lacks pellark-{VERSION}-web.zip"),
    ("an archive that is not made", ("README.md", "_arm64.deb` |", "_mips.deb` |"), 1,
     f"names pellark_{VERSION}-1_mips.deb, which is not made"),
    ("a target left out", ("docs/development.md", "| `build/arm64/pellark` |", "| gone |"), 1,
     "table of targets lacks build/arm64/pellark"),
    ("a label left out", ("docs/development.md", "| `browser` |", "| `browsers` |"), 1,
     "table of labels lacks browser"),
    ("a new label", ("cmake/tests.cmake", "pellark_test(repro repro", "pellark_test(repro soak"), 1,
     "table of labels names repro, which is not made"),
    ("a module left out", ("docs/development.md", "`strength` the strength", "the strength"), 1,
     "does not name the module strength"),
    ("a file src/ lacks", ("docs/development.md", "`evalweights.h`", "`weights.h`"), 1,
     "names weights.h, which src/ lacks"),
]


def check(case, tmp):
    name, change, status, needle = case
    root = os.path.join(tmp, name.replace(" ", "_"))
    for path in FILES:
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        shutil.copy(os.path.join(ROOT, path), os.path.join(root, path))
    shutil.copytree(os.path.join(ROOT, "src"), os.path.join(root, "src"))
    if change is not None:
        path, old, new = change
        with open(os.path.join(root, path), encoding="utf-8") as f:
            text = f.read()
        if old not in text:
            return False, f"{path} no longer holds {old!r}: the case needs a new anchor"
        with open(os.path.join(root, path), "w", encoding="utf-8") as f:
            f.write(text.replace(old, new, 1))
    return run_checker(CHECK, root, status, needle)


def main():
    return run_cases("check-doc-tables self-test", CASES, check)


if __name__ == "__main__":
    sys.exit(main())
