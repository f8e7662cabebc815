# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# The commit of the source tree and its time, with or without git, for the
# scripts that make reproducible archives and packages (scripts/dist.sh,
# scripts/deb.sh).  Source it from the repository root:  . scripts/source-stamp.sh

# The stamp a staged tree and the source archive carry: the commit and its
# time, which a tree outside git (an unpacked source archive) reads back, so
# that its `make dist` writes the same bytes as the clone's.
stamp=SOURCE-STAMP

# in_git_clone: this tree is the top of a git work tree (an unpacked source
# archive under another clone's build/ is not).
in_git_clone() {
    local top
    top=$(git rev-parse --show-toplevel 2>/dev/null) && [ "$(cd "$top" && pwd -P)" = "$(pwd -P)" ]
}

stamp_field() {  # stamp_field NAME: its value in the stamp, if there is one
    [ -f "$stamp" ] && sed -n "s/^$1=//p" "$stamp" | head -n 1
}

# The commit's time, or SOURCE_DATE_EPOCH when set; outside a git clone, the
# stamp's; with neither, the oldest time a zip entry holds.
source_epoch() {
    local t
    if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
        echo "$SOURCE_DATE_EPOCH"
    elif in_git_clone; then
        git log -1 --format=%ct HEAD
    elif t=$(stamp_field SOURCE_DATE_EPOCH) && [ -n "$t" ]; then
        echo "$t"
    else
        echo 315532800
    fi
}

source_commit() {
    local c
    if in_git_clone; then
        git rev-parse HEAD
    elif c=$(stamp_field commit) && [ -n "$c" ]; then
        echo "$c"
    else
        echo unknown
    fi
}
