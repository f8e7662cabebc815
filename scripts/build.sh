#!/usr/bin/env bash
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds targets and the instrumented variants (see scripts/targets.sh) and
# puts each program at its place under build/.  One CMake build directory per
# target: build/cmake-NAME, rebuilt incrementally.
#
#   scripts/build.sh [--unit] [NAME...]     (default: every target)
#   scripts/build.sh --exe PATH [--cxx CLANG++]
#                     the optimised native program alone (the release
#                     target), copied to PATH: what `make EXE=PATH [CXX=...]`
#                     does for OpenBench (docs/openbench.md)
#
# What a build makes, where its programs go and what it needs come from the
# table of targets, CMakePresets.json (scripts/targets.py).  The checked
# build makes the unit test program too; --unit is kept for old habits.
# A target whose compiler is missing is skipped with a message, except when
# CI=true, where that is an error.
# Extra CMake arguments can be given in PELLARK_CMAKE_ARGS
# (e.g. PELLARK_CMAKE_ARGS=-DPELLARK_SRC_DIR=/elsewhere/src).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/targets.sh

exe= cxx=
while [ $# -gt 0 ]; do
    case "$1" in
        --unit) shift ;;
        --exe) exe=$2; shift 2 ;;
        --cxx) cxx=$2; shift 2 ;;
        *) break ;;
    esac
done
if [ -n "$exe" ]; then
    set -- release
fi
[ $# -gt 0 ] || set -- $(python3 scripts/targets.py list --kind target)

jobs=${PELLARK_JOBS:-$(nproc 2>/dev/null || echo 2)}
# Run from make, the inner makes would otherwise announce every directory.
unset MAKEFLAGS MFLAGS MAKELEVEL
read -r -a extra <<<"${PELLARK_CMAKE_ARGS:-}"
if [ -n "$cxx" ]; then
    # The profile-guided, link-time build is clang's (its profile format, lld):
    # another clang may stand in, another compiler may not.
    case "$(basename "$cxx")" in
        *clang++*) extra+=("-DCMAKE_CXX_COMPILER=$cxx") ;;
        *) echo "build.sh: the optimised program is built by clang (profile-guided, with lld); CXX=$cxx is not a clang++" >&2; exit 2 ;;
    esac
fi

# The release program is built twice: an instrumented copy (the preset
# release-train) runs the training (scripts/pgo-train.sh), then the real one
# is optimised with its profile.  Every preset marked "trained" in
# CMakePresets.json (the ARM and Windows programs too) is optimised with the
# same profile: they cannot train here (Debian's clang has no profile runtime
# for Windows, and qemu would take minutes), and the code they share with the
# native program is the same code, counted the same way.
train_dir=build/cmake-release-train
profile=$train_dir/pellark.profdata

# configure NAME: (re)configures the preset's build directory.  Configuring
# every time is cheap and applies changed options; the toolchain is fixed when
# the directory is first configured, so a directory configured for another
# compiler starts afresh.  Source locations come from PELLARK_CMAKE_ARGS each
# time, never from an earlier run's cache.
configure() {
    local dir=build/cmake-$1
    if [ -f "$dir/CMakeCache.txt" ]; then
        if { [[ $(target_fact "$1" needs) == *clang++* ]] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' "$dir/CMakeCache.txt"; } ||
            ! grep -q "^PELLARK_TARGET:.*=$1\$" "$dir/CMakeCache.txt"; then
            rm -rf "$dir"
        fi
    fi
    cmake --preset "$1" -Wno-dev --no-warn-unused-cli --log-level=WARNING -UPELLARK_SRC_DIR -UPELLARK_UNIT_DIR \
        "${extra[@]}" >/dev/null
}

# The instrumented native program, and its training run when it is newer than
# the profile.
train_profile() {
    configure release-train
    cmake --build --preset release-train --parallel "$jobs"
    if [ ! -f "$profile" ] || [ "$train_dir/pellark" -nt "$profile" ]; then
        scripts/pgo-train.sh "$train_dir/pellark" "$profile"
    fi
}

status=0 trained=no
for t in "$@"; do
    target_binary "$t" >/dev/null || exit 2
    why=$(build_missing "$t")
    if [ -n "$why" ]; then
        if [ "${CI:-}" = true ]; then
            echo "build.sh: cannot build $t: $why" >&2
            status=1
            continue
        fi
        echo "build.sh: skipping $t ($(target_binary "$t")): $why; scripts/install-deps.sh (as root) installs it" >&2
        continue
    fi
    echo "== $t: $(target_binary "$t")"
    if [ "$(target_fact "$t" trained)" = yes ] && [ "$trained" = no ]; then
        train_profile
        trained=yes
    fi
    configure "$t"
    cmake --build --preset "$t" --parallel "$jobs"
    # The programs go to their places under build/ (the table's "outputs").
    for pair in $(target_fact "$t" outputs); do
        mkdir -p "$(dirname "${pair#*=}")"
        cp -f "build/cmake-$t/${pair%%=*}" "${pair#*=}"
    done
done
if [ -n "$exe" ] && [ "$status" -eq 0 ]; then
    mkdir -p "$(dirname "$exe")"
    cp -f "$(target_binary release)" "$exe"
    echo "build.sh: $exe"
fi
exit $status
