#!/usr/bin/env python3
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""Plays UCI conversations against an engine program and checks its replies.

Usage:
    driver.py [options] CASE... -- COMMAND [ARGS...]
    driver.py --hold-until PREFIX [options] -- COMMAND [ARGS...]

CASE is a conversation file or a directory (every *.txt in it, sorted).
COMMAND starts the engine, e.g. `build/pellark`, `qemu-arm build/arm/pellark`,
`wine build/win64/relay.exe build/win64/pellark.exe`.

Options:
    --eol lf|crlf|auto  line ending the engine must print (default auto: the
                        first line decides).  Exactly one CR before each LF is
                        removed for crlf; any line that breaks the rule fails.
    --timeout SECONDS   time allowed for each expectation (default 60, or the
                        environment variable PELLARK_E2E_TIMEOUT).
    -j N                conversations run at the same time (default: cores).
    --name NAME         name of the target in the report.
    --option-max NAME=MAX  (repeatable) expect MAX as the "max" of spin option
                        NAME in the option listing: a target that offers less
                        (one thread, a smaller table) than the conversations'.
    --hold-until PREFIX no conversation: copy the engine's output, keep its
                        stdin open and empty until a line starting with PREFIX
                        has appeared, then close it and exit with the engine's
                        status (used for `bench`).
    --closed-input      with --hold-until: close the engine's stdin at once,
                        as a run without a terminal has it (`bench </dev/null`).
    --save-output FILE  with one conversation: a copy of everything the engine
                        printed on stdout, as it came (the bench record).

Conversation files
------------------
One directive per line.  Blank lines are ignored.

    # text          a comment
    > text          send `text` and a newline (`>` alone sends an empty line)
    >raw payload    send the payload bytes, with Python escapes (\\r \\n \\0
                    \\t \\xNN \\\\); no newline is added
    < text          the next line of output must be `text`, exactly
                    (`<` alone: an empty line)
    ! text          a line the engine must print on stderr (in order; checked
                    when it exits).  Without any, stderr must stay empty.
    skip PREFIX     until the next `<` has matched, ignore output lines that
                    start with PREFIX (e.g. `skip info`); `skip` alone ignores
                    any line.  Several may be active at once.
    close           close the engine's stdin
    exit N          the engine must exit with status N, printing nothing more
                    than what active skips allow; ends the conversation
    timeout S       time allowed for each following expectation, in seconds
    include FILE    the directives of FILE (relative to this file) go here;
                    included files are named *.inc so they are not run alone
    game FILE GO    play the game whose moves FILE (relative to this file)
                    holds, in coordinate text separated by spaces, the way a
                    GUI plays it: for every position of the game, from the
                    start to the one after its last move, send
                    "position startpos moves" with all moves so far (without
                    "moves" for the first), then the line GO, and expect a
                    "bestmove" line with a move (never 0000), ignoring the
                    "info" lines before it
    ---             ends one conversation and starts the next, with a new
                    engine process

Every conversation ends with `exit N`.  A line is sent only once every
expectation before it has been met, so a conversation runs the same way each
time.

In `<` and `!` text these tokens stand for a match:
    <int>       an optional minus and one or more digits
    <float>     <int> optionally followed by a point and digits
    <*>         any run of characters, possibly empty
    <N*text>    `text` repeated N times (text holds no `>`)
    <lt>        a literal `<`
