#!/usr/bin/env python3
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""The facts of every target, read from the one table: CMakePresets.json.

Each configure preset is a build; its "vendor" -> "pellark" record says what
the scripts need beyond CMake's own settings (the program's place, the files
the build copies there, the tools the build needs, the archive's platform
name), and the emulator that runs a cross target is the preset's
CMAKE_CROSSCOMPILING_EMULATOR, so the same words run it in CTest and in the
scripts.  Kinds: "target" (a program that is built, tested and, when it has a
platform, released), "variant" (an instrumented build of the tests),
"internal" (the profile's training build).

    scripts/targets.py list [--kind KIND]... [--where FIELD[=VALUE]]
                        the names, in the table's order: of those kinds, and
                        whose FIELD is VALUE (without =VALUE: is not empty)
    scripts/targets.py get NAME FIELD         one fact (see FIELDS)
    scripts/targets.py missing build|run|use NAME
                        why NAME cannot be built, run (its emulator is
                        missing) or used (run, or it is not built) here;
                        nothing when it can

This is the one reader of the table: the shell scripts ask it for the facts
they need (scripts/targets.sh wraps the common questions), the Python ones
import it.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PRESETS = os.path.join(ROOT, "CMakePresets.json")

FIELDS = {
    "kind": "target, variant or internal",
    "program": "the program's path from the tree's root",
    "outputs": "built-file=destination pairs the build copies, space separated",
    "needs": "the commands the build needs, space separated",
    "trained": "yes when the build optimises with the native training run's profile",
    "emulator": "the words that run a cross program (empty for native)",
    "command": "the command line that starts the program, as the tests run it",
    "runner": "one word naming how it is run: native, qemu-arm, wine, ...",
    "eol": "the line ending the program prints: lf or crlf",
    "platform": "the release archive's platform name (empty: not released)",
    "platform_text": "the platform in words, for the release notes",
    "archive_ext": "tar.gz or zip",
    "family": "win or linux: which lines of the release README are its own",
    "web": "yes when the browser page's archive carries the program",
    "deb": "the Debian architecture whose package carries the program (empty: none)",
    "build_targets": "the CMake targets a build makes (empty: the default ones)",
    "display": "a line that describes the build",
}


def runner_word(emulator):
    """The emulator as one word: its command, then its options in brackets
    ("qemu-arm(cpu=arm1176)"); a script it runs (web/pellark-node.mjs) is
    left out, a native program is "native"."""
    words = [w for w in emulator if "/" not in w]
    if not words:
        return "native"
    options, i = [], 1
    while i < len(words):
        name = words[i].lstrip("-")
        if i + 1 < len(words) and not words[i + 1].startswith("-"):
            options.append(f"{name}={words[i + 1]}")
            i += 2
        else:
            options.append(name)
            i += 1
    return words[0] + (f"({','.join(options)})" if options else "")


def load(path=PRESETS):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    configure = {p["name"]: p for p in data["configurePresets"]}
    builds = {p["name"]: p for p in data.get("buildPresets", [])}

    def resolved(name):
        """cacheVariables, vendor record and toolchain after "inherits"."""
        p = configure[name]
        cache, vendor, toolchain = {}, {}, None
        parents = p.get("inherits", [])
        for parent in [parents] if isinstance(parents, str) else parents:
            c, v, t = resolved(parent)
            cache.update(c)
            for k, x in v.items():
                vendor[k] = vendor.get(k, []) + x if k == "needs" else x
            toolchain = t or toolchain
        cache.update(p.get("cacheVariables", {}))
        for k, x in p.get("vendor", {}).get("pellark", {}).items():
            vendor[k] = vendor.get(k, []) + x if k == "needs" else x
        return cache, vendor, p.get("toolchainFile", toolchain)

    targets = {}
    for name, p in configure.items():
        if p.get("hidden"):
            continue
        cache, v, toolchain = resolved(name)
        # The scripts run from the tree's root: its paths are relative to it.
        emulator = [w.replace("${sourceDir}/", "") for w in str(cache.get("CMAKE_CROSSCOMPILING_EMULATOR", "")).split(";") if w]
        program = v.get("program", "")
        command = emulator + ([v["relay"]] if v.get("relay") else []) + ([program] if program else [])
        platform = v.get("platform", "")
        targets[name] = {
            "kind": v.get("kind", "internal"),
            "program": program,
            "outputs": " ".join(f"{k}={d}" for k, d in v.get("outputs", {}).items()),
            "needs": " ".join(dict.fromkeys(v.get("needs", []))),
            "trained": "yes" if v.get("trained") else "no",
            "emulator": " ".join(emulator),
            "command": " ".join(command),
            "runner": runner_word(emulator),
            "eol": v.get("eol", "lf"),
            "platform": platform,
            "platform_text": v.get("platformText", ""),
            "archive_ext": "zip" if v.get("eol") == "crlf" else "tar.gz",
            "family": "win" if v.get("eol") == "crlf" else "linux",
            "web": "yes" if v.get("web") else "no",
            "deb": v.get("deb", ""),
            "build_targets": " ".join(builds.get(name, {}).get("targets", [])),
            "display": p.get("displayName", ""),
            "toolchain": toolchain or "",
        }
    return targets


def fact(name, field):
    """One fact of one build; None, with the shell scripts' diagnostic on
    stderr, when the table has no such build."""
    targets = load()
    if name not in targets:
        print(f"unknown target: {name}", file=sys.stderr)
        return None
    return targets[name][field]


def all_targets():
    """The names of the programs that are built for users, in the table's order."""
    return [n for n, t in load().items() if t["kind"] == "target"]


def clang_tool(tool):
    """TOOL is on the PATH or beside clang itself, where clang finds it
    (Debian's versioned llvm packages put ld.lld there)."""
    if shutil.which(tool):
        return True
    clang = shutil.which("clang++")
    if clang is None:
        return False
    return os.access(os.path.join(os.path.dirname(os.path.realpath(clang)), tool), os.X_OK)


def clang_prints(*args):
    """What clang++ prints for a query of its own (empty without clang++)."""
    try:
        return subprocess.run(["clang++", *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True).stdout.strip()
    except OSError:
        return ""


def wasm_runtime_missing():
    """Which of the C library, the C++ library and the compiler runtime for
    wasm32-wasi the installed clang lacks (with its package)."""
    for file, package in (("libc.a", "wasi-libc"), ("libc++.a", "libc++-dev-wasm32")):
        if clang_prints("--target=wasm32-wasi", f"-print-file-name={file}") == file:
            return f"{file} for wasm32-wasi not found (package {package})"
    runtime = clang_prints("--target=wasm32-wasi", "-print-libgcc-file-name")
    if not (runtime and os.path.exists(runtime)):
        return "the compiler runtime for wasm32-wasi not found (package libclang-rt-dev-wasm32)"
    return ""


def build_missing(target):
    """Why the build cannot be made here; empty when it can."""
    if not shutil.which("cmake"):
        return "cmake not found"
    for tool in target["needs"].split():
        if tool in ("ld.lld", "wasm-ld", "llvm-profdata"):
            if not clang_tool(tool):
                return f"{tool} not found"
        elif tool == "wasm32-wasi-runtime":
            return wasm_runtime_missing()
        elif not shutil.which(tool):
            return f"{tool} not found"
    return ""


def wine_prefix():
    """The wine prefix in use (wine's own default unless WINEPREFIX is set)."""
    return os.environ.get("WINEPREFIX") or os.path.join(os.path.expanduser("~"), ".wine")


def run_missing(target):
    """Why the program cannot be run here (its emulator is missing); empty
    when it can."""
    emulator = target["emulator"].split()[:1]
    if not emulator:
        return ""
    emulator = emulator[0]
    if emulator.startswith("qemu-"):
        return "" if shutil.which(emulator) else f"{emulator} not found (package qemu-user)"
    if emulator == "wine":
        loader, package = "/usr/lib/wine/wine64", "wine64"
        if target["platform"] == "windows-x86":
            loader, package = "/usr/lib/wine/wine", "wine32:i386"
        if not shutil.which("wine"):
            return "wine not found (package wine)"
        if os.path.exists("/usr/lib/wine") and not os.access(loader, os.X_OK):
            return f"{loader} not found (package {package})"
        if not os.path.isfile(os.path.join(wine_prefix(), "system.reg")):
            return f"no wine prefix at {wine_prefix()} (scripts/install-deps.sh creates it)"
        return ""
    return "" if shutil.which(emulator) else f"{emulator} not found"


def use_missing(target):
    """Why the program cannot be run here: its runner is missing or it is not
    built; empty when it can."""
    why = run_missing(target)
    if not why and not os.access(os.path.join(ROOT, target["program"]), os.X_OK):
        why = f"{target['program']} is not built"
    return why


MISSING = {"build": build_missing, "run": run_missing, "use": use_missing}


def wine_environ():
    """The environment of a wine run: silent, and never offering to install
    Mono or Gecko."""
    return dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")


def wine_warm_up():
    """Starts wine once before the real runs, so that a prefix update after a
    wine upgrade (announced on stderr) happens here and not inside a
    measurement, and the wine server is already up."""
    try:
        subprocess.run(["wine", "cmd.exe", "/c", "exit"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env=wine_environ())
    except OSError:
        pass


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                 epilog="fields: " + "; ".join(f"{k}: {v}" for k, v in FIELDS.items()))
    sub = ap.add_subparsers(dest="command", required=True)
    ls = sub.add_parser("list", help="the names, in the table's order")
    ls.add_argument("--kind", action="append", choices=["target", "variant", "internal"],
                    help="only builds of this kind (may be repeated)")
    ls.add_argument("--where", metavar="FIELD[=VALUE]",
                    help="only builds whose FIELD is VALUE (without =VALUE: is not empty)")
    get = sub.add_parser("get", help="one fact of one build")
    get.add_argument("name")
    get.add_argument("field", choices=sorted(FIELDS))
    missing = sub.add_parser("missing", help="why a build cannot be made, run or used here")
    missing.add_argument("what", choices=sorted(MISSING))
    missing.add_argument("name")
    args = ap.parse_args(argv)
    targets = load()
    if args.command == "list":
        field, _, value = (args.where or "").partition("=")
        if field and field not in FIELDS:
            ap.error(f"unknown field {field!r}")
        print(" ".join(n for n, t in targets.items()
                       if (not args.kind or t["kind"] in args.kind)
                       and (not field or (t[field] == value if value else t[field]))))
        return 0
    if args.name not in targets:
        print(f"targets.py: unknown target {args.name!r} (known: {' '.join(targets)})", file=sys.stderr)
        return 2
    if args.command == "get":
        print(targets[args.name][args.field])
    else:
        why = MISSING[args.what](targets[args.name])
        if why:
            print(why)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
