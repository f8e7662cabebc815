#!/usr/bin/env python3
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks scripts/update-golden against fake_engine.py: each conversation's
expected lines are rewritten to what the engine now prints, patterns kept,
and the rewritten file then passes the driver and is left alone by a second
update; what may not be rewritten is reported and left as it was."""

import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
UPDATE = os.path.join(ROOT, "scripts", "update-golden")
DRIVER = os.path.join(HERE, "..", "driver.py")
ENGINE = os.path.join(HERE, "fake_engine.py")

END = "> exit 0\nexit 0\n"

# name, file name, conversation, the file after the update (None: unchanged),
# update-golden's status
CASES = [
    ("a matching pattern stays", "same.txt",
     "> say info nodes 5 time 17\n< info nodes 5 time <int>\n" + END, None, 0),
    ("a new count, its pattern kept", "count.txt",
     "> say info nodes 6 time 3 pv e2e4\n< info nodes 5 time <int> pv e2e4\n" + END,
     "> say info nodes 6 time 3 pv e2e4\n< info nodes 6 time <int> pv e2e4\n" + END, 0),
    ("a line no longer printed is deleted", "fewer.txt",
     "> say d 1\\nd 3\\nbest x\n< d 1\n< d 2\n< d 3\n< best x\n" + END,
     "> say d 1\\nd 3\\nbest x\n< d 1\n< d 3\n< best x\n" + END, 0),
    ("a new line is inserted", "more.txt",
     "> say d 1\\nextra\\nbest x\n< d 1\n< best x\n" + END,
     "> say d 1\\nextra\\nbest x\n< d 1\n< extra\n< best x\n" + END, 0),
    ("fewer lines, the last one changed", "shorter.txt",
     "> say d 1\\nbest y\n< d 1\n< d 2\n< best x\n" + END,
     "> say d 1\\nbest y\n< d 1\n< best y\n" + END, 0),
    ("a wildcard line further on does not swallow a changed one", "banner.txt",
     "> say name A B\\nnotice\n< name A C\n< <*>\n" + END,
     "> say name A B\\nnotice\n< name A B\n< <*>\n" + END, 0),
    ("a skip stays and still skips", "skip.txt",
     "skip info\n> say info a\\nbest y\n< best x\n" + END,
     "skip info\n> say info a\\nbest y\n< best y\n" + END, 0),
    ("a skip ends at the first match", "skip-end.txt",
     "skip info\n> say info a\\nok\\ninfo b\\nend\n< ok\n< end\n" + END,
     "skip info\n> say info a\\nok\\ninfo b\\nend\n< ok\n< info b\n< end\n" + END, 0),
    ("a printed < is written as <lt>", "lt.txt",
     "> say d 2 <x\n< d 1\n" + END, "> say d 2 <x\n< d 2 <lt>x\n" + END, 0),
    ("output left before exit becomes expected", "exit.txt",
     "> say a\\nb\n< a\n" + END, "> say a\\nb\n< a\n> exit 0\n< b\nexit 0\n", 0),
    ("an included file is rewritten in place", "include.txt",
     "include part.inc\n" + END, None, 0),
    ("perft counts are never rewritten", "perft-x.txt",
     "> say perft(2) = 401\n< perft(2) = 400\n" + END, None, 1),
    ("stderr lines are not rewritten", "stderr.txt",
     "! oops\n> err oh no\n" + END, None, 1),
    ("exit statuses are not rewritten", "status.txt",
     "> exit 3\nexit 0\n", None, 1),
]

INCLUDED = "> say from include 2\n< from include 1\n"


def run(args):
    return subprocess.run([sys.executable] + args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, timeout=120)


def check(case, tmp):
    name, file_name, text, after, status = case
    folder = os.path.join(tmp, file_name[:-4])
    os.makedirs(folder)
    path = os.path.join(folder, file_name)
    with open(path, "w") as f:
        f.write(text)
    inc = os.path.join(folder, "part.inc")
    with open(inc, "w") as f:
        f.write(INCLUDED)
    update = [UPDATE, "--no-bench", "--timeout", "20", "-j", "1", ENGINE, path]
    proc = run(update)
    got = open(path).read()
    want = text if after is None else after
    if proc.returncode != status or got != want:
        return False, f"status {proc.returncode} (expected {status}), file:\n{got}\n{proc.stdout}"
    if file_name == "include.txt" and open(inc).read() != INCLUDED.replace("include 1", "include 2"):
        return False, f"part.inc not rewritten:\n{open(inc).read()}\n{proc.stdout}"
    if status != 0:
        return True, ""
    passed = run([DRIVER, "--timeout", "20", "-j", "1", path, "--", ENGINE])
    if passed.returncode != 0:
        return False, f"the rewritten file fails:\n{passed.stdout}"
    again = run(update)
    if again.returncode != 0 or open(path).read() != want:
        return False, f"a second update changed the file:\n{again.stdout}"
    return True, ""


def main():
    with tempfile.TemporaryDirectory() as tmp:
        with ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(lambda c: check(c, tmp), CASES))
    failed = 0
    for case, (ok, detail) in zip(CASES, results):
        if not ok:
            failed += 1
            print(f"FAIL update-golden self-test: {case[0]}: {detail}")
    print(f"update-golden self-test: {len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
