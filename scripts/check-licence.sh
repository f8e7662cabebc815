#!/usr/bin/env bash
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of the repository carries the copyright line and under it
# the licence's SPDX line within its first three lines; data files
# (conversations, corpora, lock files, texts) do not need them.
set -euo pipefail
cd "$(dirname "$0")/.."
tag='SPDX-License-Identifier: GPL-3.0-or-later'
holder='Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)'
missing=0
while IFS= read -r -d '' f; do
    case "$f" in
        *.cpp | *.h | *.c | *.js | *.mjs | *.py | *.sh | *.cmake | *.rc.in | CMakeLists.txt | Makefile | .ci/run) ;;
        *) continue ;;
    esac
    if ! head -n 3 -- "$f" | grep -qF "$tag"; then
        echo "check-licence: $f has no \"$tag\" line"
        missing=$((missing + 1))
    elif ! head -n 3 -- "$f" | grep -B1 -F "$tag" | head -n 1 | grep -qF "$holder"; then
        echo "check-licence: $f has no \"$holder\" line above its licence line"
        missing=$((missing + 1))
    fi
done < <(python3 scripts/source_files.py --worktree -z)
[ "$missing" -eq 0 ] || exit 1
echo "check-licence: every source file names its copyright holder and its licence"
