#!/usr/bin/env python3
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

    scripts/targets.py list [--kind KIND]     the names, in the table's order
    scripts/targets.py get NAME FIELD         one fact (see FIELDS)
    scripts/targets.py shell                  the facts as bash arrays, for
                                              scripts/targets.sh
"""
import argparse
import json
import os
import shlex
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


def shell(targets):
    """Bash: PELLARK_TARGETS, PELLARK_BUILDS and one associative array per field."""
    lines = [
        "PELLARK_TARGETS=" + shlex.quote(" ".join(n for n, t in targets.items() if t["kind"] == "target")),
        "PELLARK_VARIANTS=" + shlex.quote(" ".join(n for n, t in targets.items() if t["kind"] == "variant")),
        "PELLARK_BUILDS=" + shlex.quote(" ".join(targets)),
    ]
    for field in list(FIELDS) + ["toolchain"]:
        array = "PELLARK_T_" + field.upper()
        lines.append(f"declare -gA {array}=(" + " ".join(
            f"[{shlex.quote(n)}]={shlex.quote(t[field])}" for n, t in targets.items()) + ")")
    return "\n".join(lines)


def target_fact(function, *args):
    """What a function of scripts/targets.sh (which also knows how to run and
    warm up a target) prints for args, its last newline removed, run from the
    repository root; None when it fails, its own diagnostic then on stderr."""
    import subprocess
    p = subprocess.run(["bash", "-c", '. scripts/targets.sh && "$@"', "targets.sh", function, *args],
                       cwd=ROOT, stdout=subprocess.PIPE, text=True)
    if p.returncode != 0:
        return None
    return p.stdout.rstrip("\n")


def all_targets():
    """The names of the programs that are built for users, in the table's order."""
    return [n for n, t in load().items() if t["kind"] == "target"]


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                 epilog="fields: " + "; ".join(f"{k}: {v}" for k, v in FIELDS.items()))
    sub = ap.add_subparsers(dest="command", required=True)
    ls = sub.add_parser("list", help="the names, in the table's order")
    ls.add_argument("--kind", choices=["target", "variant", "internal"])
    get = sub.add_parser("get", help="one fact of one build")
    get.add_argument("name")
    get.add_argument("field", choices=sorted(FIELDS))
    sub.add_parser("shell", help="the facts as bash arrays")
    args = ap.parse_args(argv)
    targets = load()
    if args.command == "list":
        print(" ".join(n for n, t in targets.items() if not args.kind or t["kind"] == args.kind))
    elif args.command == "get":
        if args.name not in targets:
            print(f"targets.py: unknown target {args.name!r} (known: {' '.join(targets)})", file=sys.stderr)
            return 2
        print(targets[args.name][args.field])
    else:
        print(shell(targets))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