In `>` and `>raw` text, <N*text> and <lt> are expanded the same way.
Anything else is literal.
"""

import argparse
import codecs
import difflib
import os
import queue
import re
import signal
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

GRACE = 5.0  # seconds to wait for the end of output once the engine has exited
TOKEN = re.compile(r"<(int|float|\*|lt|(\d+)\*([^>]*))>")
BESTMOVE = re.compile(r"bestmove [a-h][1-8][a-h][1-8][nbrq]?")


class CaseError(Exception):
    """A malformed conversation file."""


class Failure(Exception):
    """The engine did not behave as the conversation expects."""


# ---------------------------------------------------------------------------
# Conversation files


def expand(text):
    """Expands <N*text> and <lt> in text that is sent."""
    def rep(m):
        if m.group(1) == "lt":
            return "<"
        if m.group(2) is not None:
            return m.group(3) * int(m.group(2))
        return m.group(0)
    return TOKEN.sub(rep, text)


def pattern(text):
    """Compiles the text of a `<` or `!` line to a regular expression."""
    out = []
    pos = 0
    for m in TOKEN.finditer(text):
        out.append(re.escape(text[pos:m.start()]))
        kind = m.group(1)
        if kind == "int":
            out.append(r"-?[0-9]+")
        elif kind == "float":
            out.append(r"-?[0-9]+(?:\.[0-9]+)?")
        elif kind == "*":
            out.append(r".*")
        elif kind == "lt":
            out.append("<")
        else:
            out.append(re.escape(m.group(3) * int(m.group(2))))
        pos = m.end()
    out.append(re.escape(text[pos:]))
    return re.compile("".join(out), re.DOTALL)


class Step:
    def __init__(self, kind, where, text="", arg=None):
        self.kind = kind      # send expect stderr skip close exit timeout
        self.where = where    # "file:line"
        self.text = text      # the directive's text, for reports
        self.arg = arg        # bytes to send, compiled pattern, number, prefix


def read_lines(path, depth=0, top=None):
    """The lines of a conversation file, includes resolved, each with its own
    origin and the origin of the line of the top file it comes from."""
    if depth > 10:
        raise CaseError(f"{path}: includes nested too deeply")
    try:
        with open(path, encoding="utf-8", newline="") as f:
            raw = f.read().split("\n")
    except OSError as e:
        raise CaseError(f"{path}: {e.strerror}")
    if raw and raw[-1] == "":
        raw.pop()
    lines = []
    for n, line in enumerate(raw, 1):
        if line.endswith("\r"):
            line = line[:-1]
        where = f"{path}:{n}"
        if line.startswith("include "):
            name = line[len("include "):].strip()
            inc = os.path.join(os.path.dirname(path), name)
            lines.extend(read_lines(inc, depth + 1, top or where))
        else:
            lines.append((where, line, top or where))
    return lines


def parse(path):
    """Parses a conversation file into its conversations: (origin, Steps)."""
    conversations = []
    steps = []
    start = None

    def finish(where):
        if not steps:
            raise CaseError(f"{where}: empty conversation")
        if steps[-1].kind != "exit":
            raise CaseError(f"{where}: conversation does not end with `exit N`")
        conversations.append((start, steps[:]))
        steps.clear()

    last = f"{path}:1"
    for where, line, top in read_lines(path):
        last = where
        if start is None and line.strip() and not line.startswith("#"):
            start = top
        if steps and steps[-1].kind == "exit" and line.strip() and not line.startswith("#") and line != "---":
            raise CaseError(f"{where}: directive after `exit` (start a new conversation with `---`)")
        if line.strip() == "" or line.startswith("#"):
            continue
        if line == "---":
            finish(where)
            start = None
        elif line == ">" or line.startswith("> "):
            text = line[2:]
            steps.append(Step("send", where, text, (expand(text) + "\n").encode("utf-8")))
        elif line.startswith(">raw "):
            text = line[5:]
            try:
                data = codecs.escape_decode(expand(text).encode("utf-8"))[0]
            except ValueError as e:
                raise CaseError(f"{where}: bad escape: {e}")
            steps.append(Step("send", where, text, data))
        elif line == "<" or line.startswith("< "):
            text = line[2:]
            steps.append(Step("expect", where, text, pattern(text)))
        elif line == "!" or line.startswith("! "):
            text = line[2:]
            steps.append(Step("stderr", where, text, pattern(text)))
        elif line == "skip" or line.startswith("skip "):
            steps.append(Step("skip", where, line[5:], line[5:]))
        elif line.startswith("game "):
            name, _, go = line[len("game "):].partition(" ")
            if not go:
                raise CaseError(f"{where}: `game` needs a file and a go line")
            source = os.path.join(os.path.dirname(where.rsplit(":", 1)[0]), name)
            try:
                with open(source, encoding="utf-8") as f:
                    moves = f.read().split()
            except OSError as e:
                raise CaseError(f"{where}: {source}: {e.strerror}")
            steps.append(Step("game", where, line, (name, moves, go)))
        elif line == "close":
            steps.append(Step("close", where))
        elif re.fullmatch(r"exit -?[0-9]+", line):
            steps.append(Step("exit", where, line, int(line.split()[1])))
        elif re.fullmatch(r"timeout [0-9]+(\.[0-9]+)?", line):
            steps.append(Step("timeout", where, line, float(line.split()[1])))
        else:
            raise CaseError(f"{where}: cannot read directive: {line!r}")
    finish(last)
    return conversations


# ---------------------------------------------------------------------------
# Talking to the engine


def show(text):
    """Text with control characters made visible."""
    out = []
    for ch in text:
        if ch == "\r":
            out.append("\\r")
        elif ch == "\t":
            out.append("\\t")
        elif ord(ch) < 0x20 or ord(ch) == 0x7F:
            out.append(f"\\x{ord(ch):02x}")
        else:
            out.append(ch)
    return "".join(out)


def status_text(code):
    if code is None:
        return "still running"
    if code < 0:
        try:
            return f"killed by {signal.Signals(-code).name}"
        except ValueError:
            return f"killed by signal {-code}"
    return f"exit status {code}"


class Engine:
    """A running engine: its output arrives line by line on a queue."""

    def __init__(self, command, eol, copy=None):
        self.eol = eol
        self.copy = copy  # a binary file that receives the output as it comes
        env = dict(os.environ)
        env.setdefault("WINEDEBUG", "-all")  # wine's own chatter is no engine output
        self.proc = subprocess.Popen(
            command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            bufsize=0, start_new_session=True, env=env)
        self.lines = queue.Queue()
        self.err = bytearray()
        self.exited_at = None
        self.partial = b""  # output after the last newline so far
        threading.Thread(target=self._read_stdout, daemon=True).start()
        self._err_thread = threading.Thread(target=self._read_stderr, daemon=True)
        self._err_thread.start()

    def _read_stdout(self):
        fd = self.proc.stdout.fileno()
        pending = b""
        while True:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                break
            if self.copy is not None:
                self.copy.write(chunk)
            pending += chunk
            *complete, pending = pending.split(b"\n")
            for line in complete:
                self.lines.put((line, True))
            self.partial = pending
        if pending:
            self.lines.put((pending, False))
        self.lines.put(None)

    def _read_stderr(self):
        fd = self.proc.stderr.fileno()
        while True:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                break
            self.err += chunk

    def decode(self, raw, complete):
        """Checks the line ending of one line and returns its text."""
        if not complete:
            raise Failure(f"last output line has no newline: {show(raw.decode('utf-8', 'replace'))!r}")
        has_cr = raw.endswith(b"\r")
        if self.eol == "auto":
            self.eol = "crlf" if has_cr else "lf"
        text = raw.decode("utf-8", "backslashreplace")
        if self.eol == "crlf":
            if not has_cr:
                raise Failure(f"line ends in a bare LF, expected CR LF: {show(text)!r}")
            text = text[:-1]
        elif has_cr:
            raise Failure(f"line ends in CR LF, expected a bare LF: {show(text)!r}")
        return text

    def next_line(self, deadline):
        """The next output line; None at the end of output; raises Failure on a time-out."""
        while True:
            wait = deadline - time.monotonic()
            if self.exited_at is None and self.proc.poll() is not None:
                self.exited_at = time.monotonic()
            if self.exited_at is not None:
                wait = min(wait, self.exited_at + GRACE - time.monotonic())
            if wait <= 0:
                if self.exited_at is not None:
                    return None  # exited, and the pipe is held open by someone else
                raise TimeoutError
            try:
                item = self.lines.get(timeout=min(wait, 0.5))
            except queue.Empty:
                continue
            if item is None:
                self.lines.put(None)  # stays at the end
                return None
            return item

    def send(self, data, timeout):
        """Writes to the engine's stdin; a full pipe that the engine never
        empties counts as a time-out, not a hang."""
        error = []

        def write():
            try:
                self.proc.stdin.write(data)
                self.proc.stdin.flush()
            except (BrokenPipeError, ValueError, OSError) as e:
                error.append(e)

        writer = threading.Thread(target=write, daemon=True)
        writer.start()
        writer.join(timeout)
        if writer.is_alive():
            raise Failure(f"could not send within {timeout:g} s: the engine does not read its input")
        if error:
            raise Failure(f"cannot send: the engine's input is closed ({status_text(self.proc.poll())})")

    def close(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass

    def stop(self):
        """Makes sure the engine and anything it started have ended."""
        self.close()
        try:
            self.proc.wait(timeout=3)
        except subprocess.TimeoutExpired:
            pass
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except OSError:
                pass
            self.proc.wait()
        self._err_thread.join(timeout=GRACE)

    def stderr_lines(self):
        text = self.err.decode("utf-8", "backslashreplace")
        lines = text.split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        return [l[:-1] if l.endswith("\r") else l for l in lines]


class Run:
    """One conversation against one engine process."""

    def __init__(self, command, eol, timeout, steps, copy=None):
        self.copy = copy
        self.command = command
        self.eol = eol
        self.timeout = timeout
        self.steps = steps
        self.log = []  # transcript: (mark, text)

    def play(self):
        """Returns None on success, else the report of the failure."""
        try:
            engine = Engine(self.command, self.eol, self.copy)
        except OSError as e:
            return f"cannot start {' '.join(self.command)}: {e}"
        try:
            self._play(engine)
            return None
        except Failure as e:
            return self._report(engine, str(e))
        finally:
            engine.stop()

    def _line(self, engine, deadline):
        item = engine.next_line(deadline)
        if item is None:
            return None
        return engine.decode(*item)

    def _play(self, engine):
        skips = []
        timeout = self.timeout
        stderr_expected = []
        for i, step in enumerate(self.steps):
            self.step = i
            if step.kind == "send":
                self.log.append((">", step.text))
                engine.send(step.arg, timeout)
            elif step.kind == "expect":
                self._expect(engine, step, step.text, step.arg, skips, timeout)
                skips = []
            elif step.kind == "game":
                self._game(engine, step, timeout)
                skips = []
            elif step.kind == "skip":
                skips.append(step.arg)
            elif step.kind == "stderr":
                stderr_expected.append(step)
            elif step.kind == "close":
                self.log.append(("close", ""))
                engine.close()
            elif step.kind == "timeout":
                timeout = step.arg
            elif step.kind == "exit":
                deadline = time.monotonic() + timeout
                while True:
                    try:
                        line = self._line(engine, deadline)
                    except TimeoutError:
                        raise Failure(f"{step.where}: the engine did not exit within {timeout:g} s")
                    if line is None:
                        break
                    if any(line.startswith(p) for p in skips):
                        self.log.append(("~", line))
                        continue
                    self.got = line
                    raise Failure(f"{step.where}: unexpected output before exit")
                try:
                    code = engine.proc.wait(timeout=max(0.1, deadline - time.monotonic()))
                except subprocess.TimeoutExpired:
                    raise Failure(f"{step.where}: output ended but the engine did not exit within {timeout:g} s")
                if code != step.arg:
                    raise Failure(f"{step.where}: {status_text(code)}, expected exit status {step.arg}")
                engine._err_thread.join(timeout=GRACE)
                self._check_stderr(engine, stderr_expected, step)

    def _expect(self, engine, step, text, regex, skips, timeout):
        """Waits for an output line that matches `regex`, passing over lines
        that start with one of `skips`."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = self._line(engine, deadline)
            except TimeoutError:
                partial = ""
                if engine.partial:
                    shown = show(engine.partial.decode("utf-8", "backslashreplace"))
                    partial = f"; received without a newline: {shown!r}"
                raise Failure(f"{step.where}: no reply within {timeout:g} s; expected: {text}{partial}")
            if line is None:
                raise Failure(f"{step.where}: output ended ({status_text(engine.proc.poll())});"
                              f" expected: {text}")
            if regex.fullmatch(line):
                self.log.append(("<", line))
                return
            if any(line.startswith(p) for p in skips):
                self.log.append(("~", line))
                continue
            self.got = line
            # An `expect` step shows its text in the diff of the report.
            wanted = "" if step.kind == "expect" else f" (expected: {text})"
            raise Failure(f"{step.where}: unexpected line{wanted}")

    def _game(self, engine, step, timeout):
        """Plays a game move by move, as a GUI sends it (see `game`)."""
        name, moves, go = step.arg
        for n in range(len(moves) + 1):
            line = "position startpos" + (" moves " + " ".join(moves[:n]) if n else "")
            # The transcript names the moves rather than repeating them.
            self.log.append((">", f"position startpos moves <the first {n} moves of {name}>" if n else line))
            engine.send((line + "\n").encode("utf-8"), timeout)
            self.log.append((">", go))
            engine.send((go + "\n").encode("utf-8"), timeout)
            self._expect(engine, step, f"bestmove after move {n} of {name}", BESTMOVE, ["info"], timeout)

    def _check_stderr(self, engine, expected, step):
        got = engine.stderr_lines()
        if len(got) == len(expected) and all(e.arg.fullmatch(g) for e, g in zip(expected, got)):
            return
        if not expected:
            raise Failure(f"{step.where}: the engine wrote to stderr")
        raise Failure(f"{step.where}: stderr differs from the `!` lines: "
                      + "\n".join(["expected:"] + ["  " + e.text for e in expected]
                                  + ["got:"] + ["  " + show(g) for g in got]))

    def _report(self, engine, problem):
        out = []
        out.append("  transcript (> sent, < received, ~ skipped):")
        for mark, text in self.log[-30:]:
            out.append(f"    {mark} {show(text)}" if text else f"    {mark}")
        out.append(f"  {problem}")
        got = getattr(self, "got", None)
        if got is not None:
            # The expected lines from here on, against what actually came.
            step = self.steps[self.step]
            expected = []
            if step.kind == "expect":
                for s in self.steps[self.step:]:
                    if s.kind != "expect":
                        break
                    expected.append(s)
            actual = [got]
            deadline = time.monotonic() + 1.0
            while len(actual) < len(expected) + 20:
                try:
                    line = self._line(engine, deadline)
                except (TimeoutError, Failure):
                    break
                if line is None:
                    break
                actual.append(line)
            shown = [expected[i].text if i < len(expected) and expected[i].arg.fullmatch(a) else show(a)
                     for i, a in enumerate(actual)]
            diff = difflib.unified_diff([e.text for e in expected], shown,
                                        "expected", "received", lineterm="", n=100)
            out.append("  " + "\n  ".join(list(diff)[2:] or ["(no difference shown)"]))
        err = engine.stderr_lines()
        if err:
            out.append("  stderr:")
            out.extend("    " + show(l) for l in err[-20:])
        return "\n".join(out)


