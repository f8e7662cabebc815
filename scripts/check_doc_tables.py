#!/usr/bin/env python3
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that the tables the documents restate say what the tree makes.

    scripts/check_doc_tables.py [--root DIR]

  - README.md's table of archives ("| archive | for |"): exactly the archives
    `make dist` writes (scripts/dist.sh): one per released target of the
    table (CMakePresets.json, through scripts/targets.py), the Debian
    packages, the page's zip and the source, with the release number of the
    file VERSION;
  - docs/development.md's table of targets ("| program | ..."): the
    programs of the table's targets, in its order;
  - docs/development.md's table of labels ("| label | what |"): exactly the
    labels the tests carry (cmake/tests.cmake, CMakeLists.txt);
  - docs/development.md's section "The source": every header of src/ named
    in backquotes (`board` or `evalweights.h`), and every file it names there
    present.
Exit status 0 when all agree, 1 with what differs."""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import targets  # noqa: E402  (the one reader of the table of targets)

DEV = "docs/development.md"


def table(text, header):
    """The first cells (backquotes removed) of the rows of the Markdown table
    whose header row starts with `header`; None when there is none."""
    lines = text.split("\n")
    start = next((i for i, l in enumerate(lines) if l.startswith(header)), None)
    if start is None:
        return None
    cells = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        cells.append(line.split("|")[1].strip().strip("`"))
    return cells


def section(text, title):
    """The text of the section headed `## title`, up to the next heading."""
    m = re.search(rf"^## {re.escape(title)}\n(.*?)(?=^#|\Z)", text, re.M | re.S)
    return m.group(1) if m else None


def archives(root, table_of_targets):
    """The names of the archives `make dist` writes."""
    with open(os.path.join(root, "VERSION"), encoding="utf-8") as f:
        version = f.read().strip()
    released = [t for t in table_of_targets.values() if t["kind"] == "target"]
    names = {f"pellark-{version}-{t['platform']}.{t['archive_ext']}" for t in released if t["platform"]}
    names |= {f"pellark_{version}-1_{t['deb']}.deb" for t in released if t["deb"]}
    if any(t["web"] == "yes" for t in released):
        names.add(f"pellark-{version}-web.zip")
    names.add(f"pellark-{version}-src.tar.gz")
    return names


def labels(root):
    """The labels the tests carry: the second word of each pellark_test call
    and the words given to LABELS or to the list `labels`."""
    found = set()
    for path in ("cmake/tests.cmake", "CMakeLists.txt"):
        with open(os.path.join(root, path), encoding="utf-8") as f:
            text = "\n".join(l for l in f.read().split("\n") if not l.lstrip().startswith("#"))
        found |= set(re.findall(r"\bpellark_test\(\s*\S+\s+([a-z0-9]+)\s", text))
        found |= set(re.findall(r"\bLABELS\s+([a-z0-9]+)\b", text))
        for words in re.findall(r"\b(?:set|list)\(\s*(?:APPEND\s+)?labels\s+([a-z0-9 ]+)\)", text):
            found |= set(words.split())
    return found


def differ(what, listed, actual):
    """The problems of a listing against what is there."""
    if listed is None:
        return [f"{what}: no such table"]
    out = [f"{what} names {n}, which is not made" for n in sorted(set(listed) - set(actual))]
    out += [f"{what} lacks {n}" for n in sorted(set(actual) - set(listed))]
    return out


def check(root):
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    with open(os.path.join(root, DEV), encoding="utf-8") as f:
        dev = f.read()
    table_of_targets = targets.load(os.path.join(root, "CMakePresets.json"))
    problems = differ("README.md's table of archives", table(readme, "| archive |"),
                      archives(root, table_of_targets))
    programs = [t["program"] for t in table_of_targets.values() if t["kind"] == "target"]
    listed = table(dev, "| program |")
    problems += differ(f"{DEV}'s table of targets", listed, programs)
    if listed is not None and set(listed) == set(programs) and listed != programs:
        problems.append(f"{DEV}'s table of targets is not in the order of CMakePresets.json: {' '.join(programs)}")
    problems += differ(f"{DEV}'s table of labels", table(dev, "| label |"), labels(root))
    source = section(dev, "The source")
    if source is None:
        problems.append(f"{DEV} has no section \"The source\"")
    else:
        named = set(re.findall(r"`([^`]+)`", source))
        headers = sorted(f[:-2] for f in os.listdir(os.path.join(root, "src")) if f.endswith(".h"))
        problems += [f"{DEV}'s section \"The source\" does not name the module {h}" for h in headers
                     if h not in named and f"{h}.h" not in named]
        problems += [f"{DEV}'s section \"The source\" names {n}, which src/ lacks" for n in sorted(named)
                     if re.fullmatch(r"\w+\.(h|cpp)", n) and not os.path.exists(os.path.join(root, "src", n))]
    return problems


def main(argv):
    ap = argparse.ArgumentParser(prog="check_doc_tables", description=__doc__.split("\n\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter,
                                 epilog="\n\n".join(__doc__.split("\n\n")[1:]))
    ap.add_argument("--root", default=targets.ROOT, help="the repository (default: the one holding this script)")
    args = ap.parse_args(argv)
    problems = check(args.root)
    for p in problems:
        print(f"check-doc-tables: FAIL: {p}")
    if problems:
        return 1
    print("check-doc-tables: the tables of archives, targets and labels and the list of modules agree with the tree")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
