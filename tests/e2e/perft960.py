#!/usr/bin/env python3
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""Chess960 perft against published and cross-checked counts.

Usage:
    perft960.py [--depth N] [--every K] [--eol lf|crlf|auto] [--timeout S]
                [--name NAME] EPD... -- COMMAND [ARGS...]

Each EPD line is a FEN followed by ";D<depth> <count>" fields.  One engine
process, with "UCI_Chess960" on, loads every K-th position (default every
one) and runs "perft" at the deepest depth of the line that is at most N
(default 4); its total must equal the file's.  The engine must print nothing
on stderr and no diagnostic, and exit with status 0.
"""

import argparse
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from driver import Engine, Failure, status_text  # noqa: E402


def read_epd(path):
    cases = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fen, *fields = [part.strip() for part in line.split(";")]
            counts = {}
            for field in fields:
                m = re.fullmatch(r"D(\d+) (\d+)", field)
                if not m:
                    raise SystemExit(f"{path}:{number}: bad field {field!r}")
                counts[int(m.group(1))] = int(m.group(2))
            cases.append((f"{path}:{number}", fen, counts))
    return cases


def main():
    argv = sys.argv[1:]
    if "--" not in argv:
        raise SystemExit(__doc__)
    split = argv.index("--")
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("--depth", type=int, default=4)
    parser.add_argument("--every", type=int, default=1)
    parser.add_argument("--eol", default="auto")
    parser.add_argument("--timeout", type=float, default=1200)
    parser.add_argument("--name", default="")
    parser.add_argument("epd", nargs="+")
    args = parser.parse_args(argv[:split])
    command = argv[split + 1:]

    cases = [c for path in args.epd for c in read_epd(path)][::args.every]
    engine = Engine(command, args.eol)
    deadline = time.monotonic() + args.timeout
    nodes = 0
    started = time.monotonic()
    try:
        def send(line):
            engine.send((line + "\n").encode(), args.timeout)

        def expect(pattern):
            while True:
                item = engine.next_line(deadline)
                if item is None:
                    raise Failure(f"the engine ended ({status_text(engine.proc.wait())}) while {pattern!r} was awaited")
                text = engine.decode(*item)
                if "():" in text:
                    raise Failure(f"diagnostic: {text}")
                m = re.fullmatch(pattern, text)
                if m:
                    return m

        send("setoption name UCI_Chess960 value true")
        for where, fen, counts in cases:
            depth = max((d for d in counts if d <= args.depth), default=None)
            if depth is None:
                continue
            send(f"position fen {fen}")
            send(f"perft {depth}")
            got = int(expect(rf"perft\({depth}\) = (\d+)").group(1))
            if got != counts[depth]:
                raise Failure(f"{where}: {fen}: perft({depth}) = {got}, expected {counts[depth]}")
            nodes += got
        send("quit")
        engine.close()
        code = engine.proc.wait(timeout=60)
        engine.stop()
        if code != 0:
            raise Failure(f"the engine ended with {status_text(code)}")
        if engine.stderr_lines():
            raise Failure("stderr: " + " | ".join(engine.stderr_lines()[:5]))
    except TimeoutError:
        engine.stop()
        print(f"FAIL {args.name}: no answer within {args.timeout:g} s")
        return 1
    except Failure as e:
        engine.stop()
        print(f"FAIL {args.name}: {e}")
        return 1
    print(f"PASS {args.name}: {len(cases)} positions to depth {args.depth} or less, {nodes} nodes, "
          f"{time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
