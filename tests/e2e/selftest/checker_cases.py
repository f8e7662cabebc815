# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""What the self-tests of the tree's checkers share: a checker run on a small
tree, its verdict held against the case's, and the report of every case."""

import subprocess
import sys
import tempfile


def run_checker(check, root, status, needle):
    """Runs the checker on root; (whether it gave status and printed needle,
    what it did)."""
    proc = subprocess.run([sys.executable, check, "--root", root], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, timeout=60)
    ok = proc.returncode == status and needle in proc.stdout
    return ok, f"expected status {status} and {needle!r}; got status {proc.returncode}:\n{proc.stdout}"


def run_cases(title, cases, check):
    """check(case, folder) for every case, in a temporary folder; prints each
    failure and a summary; returns the exit status."""
    failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        for case in cases:
            ok, detail = check(case, tmp)
            if not ok:
                failed += 1
                print(f"FAIL {title}: {case[0]}: {detail}")
    print(f"{title}: {len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0
