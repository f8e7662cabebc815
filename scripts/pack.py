#!/usr/bin/env python3
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a release archive whose bytes depend only on the files it holds.

Usage:
    pack.py OUT.tar.gz|OUT.zip DIRNAME EPOCH FILE[=NAME]...

Every FILE goes into the archive as DIRNAME/NAME (NAME defaults to the file's
own base name), after the entry of the directory DIRNAME/ itself, in sorted
order.  Nothing of the machine that packs shows: every entry carries the time
EPOCH (seconds since 1970, UTC), owner and group 0 with no user names, mode
0755 for programs (a file with any execute bit) and 0644 for the rest; the
gzip header holds no name and no time; the zip entries carry no extra fields.
"""

import gzip
import io
import os
import sys
import tarfile
import time
import zipfile

# The oldest time a zip entry can hold.
ZIP_EPOCH = 315532800  # 1980-01-01 00:00:00 UTC


def entries(dirname, members):
    """(archive name, source path, mode) for each file, sorted by name."""
    out = []
    for member in members:
        path, _, name = member.partition("=")
        name = name or os.path.basename(path)
        mode = 0o755 if os.stat(path).st_mode & 0o111 else 0o644
        out.append((f"{dirname}/{name}", path, mode))
    names = [e[0] for e in out]
    if len(set(names)) != len(names):
        sys.exit(f"pack.py: two files named alike in {names}")
    return sorted(out)


def write_tar_gz(out, dirname, epoch, files):
    def info(name, mode, kind=tarfile.REGTYPE, size=0):
        ti = tarfile.TarInfo(name)
        ti.type, ti.mode, ti.size, ti.mtime = kind, mode, size, epoch
        ti.uid = ti.gid = 0
        ti.uname = ti.gname = ""
        return ti

    raw = io.BytesIO()
    # ustar: no extended headers, so no access or change times.
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.USTAR_FORMAT) as tar:
        tar.addfile(info(dirname + "/", 0o755, tarfile.DIRTYPE))
        for name, path, mode in files:
            with open(path, "rb") as f:
                data = f.read()
            tar.addfile(info(name, mode, size=len(data)), io.BytesIO(data))
    with open(out, "wb") as f:
        # The gzip header: no file name, the time field 0 (as gzip -n).
        with gzip.GzipFile(filename="", mode="wb", fileobj=f, compresslevel=9, mtime=0) as gz:
            gz.write(raw.getvalue())


def write_zip(out, dirname, epoch, files):
    stamp = time.gmtime(max(epoch, ZIP_EPOCH))[:6]

    def info(name, mode, is_dir=False):
        zi = zipfile.ZipInfo(name, date_time=stamp)
        zi.create_system = 3  # the mode bits below are Unix ones
        zi.external_attr = ((0o040000 if is_dir else 0o100000) | mode) << 16 | (0x10 if is_dir else 0)
        zi.compress_type = zipfile.ZIP_STORED if is_dir else zipfile.ZIP_DEFLATED
        return zi

    with zipfile.ZipFile(out, "w") as z:
        z.writestr(info(dirname + "/", 0o755, is_dir=True), b"")
        for name, path, mode in files:
            with open(path, "rb") as f:
                z.writestr(info(name, mode), f.read(), compresslevel=9)


def main(argv):
    if len(argv) < 5:
        sys.exit(__doc__)
    out, dirname, epoch, members = argv[1], argv[2], int(argv[3]), argv[4:]
    files = entries(dirname, members)
    tmp = out + ".part"
    if out.endswith(".tar.gz"):
        write_tar_gz(tmp, dirname, epoch, files)
    elif out.endswith(".zip"):
        write_zip(tmp, dirname, epoch, files)
    else:
        sys.exit(f"pack.py: {out}: neither .tar.gz nor .zip")
    os.replace(tmp, out)


if __name__ == "__main__":
    main(sys.argv)
