#!/usr/bin/env python3
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""The files of the source tree, one path a line (with -z, NUL-separated),
relative to the tree's root, sorted.

    scripts/source_files.py [--root DIR] [--worktree] [-z]

In a git clone (DIR is the top of its work tree) they are the committed
files (git ls-tree HEAD, what `git archive` writes) or, with --worktree, the
files as they are now, tracked and new ones, as git sees them.  Anywhere else
(an unpacked source archive, a staged copy) they are every file under DIR but
what the tree's .gitignore leaves out, so that the same tree gives the same
list with or without git."""
import argparse
import fnmatch
import os
import subprocess
import sys


def git_toplevel(root):
    try:
        p = subprocess.run(["git", "-C", root, "rev-parse", "--show-toplevel"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    except OSError:
        return None
    return p.stdout.strip() if p.returncode == 0 else None


def from_git(root, worktree):
    if worktree:
        cmd = ["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"]
    else:
        cmd = ["git", "-C", root, "ls-tree", "-r", "-z", "--name-only", "HEAD"]
    out = subprocess.run(cmd, stdout=subprocess.PIPE, check=True).stdout.decode()
    names = [n for n in out.split("\0") if n]
    # A file deleted but not yet committed is not there to copy.
    return [n for n in names if not worktree or os.path.lexists(os.path.join(root, n))]


def ignore_patterns(root):
    """The .gitignore lines: "name/" leaves out a directory at any depth,
    "pattern" a file or directory whose name matches, and a pattern with a
    slash before its end ("web/openings.txt") the path from the root that
    matches it, as git reads them."""
    try:
        with open(os.path.join(root, ".gitignore"), encoding="utf-8") as f:
            lines = [line.strip() for line in f]
    except FileNotFoundError:
        lines = []
    return [line for line in lines if line and not line.startswith("#")]


def ignored(path, is_dir, patterns):
    name = os.path.basename(path)
    for p in patterns:
        if p.startswith("!") or "**" in p:
            sys.exit(f"source_files.py: .gitignore pattern {p!r} is beyond what this reader knows")
        dir_only = p.endswith("/")
        if dir_only and not is_dir:
            continue
        p = p.rstrip("/")
        # A slash left in the pattern anchors it at the root: it is matched
        # against the whole path, each * within one path component.
        if "/" in p:
            parts = p.lstrip("/").split("/")
            here = path.split(os.sep)
            if len(parts) == len(here) and all(fnmatch.fnmatchcase(h, q) for h, q in zip(here, parts)):
                return True
        elif fnmatch.fnmatchcase(name, p):
            return True
    return False


def from_walk(root):
    patterns = ignore_patterns(root)
    names = []
    for here, dirs, files in os.walk(root):
        rel = os.path.relpath(here, root)
        def path(n):
            return n if rel == "." else os.path.join(rel, n)
        dirs[:] = [d for d in dirs if d != ".git" and not ignored(path(d), True, patterns)]
        names += [path(f) for f in files if not ignored(path(f), False, patterns)]
    return names


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap.add_argument("--worktree", action="store_true", help="in a git clone: the files as they are now")
    ap.add_argument("-z", action="store_true", help="NUL-separated")
    args = ap.parse_args(argv)
    root = os.path.realpath(args.root)
    top = git_toplevel(root)
    names = from_git(root, args.worktree) if top and os.path.realpath(top) == root else from_walk(root)
    end = "\0" if args.z else "\n"
    sys.stdout.write("".join(n + end for n in sorted(names)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
