#!/usr/bin/env python3
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""A scriptable stand-in engine for checking the conversation driver.

Each input line is a command:
    say TEXT     print TEXT (Python escapes allowed, so one command can print
                 several lines)
    write TEXT   write the escaped TEXT as it is, no newline added
    err TEXT     print TEXT on stderr
    exit N       exit with status N
    abort        die of SIGABRT
    hang         never answer again
    position ... print nothing, but remember the line
    last         print `hex ` and the bytes of the last `position` line
anything else    print `hex ` and the hexadecimal bytes of the whole line,
                 newline included
At the end of input it prints `eof` and exits with status 0.
With --crlf every line printed by `say` ends in CR LF.
"""
import codecs
import os
import sys
import time

eol = b"\r\n" if "--crlf" in sys.argv[1:] else b"\n"
out = sys.stdout.buffer


def unescape(text):
    return codecs.escape_decode(text)[0]


last = b""
for raw in iter(sys.stdin.buffer.readline, b""):
    line = raw.rstrip(b"\n")
    word, _, rest = line.partition(b" ")
    if word == b"say":
        out.write(unescape(rest).replace(b"\n", eol) + eol)
    elif word == b"write":
        out.write(unescape(rest))
    elif word == b"err":
        sys.stderr.buffer.write(rest + b"\n")
        sys.stderr.flush()
    elif word == b"exit":
        out.flush()
        sys.exit(int(rest))
    elif word == b"abort":
        out.flush()
        os.abort()
    elif word == b"hang":
        out.flush()
        time.sleep(3600)
    elif word == b"position":
        last = raw
    elif word == b"last":
        out.write(b"hex " + last.hex().encode() + eol)
    else:
        out.write(b"hex " + raw.hex().encode() + eol)
    out.flush()
out.write(b"eof" + eol)