# ---------------------------------------------------------------------------
# Modes


def collect(paths):
    files = []
    for p in paths:
        if os.path.isdir(p):
            files.extend(sorted(os.path.join(p, f) for f in os.listdir(p) if f.endswith(".txt")))
        else:
            files.append(p)
    return files


def with_option_maxima(steps, maxima):
    """The steps with the "max" of the named spin options' listing lines
    replaced: a target whose platform offers less (one thread, a smaller
    table) lists the same options with its own maxima, and only there."""
    limits = dict(m.split("=", 1) for m in maxima)
    listing = re.compile(r"^(option name (\S+) type spin default \S+ min \S+ max )\S+$")
    out = []
    for step in steps:
        m = listing.match(step.text) if step.kind == "expect" else None
        if m and m.group(2) in limits:
            text = m.group(1) + limits[m.group(2)]
            step = Step("expect", step.where, text, pattern(text))
        out.append(step)
    return out


def run_cases(args, command):
    files = collect(args.cases)
    if not files:
        print("driver: no conversation files given", file=sys.stderr)
        return 2
    jobs = []
    for f in files:
        try:
            jobs.extend(parse(f))
        except CaseError as e:
            print(f"driver: {e}", file=sys.stderr)
            return 2
    if args.option_max:
        jobs = [(where, with_option_maxima(steps, args.option_max)) for where, steps in jobs]
    name = args.name or " ".join(command)
    copy = None
    if args.save_output:
        if len(jobs) != 1:
            print("driver: --save-output takes one conversation", file=sys.stderr)
            return 2
        copy = open(args.save_output, "wb", buffering=0)

    def play(job):
        return Run(command, args.eol, args.timeout, job[1], copy).play()

    passed = failed = 0
    with ThreadPoolExecutor(max_workers=max(1, args.j)) as pool:
        for (where, _), result in zip(jobs, pool.map(play, jobs)):
            if result is None:
                passed += 1
                print(f"PASS {name} {where}", flush=True)
            else:
                failed += 1
                print(f"FAIL {name} {where}\n{result}", flush=True)
    print(f"{name}: {passed} passed, {failed} failed", flush=True)
    return 1 if failed else 0


