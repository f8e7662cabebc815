#!/usr/bin/env python3
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""Takes one program out of its release archive in dist/ and checks it is the
program dist/BENCH names (its SHA-256), so that the qualification runs what
is shipped; prints the program's path.

    scripts/release_program.py --platform linux-x86-64 --out build/qualify/bin/release

dist/BENCH (scripts/dist.sh) starts "# Pellark VERSION, commit ..." and has a
line "ARCHIVE PROGRAM SHA256 RUN-BY TOTAL" for each archive, PROGRAM being
the member pellark-VERSION-PLATFORM/...; the archive is a .zip (Windows) or a
.tar.gz.  Whatever OUT held before is removed."""
import argparse
import hashlib
import os
import re
import shutil
import stat
import sys
import tarfile
import zipfile


def find(bench, platform):
    """(archive, member, sha256) of the platform's program in dist/BENCH."""
    with open(bench, encoding="utf-8") as f:
        lines = f.read().split("\n")
    version = re.match(r"# Pellark ([0-9.]*),", lines[0]) if lines else None
    if not version:
        sys.exit(f"release-program: {bench} does not start with \"# Pellark VERSION, ...\"")
    prefix = f"pellark-{version.group(1)}-{platform}/"
    for line in lines[1:]:
        words = line.split()
        if line.startswith("#") or len(words) < 3:
            continue
        if words[1].startswith(prefix):
            return words[0], words[1], words[2]
    sys.exit(f"release-program: {bench} names no program of {prefix}")


def extract(archive, member, out):
    """Extracts member of archive under out; returns its path."""
    if archive.endswith(".zip"):
        with zipfile.ZipFile(archive) as z:
            z.extract(member, out)
    else:
        # Python from 3.11.4 on wants to be told how far to trust an archive.
        trust = {"filter": "data"} if hasattr(tarfile, "data_filter") else {}
        with tarfile.open(archive, "r:gz") as t:
            t.extract(member, out, **trust)
    path = os.path.join(out, member)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    return path


def main(argv):
    ap = argparse.ArgumentParser(prog="release-program", description=__doc__.split("\n\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter,
                                 epilog="\n\n".join(__doc__.split("\n\n")[1:]))
    ap.add_argument("--platform", required=True, help="the platform of the archive (scripts/targets.sh target_platform)")
    ap.add_argument("--out", required=True, help="the directory to unpack into")
    ap.add_argument("--dist", default="dist", help="where the archives and BENCH are (default dist)")
    args = ap.parse_args(argv)
    archive, member, want = find(os.path.join(args.dist, "BENCH"), args.platform)
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    try:
        path = extract(os.path.join(args.dist, archive), member, args.out)
    except (OSError, KeyError, zipfile.BadZipFile, tarfile.TarError) as e:
        sys.exit(f"release-program: cannot take {member} out of {archive}: {e}")
    with open(path, "rb") as f:
        have = hashlib.sha256(f.read()).hexdigest()
    if have != want:
        sys.exit(f"qualify: {member} of {archive} is not the program dist/BENCH names")
    print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
