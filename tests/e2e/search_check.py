#!/usr/bin/env python3
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks what must hold of a search whatever its node counts: with several
threads, several lines, pondering and a limited strength.

Usage:
    search_check.py [--threads N] [--eol lf|crlf|auto] [--timeout S] -- COMMAND [ARGS...]

With several threads the node counts, scores and even the moves vary from run
to run, so no conversation can pin them.  Each case below talks to a fresh
engine with "Threads" set to N (default 4) and checks instead:
  - "bestmove" comes exactly once for each "go", with a legal move (0000 only
    where the position has none) that heads the last "info score" line's PV;
  - the PV is legal: the engine itself replays it with "position ... moves"
    and must print no diagnostic (its move check is pinned by perft);
  - "isready" during a search is answered at once and the search goes on;
    "stop" and "quit" during a search end it with a "bestmove";
  - a change of "Hash" and of "Threads" between searches, "go nodes", "go
    infinite" held until "stop", and the end of input during a search;
  - "MultiPV": each iteration shows as many lines as asked for or as the
    position has moves, each headed by another root move, legal, best first,
    and "bestmove" is the first line's move;
  - "Ponder": "go ponder" waits for "ponderhit" or "stop" and then answers
    "bestmove M ponder P" with a legal P; without the option it is refused;
  - "UCI_LimitStrength": the weakest level plays other moves than full
    strength, all of them legal;
  - a clock too short for the helpers: the main thread searches alone, so
    the search prints what one thread prints (its times aside); and a long
    run of short searches with the helpers ends every one with a legal move;
  - 8 and 64 threads (more than the machine's cores): the same answers, to
    "isready" and "stop" too.
The engine must print nothing on stderr and exit with status 0.
"""

import argparse
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from driver import Engine, Failure, status_text  # noqa: E402

START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
POSITIONS = [
    START,
    "r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",     # mate in one
    "7k/8/8/8/8/8/1q6/K7 w - - 0 1",             # one legal move
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",            # stalemate: no move at all
]


class Session:
    def __init__(self, command, args):
        self.command = command
        self.args = args
        self.engine = Engine(command, args.eol)

    def send(self, line):
        self.engine.send((line + "\n").encode(), self.args.timeout)

    def line(self):
        item = self.engine.next_line(time.monotonic() + self.args.timeout)
        if item is None:
            raise Failure("the engine's output ended")
        return self.engine.decode(*item)

    def until(self, prefix):
        """Lines up to and including the first that starts with `prefix`."""
        seen = []
        while True:
            text = self.line()
            seen.append(text)
            if text.startswith(prefix):
                return seen

    def ready(self):
        """isready answered with readyok, with nothing but search lines before."""
        self.send("isready")
        while (text := self.line()).startswith("info "):
            pass
        if text != "readyok":
            raise Failure(f"expected readyok, got {text!r}")

    def setup(self, threads, hash_mb=None):
        self.send("setoption name Verbose value false")
        if hash_mb:
            self.send(f"setoption name Hash value {hash_mb}")
        self.send(f"setoption name Threads value {threads}")
        # The banner comes first; a diagnostic would be a fault.
        self.send("isready")
        for text in self.until("readyok")[:-1]:
            if "(): " in text:
                raise Failure(f"setting up: {text!r}")

    def check_answer(self, fen, lines, pv_head=True):
        """The search's lines: one bestmove at the end, legal, heading a legal
        PV (a weakened engine may play another move than its PV's)."""
        best = [t for t in lines if t.startswith("bestmove")]
        if len(best) != 1 or not lines[-1].startswith("bestmove"):
            raise Failure(f"expected one bestmove at the end: {lines[-3:]}")
        move = best[0].split()[1]
        infos = [t for t in lines if t.startswith("info score")]
        pv = infos[-1].split(" pv", 1)[1].split() if infos and " pv" in infos[-1] else []
        if move == "0000":
            self.replay(fen, [])
            self.send(f"position fen {fen}")
            self.send("perft 1")
            out = self.until("perft(1)")
            if out[-1] != "perft(1) = 0":
                raise Failure(f"bestmove 0000 in a position with moves: {out[-1]}")
            return move
        if pv_head and pv and pv[0] != move:
            raise Failure(f"the PV {pv} does not start with the bestmove {move}")
        self.replay(fen, [move])
        if pv:
            self.replay(fen, pv)
        return move

    def replay(self, fen, moves):
        self.send(f"position fen {fen}" + (" moves " + " ".join(moves) if moves else ""))
        self.send("isready")
        text = self.line()
        if text != "readyok":
            raise Failure(f"{' '.join(moves)} from {fen!r} is not legal: {text!r}")

    def finish(self):
        self.engine.close()
        code = self.engine.proc.wait(timeout=self.args.timeout)
        # Output after the last expected line would be a fault too.
        item = self.engine.next_line(time.monotonic() + 2)
        if item is not None:
            raise Failure(f"unexpected output at the end: {self.engine.decode(*item)!r}")
        if code != 0:
            raise Failure(f"the engine ended with {status_text(code)}")

    def close(self):
        self.engine.stop()
        err = self.engine.err.decode("utf-8", "backslashreplace")
        if err.strip():
            raise Failure(f"stderr: {err.strip()[:2000]}")


def case_positions(s, n):
    s.setup(n)
    for fen in POSITIONS:
        for go in ("go depth 8", "go movetime 150", "go nodes 30000"):
            s.send(f"position fen {fen}")
            s.send(go)
            s.check_answer(fen, s.until("bestmove"))


def case_ready_and_stop(s, n):
    s.setup(n)
    fen = POSITIONS[1]
    s.send(f"position fen {fen}")
    s.send("go infinite")
    time.sleep(0.3)
    s.ready()  # answered while the threads search
    time.sleep(0.3)
    s.send("stop")
    s.check_answer(fen, s.until("bestmove"))


def threads_max(s):
    """The most threads the engine offers (the conversations pin the number
    on each target: 256, or 1 for a WebAssembly module)."""
    s.send("uci")
    for text in s.until("uciok"):
        if text.startswith("option name Threads type spin "):
            return int(text.split(" max ")[1])
    raise Failure("uci shows no Threads option")


def case_changes_between_searches(s, n):
    s.setup(n, hash_mb=16)
    most = threads_max(s)
    fen = POSITIONS[2]
    for threads, hash_mb in ((2, 64), (n, 1), (1, 32), (n + 1, 8)):
        s.send(f"setoption name Hash value {hash_mb}")
        s.send(f"setoption name Threads value {min(threads, most)}")
        s.send(f"position fen {fen}")
        s.send("go depth 9")
        s.check_answer(fen, s.until("bestmove"))
    s.send("uci")
    lines = s.until("uciok")
    if "option name Threads type spin default %d min 1 max %d" % (min(n + 1, most), most) not in lines:
        raise Failure(f"uci does not show the Threads value in force: {lines}")


def ends_during_search(s, n, go, end):
    """`end` during the search: one bestmove with a move, then the exit."""
    s.setup(n)
    s.send(f"position fen {POSITIONS[1]}")
    s.send(go)
    time.sleep(0.3)
    end()
    lines = s.until("bestmove")
    if len([t for t in lines if t.startswith("bestmove")]) != 1 or lines[-1] == "bestmove 0000":
        raise Failure(f"expected one bestmove with a move: {lines[-3:]}")


def case_quit_during_search(s, n):
    ends_during_search(s, n, "go infinite", lambda: s.send("quit"))


def case_end_of_input_during_search(s, n):
    ends_during_search(s, n, "go depth 60", s.engine.close)


def legal_count(s, fen):
    s.send(f"position fen {fen}")
    s.send("perft 1")
    return int(s.until("perft(1)")[-1].split("= ")[1])


def case_multipv(s, n):
    """Each iteration's lines: as many as asked or as there are moves, each
    headed by another root move, legal, best first, bestmove the first's."""
    s.setup(n)
    for fen in (START, POSITIONS[1], POSITIONS[3], POSITIONS[4]):
        legal = legal_count(s, fen)
        for k in (3, 256):
            s.send(f"setoption name MultiPV value {k}")
            s.send(f"position fen {fen}")
            s.send("go depth 5")
            lines = s.until("bestmove")
            last = [t for t in lines if t.startswith("info multipv") and " depth 5 " in t]
            want = min(k, legal)
            if [int(t.split()[2]) for t in last] != list(range(1, want + 1)):
                raise Failure(f"MultiPV {k} from {fen!r}: expected lines 1..{want}, got {last}")
            firsts = [t.split(" pv ")[1].split()[0] for t in last]
            if len(set(firsts)) != len(firsts):
                raise Failure(f"two lines start with the same move: {last}")
            scores = [int(t.split(" cp ")[1].split()[0]) for t in last]
            if scores != sorted(scores, reverse=True):
                raise Failure(f"lines not best first: {scores}")
            if lines[-1].split()[1] != firsts[0]:
                raise Failure(f"bestmove {lines[-1]} is not the first line's move {firsts[0]}")
            for t in last:
                s.replay(fen, t.split(" pv ")[1].split())
    s.send("setoption name MultiPV value 1")
    s.send(f"position fen {START}")
    s.send("go depth 4")
    if any("multipv" in t for t in s.until("bestmove")):
        raise Failure("MultiPV 1 shows multipv lines")


def case_ponder(s, n):
    """go ponder searches until ponderhit, then answers by its clock, naming
    a legal reply to ponder on; stop answers at once; without the option the
    word is refused."""
    s.setup(n)
    s.send("go ponder depth 2")
    lines = s.until("bestmove")
    if 'parse_go(): unknown parameter "ponder"' not in lines:
        raise Failure(f"with Ponder off, go ponder is not refused: {lines[:3]}")
    s.send("setoption name Ponder value true")
    fen = POSITIONS[1]
    for ending in ("ponderhit", "stop"):
        s.send(f"position fen {fen}")
        s.send("go ponder wtime 3000 btime 3000 winc 30 binc 30")
        time.sleep(0.4)
        s.ready()  # still pondering: no bestmove before ponderhit or stop
        s.send(ending)
        lines = s.until("bestmove")
        words = lines[-1].split()
        if len(words) != 4 or words[2] != "ponder":
            raise Failure(f"expected bestmove M ponder P, got {lines[-1]!r}")
        s.check_answer(fen, lines)
        s.replay(fen, [words[1], words[3]])
    # A clock nearly run out gives a budget below zero: after the ponderhit
    # the answer must come at once, not after a search without limit.
    s.send(f"position fen {fen}")
    s.send("go ponder wtime 10 btime 10 winc 10 binc 10")
    time.sleep(0.2)
    s.ready()
    s.send("ponderhit")
    lines = s.until("bestmove")
    s.check_answer(fen, lines)


def case_strength(s, n):
    """A limited strength plays other moves than full strength, all legal."""
    s.setup(n)
    fens = POSITIONS[:3] + [
        "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
        "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
        "r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9",
    ]
    played = {}
    for limited in ("false", "true"):
        s.send(f"setoption name UCI_LimitStrength value {limited}")
        s.send("setoption name UCI_Elo value 1350")
        s.send("ucinewgame")
        for fen in fens:
            s.send(f"position fen {fen}")
            s.send("go depth 7")
            move = s.check_answer(fen, s.until("bestmove"), pv_head=limited == "false")
            played.setdefault(fen, []).append(move)
    if all(full == weak for full, weak in played.values()):
        raise Failure(f"limited strength played the full-strength moves everywhere: {played}")


def short_clock_searches(s, threads):
    """Searches on a clock of 20 ms (a budget below zero: the first iteration
    and the first look at the clock), each output with its times masked."""
    s.setup(threads, hash_mb=16)
    seen = []
    for fen in POSITIONS[:4]:
        s.send(f"position fen {fen}")
        s.send("go wtime 20 btime 20")
        lines = s.until("bestmove")
        s.check_answer(fen, lines)
        seen += [re.sub(r" time \d+", " time T", text) for text in lines]
    return seen


def case_short_clock(s, n):
    alone = Session(s.command, s.args)
    try:
        expected = short_clock_searches(alone, 1)
        alone.send("quit")
        alone.finish()
    finally:
        alone.close()
    got = short_clock_searches(s, n)
    if got != expected:
        raise Failure(f"with {n} threads on a short clock the search differs from one thread's: {got} against {expected}")
    fen = POSITIONS[1]
    for _ in range(100):
        s.send(f"position fen {fen}")
        s.send("go wtime 300 btime 300 winc 10 binc 10")
        s.check_answer(fen, s.until("bestmove"))


def case_many_threads(s, n):
    """Eight threads, and 64 (more than most machines have cores, and more
    than the 15 of the machine this was written on): every answer as with
    fewer, on a clock too."""
    most = threads_max(s)
    for threads in (8, 64):
        s.setup(min(threads, most))
        for fen in POSITIONS[:3] + POSITIONS[4:]:
            for go in ("go depth 6", "go nodes 20000", "go wtime 2000 btime 2000 winc 20 binc 20"):
                s.send(f"position fen {fen}")
                s.send(go)
                s.check_answer(fen, s.until("bestmove"))
        fen = POSITIONS[1]
        s.send(f"position fen {fen}")
        s.send("go infinite")
        time.sleep(0.2)
        s.ready()
        s.send("stop")
        s.check_answer(fen, s.until("bestmove"))


CASES = [case_positions, case_ready_and_stop, case_changes_between_searches, case_multipv, case_ponder,
         case_strength, case_short_clock, case_many_threads]
ENDING = [case_quit_during_search, case_end_of_input_during_search]


def main(argv):
    if "--" not in argv:
        print(__doc__, file=sys.stderr)
        return 2
    cut = argv.index("--")
    ap = argparse.ArgumentParser(prog="search_check.py")
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--eol", choices=["lf", "crlf", "auto"], default="auto")
    ap.add_argument("--timeout", type=float, default=float(os.environ.get("PELLARK_E2E_TIMEOUT", 120)))
    ap.add_argument("--name", default="threads")
    args = ap.parse_args(argv[:cut])
    command = argv[cut + 1:]
    failed = 0
    for case in CASES + ENDING:
        s = Session(command, args)
        try:
            case(s, args.threads)
            if case in CASES:
                s.send("quit")
                s.finish()
            else:
                code = s.engine.proc.wait(timeout=args.timeout)
                if code != 0:
                    raise Failure(f"the engine ended with {status_text(code)}")
            s.close()
            print(f"PASS {args.name} {case.__name__}", flush=True)
        except (Failure, TimeoutError, OSError) as e:
            failed += 1
            s.engine.stop()
            err = s.engine.err.decode("utf-8", "backslashreplace").strip()
            print(f"FAIL {args.name} {case.__name__}: {e or type(e).__name__}"
                  + (f"\n  stderr: {err[:2000]}" if err else ""), flush=True)
        except Exception as e:  # a broken expectation of the script itself
            failed += 1
            s.engine.stop()
            print(f"FAIL {args.name} {case.__name__}: {type(e).__name__}: {e}", flush=True)
    total = len(CASES) + len(ENDING)
    print(f"{args.name}: {total - failed} passed, {failed} failed", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
