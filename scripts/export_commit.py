#!/usr/bin/env python3
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""Exports a commit's tree into build/compare/<sha>, once, for a build of its own.

    scripts/export_commit.py REV

Prints the commit's short hash and the directory (relative to the repository
root), separated by a space.  The directory is reused while its `.exported`
mark is there; a broken export is made again.  Used by scripts/bench_compare.py
and scripts/ab.sh, which then build the commit there with its own scripts, so
that the two share their builds."""
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class ExportError(Exception):
    pass


def export_commit(rev):
    """(short sha, directory relative to ROOT) of `rev`, exported if it was not."""
    sha = subprocess.run(["git", "rev-parse", "--short=12", rev + "^{commit}"], cwd=ROOT,
                         capture_output=True, text=True)
    if sha.returncode != 0:
        raise ExportError(sha.stderr.strip() or f"no commit {rev}")
    sha = sha.stdout.strip()
    rel = os.path.join("build", "compare", sha)
    full = os.path.join(ROOT, rel)
    if not os.path.isfile(os.path.join(full, ".exported")):
        shutil.rmtree(full, ignore_errors=True)
        os.makedirs(full)
        archive = subprocess.Popen(["git", "archive", sha], cwd=ROOT, stdout=subprocess.PIPE)
        untar = subprocess.run(["tar", "-x", "-C", full], stdin=archive.stdout)
        archive.stdout.close()
        if archive.wait() != 0 or untar.returncode != 0:
            raise ExportError(f"git archive {sha} failed")
        open(os.path.join(full, ".exported"), "w").close()
    return sha, rel


def main(argv):
    if len(argv) != 1 or argv[0].startswith("-"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        sha, rel = export_commit(argv[0])
    except ExportError as e:
        print(f"export_commit: {e}", file=sys.stderr)
        return 1
    print(sha, rel)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
