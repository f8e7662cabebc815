#!/usr/bin/env python3
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""The qualification reports of scripts/qualify.sh: dist/qualify/soak.txt from
the JSON reports of tests/qualify/soak.js, dist/qualify/fuzz.txt from the fuzz
campaign's figures, its coverage and the JSON report of tests/qualify/blackbox.js.

Each report is measured against the release counts; when anything fell short
(fewer games or streams, a build left out, an interrupted run) its first line
says REDUCED and names what, and the same items, one a line, go to the file
of --shortfalls, from which qualify.sh prints its verdict."""
import argparse
import json
import os
import sys


def write(out, lines, shortfalls_file, shortfalls, show):
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(shortfalls_file, "w") as f:
        f.write("".join(s + "\n" for s in shortfalls))
    print("\n".join(lines[:show] if show else lines))


def reduced_line(what, shortfalls):
    return f"REDUCED {what}, not the release qualification: " + ", ".join(shortfalls)


def soak(a):
    order = [p.split(":")[0] for p in a.plan]
    reports = sorted((json.load(open(f)) for f in a.json),
                     key=lambda r: order.index(r["build"]) if r["build"] in order else len(order))
    tc_of = lambda m: f"{m['baseMs'] / 1000:g}+{m['incMs'] / 1000:g}"
    played = {}
    for r in reports:
        for m in r["matches"]:
            key = (r["build"], tc_of(m))
            played[key] = played.get(key, 0) + m["games"]
    shortfalls = ["interrupted"] if any(r.get("interrupted") for r in reports) else []
    not_soaked = []
    for p in a.plan:
        build, tc, games = p.split(":")
        if not any(r["build"] == build for r in reports):
            if build not in not_soaked:
                not_soaked.append(build)
        elif played.get((build, tc), 0) < int(games):
            shortfalls.append(f"{played.get((build, tc), 0):,} of {int(games):,} games {build} {tc}")
    if not_soaked:
        shortfalls.append("builds not soaked: " + " ".join(not_soaked))

    head = (f"Soak through the protocol, real clocks, no grace: {a.parallel} games at a time on {a.cores} cores"
            + (" (more games than cores)" if a.parallel > a.cores
               else " (fewer games than cores: the clock was not tested under full load)"))
    lines = ([reduced_line("soak", shortfalls), head] if shortfalls else [head])
    lines += ["Counters are the engine's; an opponent's failure ends its game and is listed apart.",
              "A fault names its build, time control, game and opponent: the game is Round N of the Event",
              "\"Pellark soak BUILD TC vs OPPONENT\" in soak-BUILD.pgn.", ""]
    lines.append(f"{'build':<15} {'tc':>7} {'games':>6} {'moves':>7} {'illegal':>7} {'time':>5} {'crash':>5} {'stall':>5}"
                 f" {'overrun ms':>10} {'low clock ms':>12}  opponents' faults")
    for r in reports:
        tcs = {}
        for m in r["matches"]:
            tcs.setdefault(tc_of(m), []).append(m)
        for tc, ms in tcs.items():
            g = lambda k: sum(m[k] for m in ms)
            over = max((m["maxOverrunMs"] for m in ms if m["maxOverrunMs"] is not None), default=None)
            low = min((m["lowestClockMs"] for m in ms if m["lowestClockMs"] is not None), default=None)
            lines.append(f"{r['build']:<15} {tc:>7} {g('games'):>6} {g('moves'):>7} {g('illegal'):>7} {g('timeLosses'):>5}"
                         f" {g('crashes'):>5} {g('stalls'):>5} {over if over is not None else '-':>10}"
                         f" {low if low is not None else '-':>12}  {g('opponentFaults')}")
    lines.append("")
    lines.append("overrun: the largest time from \"go\" to \"bestmove\" beyond the budget the engine derives from its clock,")
    lines.append("min(inc + time/40, time - 25) ms; low clock: the least time left on the engine's clock when a move arrived.")
    for r in reports:
        t = r["total"]
        lines.append(f"{r['build']}: {r['seconds']} s{' (interrupted)' if r.get('interrupted') else ''};"
                     f" largest overrun at {t['overrunAt']}; lowest clock at {t['lowestClockAt']}"
                     + (f"; wine failed to start a program {t['relaunched']} time(s): those games were played again"
                        if t.get("relaunched") else ""))
        for m in r["matches"]:
            if m["opponent"] != "self":
                lines.append(f"  vs {m['opponent']} at {tc_of(m)}: +{m['won']} ={m['drawn']} -{m['lost']}")
        for f in r["faults"]:
            lines.append(f"  {'FAULT' if f['ours'] else 'opponent'} {r['build']} {f['tc']} game {f['game']} vs {f['opponent']}:"
                         f" {f['kind']}: {f['message']}")
    write(a.out, lines, a.shortfalls, shortfalls, 0)


def fuzz(a):
    rate = a.executed / max(a.seconds, 1)
    shortfalls = ["interrupted"] if a.interrupted else []
    if a.executed < a.release_runs:
        shortfalls.append(f"{a.executed:,} of {a.release_runs:,} streams")
    bb = json.load(open(a.blackbox)) if a.blackbox and os.path.exists(a.blackbox) else None
    if bb is None:
        shortfalls.append("black box not run")
    else:
        if bb["interrupted"] and "interrupted" not in shortfalls:
            shortfalls.insert(0, "interrupted")
        ran = {p["name"] for p in bb["programs"]}
        for p in bb["programs"]:
            if p["run"] < p["inputs"]:
                shortfalls.append(f"{p['run']:,} of {p['inputs']:,} black-box inputs {p['name']}")
        missing = [p for p in a.release_programs if p not in ran]
        if missing:
            shortfalls.append("programs not run as black boxes: " + " ".join(missing))

    hours_full = a.release_runs / rate / 3600 if rate else float("inf")
    hours_all = a.release_runs / (rate / a.jobs * a.cores) / 3600 if rate else float("inf")
    head = (f"Fuzz campaign: {a.executed:,} command streams of the {a.asked:,} asked for, in {a.seconds} s over {a.jobs} processes"
            + ("" if a.executed >= a.asked else f" (interrupted: {a.interrupted} process(es))" if a.interrupted
               else " (stopped at its time limit)"))
    lines = [reduced_line("fuzz campaign", shortfalls), head] if shortfalls else [head]
    lines.append(f"speed: {rate:,.0f} streams/s ({rate / a.jobs:,.0f} per process); the release's {a.release_runs:,} streams"
                 f" take {hours_full:.1f} h at this speed, {hours_all:.1f} h on all {a.cores} cores")
    lines.append(f"faults: {a.found} reproducer(s), {a.failed} process(es) ended by a fault"
                 + (" (kept in tests/fuzz/corpus/regress)" if a.found else ""))
    if a.coverage_total:
        # llvm-cov's TOTAL row: regions, missed, cover, functions, missed, executed, lines, missed, cover, ...
        cols = a.coverage_total.split()
        lines.append(f"line coverage of src/ by the final corpus ({a.corpus} inputs): {cols[9]}"
                     f" ({int(cols[7]) - int(cols[8])} of {cols[7]} lines)")
    else:
        lines.append("line coverage: not measured (the run was interrupted)")
    lines.append("")
    if bb is not None:
        lines.append(f"Black box: the final corpus merged to the {a.minimal} of its {a.corpus} inputs that keep every coverage feature")
        lines.append(f"(libFuzzer's -merge=1), the seeds and the regressions ({bb['inputs']} inputs), each as the stream the harness")
        lines.append("feeds (its rewritten \"perft\" and \"Hash\" lines), the standard input of each shipped program:")
        lines.append(f"{'program':<15} {'inputs':>13} {'faults':>6} {'time s':>7} {'slowest ms':>10} {'timeout s':>9}")
        for p in bb["programs"]:
            lines.append(f"{p['name']:<15} {str(p['run']) + ' of ' + str(p['inputs']):>13} {len(p['faults']):>6} {p['seconds']:>7}"
                         f" {p['slowestMs']:>10} {p['timeoutS']:>9g}")
        for p in bb["programs"]:
            if p.get("relaunched"):
                lines.append(f"  {p['name']}: wine failed to start the program {p['relaunched']} time(s); those inputs were run again")
        for name in bb["harnessFailed"]:
            lines.append(f"  FAULT harness {name}: the sanitizer build failed on it twice; no stream for the programs"
                         f" (its report: {a.faults_dir}/harness/{name}.txt)")
        for name in bb.get("harnessFlaky", []):
            lines.append(f"  note: the sanitizer build failed once on {name}, not on a second run, which gave its stream"
                         f" (the first report: {a.faults_dir}/harness/{name}.txt)")
        for p in bb["programs"]:
            for f in p["faults"]:
                lines.append(f"  FAULT {p['name']} {f['input']}: {f['kind']} (stream and record: {f['kept']}, .txt)")
        lines.append("A run fails on a signal, an exit status other than 0, a hang past the timeout, anything on stderr, or")
        lines.append("answers that do not fit the stream as the engine reads it (up to its first empty line or \"quit\"):")
        lines.append("one \"readyok\" for every \"isready\", one \"uciok\" for every \"uci\", well-formed \"bestmove\" lines, at least")
        lines.append("one and at most one for each \"go\" that searches (a later \"go\" read during a search waits for it,")
        lines.append("and is dropped when the input ends before it runs).")
        lines.append("")
    lines.append("per file (llvm-cov report):" if a.coverage else "")
    if a.coverage and os.path.exists(a.coverage):
        lines += [l for l in open(a.coverage).read().splitlines() if l.strip()]
    show = next((i for i, l in enumerate(lines) if l.startswith("per file")), len(lines))
    write(a.out, lines, a.shortfalls, shortfalls, show)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="part", required=True)
    s = sub.add_parser("soak", help="dist/qualify/soak.txt from soak.js reports")
    s.add_argument("--out", required=True)
    s.add_argument("--shortfalls", required=True, help="file for what fell short of the release counts")
    s.add_argument("--parallel", type=int, required=True)
    s.add_argument("--cores", type=int, required=True)
    s.add_argument("--plan", action="append", default=[], metavar="BUILD:TC:GAMES",
                   help="a release count, e.g. linux-armv6:10+0.1:100 (in the order of the report)")
    s.add_argument("json", nargs="*", help="soak.js --json reports")
    f = sub.add_parser("fuzz", help="dist/qualify/fuzz.txt")
    f.add_argument("--out", required=True)
    f.add_argument("--shortfalls", required=True)
    for name in ("release-runs", "asked", "executed", "seconds", "jobs", "cores", "found", "failed", "interrupted", "corpus", "minimal"):
        f.add_argument("--" + name, type=int, required=True)
    f.add_argument("--coverage-total", default="", help="llvm-cov report's TOTAL row (empty: not measured)")
    f.add_argument("--coverage", default="", help="llvm-cov report file")
    f.add_argument("--blackbox", default="", help="blackbox.js --json report")
    f.add_argument("--faults-dir", default="dist/qualify/blackbox", help="blackbox.js --faults directory")
    f.add_argument("--release-programs", nargs="*", default=[], help="the programs the release runs as black boxes")
    a = p.parse_args()
    soak(a) if a.part == "soak" else fuzz(a)


if __name__ == "__main__":
    sys.exit(main())
