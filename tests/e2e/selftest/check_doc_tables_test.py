#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks scripts/check_doc_tables.py on copies of the tree's own documents,
each changed in one way: the documents as they are pass; an archive, a
target, a label or a module left out, or one that is not made, fails."""

import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
CHECK = os.path.join(ROOT, "scripts", "check_doc_tables.py")
FILES = ["README.md", "docs/development.md", "CMakePresets.json", "VERSION", "cmake/tests.cmake", "CMakeLists.txt"]

# name, (file, text, replacement) or None, status, text the report must hold
CASES = [
    ("the tree as it is", None, 0, "agree with the tree"),
    ("an archive left out", ("README.md", "| `pellark-3.0.8-web.zip` |", "| nothing |"), 1,
     "table of archives lacks pellark-3.0.8-web.zip"),
    ("an archive that is not made", ("README.md", "_arm64.deb` |", "_mips.deb` |"), 1,
     "names pellark_3.0.8-1_mips.deb, which is not made"),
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
    proc = subprocess.run([sys.executable, CHECK, "--root", root], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, timeout=60)
    ok = proc.returncode == status and needle in proc.stdout
    return ok, f"expected status {status} and {needle!r}; got status {proc.returncode}:\n{proc.stdout}"


def main():
    failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        for case in CASES:
            ok, detail = check(case, tmp)
            if not ok:
                failed += 1
                print(f"FAIL check-doc-tables self-test: {case[0]}: {detail}")
    print(f"check-doc-tables self-test: {len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