def hold_until(args, command):
    engine = Engine(command, args.eol)
    seen = False
    if args.closed_input:
        engine.close()
    try:
        while True:
            deadline = time.monotonic() + args.timeout
            try:
                item = engine.next_line(deadline)
            except TimeoutError:
                print(f"driver: no output for {args.timeout:g} s", file=sys.stderr)
                return 1
            if item is None:
                break
            text = engine.decode(*item)
            print(text, flush=True)
            if not seen and text.startswith(args.hold_until):
                seen = True
                if not args.closed_input:
                    engine.close()
        code = engine.proc.wait(timeout=args.timeout)
    except Failure as e:
        print(f"driver: {e}", file=sys.stderr)
        return 1
    except subprocess.TimeoutExpired:
        print("driver: output ended but the engine did not exit", file=sys.stderr)
        return 1
    finally:
        engine.stop()
        sys.stderr.write(engine.err.decode("utf-8", "backslashreplace"))
    if not seen:
        print(f"driver: no line starting with {args.hold_until!r} ({status_text(code)})", file=sys.stderr)
        return 1
    if code != 0:
        print(f"driver: {status_text(code)}", file=sys.stderr)
        return code if code > 0 else 1
    return 0


def main(argv):
    if "--" not in argv:
        print(__doc__.split("Conversation files")[0], file=sys.stderr)
        return 2
    cut = argv.index("--")
    command = argv[cut + 1:]
    ap = argparse.ArgumentParser(prog="driver.py")
    ap.add_argument("--eol", choices=["lf", "crlf", "auto"], default="auto")
    ap.add_argument("--timeout", type=float, default=None)
    ap.add_argument("-j", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--name")
    ap.add_argument("--hold-until")
    ap.add_argument("--closed-input", action="store_true")
    ap.add_argument("--save-output", metavar="FILE")
    ap.add_argument("--option-max", action="append", default=[], metavar="NAME=MAX")
    ap.add_argument("cases", nargs="*")
    args = ap.parse_args(argv[:cut])
    if not command:
        ap.error("no command after --")
    if args.timeout is None:
        args.timeout = float(os.environ.get("PELLARK_E2E_TIMEOUT", 600 if args.hold_until else 60))
    if args.hold_until is not None:
        if args.cases:
            ap.error("--hold-until takes no conversation files")
        return hold_until(args, command)
    return run_cases(args, command)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
