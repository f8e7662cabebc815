#!/usr/bin/env python3
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that the conversation driver passes what it should and catches what
it should, by playing small conversations against fake_engine.py."""

import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
DRIVER = os.path.join(HERE, "..", "driver.py")
ENGINE = [sys.executable, os.path.join(HERE, "fake_engine.py")]

# The last line a game of e2e4 e7e5 sends, as the fake engine shows it.
LAST_POSITION = b"position startpos moves e2e4 e7e5\n".hex()

# name, driver --eol, fake engine flags, conversation, verdict (0 pass, 1 fail,
# 2 unreadable file), text the driver's report must contain
CASES = [
    ("exact line", "lf", [], "> say hello\n< hello\n> exit 0\nexit 0\n", 0, "PASS"),
    ("different line", "lf", [], "> say hello\n< hullo\n> exit 0\nexit 0\n", 1, "+hello"),
    ("diff of a block", "lf", [], "> say id X\\nHash 64\\nuciok\n< id <*>\n< Hash 32\n< uciok\n> exit 0\nexit 0\n", 1,
     "-Hash 32\n  +Hash 64\n   uciok"),
    ("empty line", "lf", [], "> say \n<\n> exit 0\nexit 0\n", 0, "PASS"),
    ("int matches negative", "lf", [], "> say d -12 x\n< d <int> x\n> exit 0\nexit 0\n", 0, "PASS"),
    ("int refuses a fraction", "lf", [], "> say d 1.5 x\n< d <int> x\n> exit 0\nexit 0\n", 1, "unexpected line"),
    ("int refuses nothing", "lf", [], "> say d  x\n< d <int> x\n> exit 0\nexit 0\n", 1, "unexpected line"),
    ("float", "lf", [], "> say t = 0.25\n< t = <float>\n> exit 0\nexit 0\n", 0, "PASS"),
    ("star", "lf", [], "> say id name Anything 1.0\n< id name <*>\n> exit 0\nexit 0\n", 0, "PASS"),
    ("star anchored", "lf", [], "> say xid name A\n< id name <*>\n> exit 0\nexit 0\n", 1, "unexpected line"),
    ("literal regex chars", "lf", [], "> say a.c\n< abc\n> exit 0\nexit 0\n", 1, "unexpected line"),
    ("lt token", "lf", [], "> say <int>\n< <lt>int>\n> exit 0\nexit 0\n", 0, "PASS"),
    ("repeat in send and expect", "lf", [], "> <3*ab>\n< hex <3*6162>0a\n> exit 0\nexit 0\n", 0, "PASS"),
    ("repeat count checked", "lf", [], "> <3*ab>\n< hex <2*6162>0a\n> exit 0\nexit 0\n", 1, "unexpected line"),
    ("raw bytes", "lf", [], ">raw x\\r\\n\n< hex 780d0a\n>raw a\\0b\\xff\\n\n< hex 610062ff0a\n> exit 0\nexit 0\n", 0, "PASS"),
    ("raw adds no newline", "lf", [], ">raw ab\n>raw c\\n\n< hex 6162630a\n> exit 0\nexit 0\n", 0, "PASS"),
    ("skip info", "lf", [], "skip info\n> say info a\\ninfo b\\nbestmove e2e4\n< bestmove <*>\n> exit 0\nexit 0\n", 0, "PASS"),
    ("info not skipped", "lf", [], "> say info a\\nbestmove e2e4\n< bestmove <*>\n> exit 0\nexit 0\n", 1, "+info a"),
    ("skip only the prefix", "lf", [], "skip info\n> say info a\\nfoo\\nok\n< ok\n> exit 0\nexit 0\n", 1, "+foo"),
    ("skip ends at a match", "lf", [], "skip info\n> say info a\\nok\n< ok\n> say info b\\nok\n< ok\n> exit 0\nexit 0\n", 1, "+info b"),
    ("skip all", "lf", [], "skip\n> say x\\ny\\nok\n< ok\n> exit 0\nexit 0\n", 0, "PASS"),
    ("skip up to exit", "lf", [], "skip info\n> say info a\n> exit 0\nexit 0\n", 0, "PASS"),
    ("output left before exit", "lf", [], "> say a\\nb\n< a\n> exit 0\nexit 0\n", 1, "unexpected output before exit"),
    ("exit status", "lf", [], "> exit 3\nexit 3\n", 0, "PASS"),
    ("wrong exit status", "lf", [], "> exit 3\nexit 0\n", 1, "exit status 3, expected exit status 0"),
    ("signal", "lf", [], "> abort\nexit 0\n", 1, "SIGABRT"),
    ("close", "lf", [], "close\n< eof\nexit 0\n", 0, "PASS"),
    ("send after exit", "lf", [], "> exit 0\n> say x\n< x\nexit 0\n", 1, "FAIL"),
    ("time-out", "lf", [], "timeout 1\n> hang\n< never\nexit 0\n", 1, "no reply within 1 s"),
    ("send time-out", "lf", [], "timeout 1\n> hang\n> <200000*x>\n< never\nexit 0\n", 1, "could not send within 1 s"),
    ("exit time-out", "lf", [], "timeout 1\n> hang\nexit 0\n", 1, "did not exit within 1 s"),
    ("missing newline", "lf", [], "> write abc\n> exit 0\nexit 0\n", 1, "no newline"),
    ("partial line shown on time-out", "lf", [], "timeout 1\n> write abc\n< abc\n> exit 0\nexit 0\n", 1, "'abc'"),
    ("stderr must be empty", "lf", [], "> err oops\n> exit 0\nexit 0\n", 1, "wrote to stderr"),
    ("stderr expected", "lf", [], "! oops <int>\n> err oops 5\n> exit 0\nexit 0\n", 0, "PASS"),
    ("stderr differs", "lf", [], "! oops\n> err oh no\n> exit 0\nexit 0\n", 1, "stderr differs"),
    ("crlf accepted", "crlf", ["--crlf"], "> say a\\nb\n< a\n< b\n> exit 0\nexit 0\n", 0, "PASS"),
    ("crlf refused on lf target", "lf", ["--crlf"], "> say a\n< a\n> exit 0\nexit 0\n", 1, "expected a bare LF"),
    ("lf refused on crlf target", "crlf", [], "> say a\n< a\n> exit 0\nexit 0\n", 1, "expected CR LF"),
    ("mixed endings", "auto", [], "> write a\\r\\nb\\n\n< a\n< b\n> exit 0\nexit 0\n", 1, "expected CR LF"),
    ("only one CR removed", "crlf", [], "> write a\\r\\r\\n\n< a\n> exit 0\nexit 0\n", 1, "+a\\r"),
    ("several conversations", "lf", [], "> exit 0\nexit 0\n---\n> exit 4\nexit 0\n", 1, "exit status 4"),
    ("include", "lf", [], "include part.inc\n> exit 0\nexit 0\n", 0, "PASS"),
    ("game", "lf", [], "game two.moves say info x\\nbestmove e7e8q\n> last\n< hex " + LAST_POSITION
     + "\n> exit 0\nexit 0\n", 0, "PASS"),
    ("game wants a move", "lf", [], "game two.moves say bestmove 0000\n> exit 0\nexit 0\n", 1,
     "bestmove after move 0 of two.moves"),
    ("game passes only info", "lf", [], "game two.moves say foo\\nbestmove e2e4\n> exit 0\nexit 0\n", 1, "+foo"),
    ("game needs a go line", "lf", [], "game two.moves\n> exit 0\nexit 0\n", 2, "needs a file and a go line"),
    ("no exit", "lf", [], "> say a\n< a\n", 2, "does not end with `exit N`"),
    ("directive after exit", "lf", [], "> exit 0\nexit 0\n> say a\n", 2, "directive after `exit`"),
    ("unknown directive", "lf", [], "expect a\n> exit 0\nexit 0\n", 2, "cannot read directive"),
]

INCLUDED = "> say from include\n< from include\n"


def check(case, tmp):
    name, eol, flags, text, verdict, needle = case
    path = os.path.join(tmp, name.replace(" ", "_") + ".txt")
    with open(path, "w") as f:
        f.write(text)
    proc = subprocess.run(
        [sys.executable, DRIVER, "--eol", eol, "--timeout", "20", "-j", "1", path, "--"] + ENGINE + flags,
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
    ok = proc.returncode == verdict and needle in proc.stdout
    return ok, f"expected status {verdict} and {needle!r}; got status {proc.returncode}:\n{proc.stdout}"


def main():
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "part.inc"), "w") as f:
            f.write(INCLUDED)
        with open(os.path.join(tmp, "two.moves"), "w") as f:
            f.write("e2e4 e7e5\n")
        with ThreadPoolExecutor(max_workers=8) as pool:
            results = list(pool.map(lambda c: check(c, tmp), CASES))
    failed = 0
    for case, (ok, detail) in zip(CASES, results):
        if not ok:
            failed += 1
            print(f"FAIL driver self-test: {case[0]}: {detail}")
    print(f"driver self-test: {len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
