#!/usr/bin/env bash
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# The training run of the profile-guided release build: the benchmark and a
# perft from the start position on the instrumented program, merged into one
# profile.  Both runs are fixed to the node, so the profile (and with it the
# optimised program) is the same on every build.
#
#   scripts/pgo-train.sh INSTRUMENTED_PROGRAM PROFILE_OUT
set -euo pipefail
cd "$(dirname "$0")/.."
program=$1 out=$2
raw=$(dirname "$out")/profiles
rm -rf "$raw"
mkdir -p "$raw"
echo "pgo-train: training $program"
LLVM_PROFILE_FILE="$raw/bench.profraw" \
    python3 tests/e2e/driver.py --hold-until 'nodes = ' -- "$program" bench >/dev/null
printf 'position startpos\nperft 5\nquit\n' | LLVM_PROFILE_FILE="$raw/perft.profraw" "$program" >/dev/null
# The profile tool of the clang that built the program, as clang itself finds it.
PATH=$PATH:$(dirname "$(readlink -f "$(command -v clang++)")")
llvm-profdata merge -o "$out.tmp" "$raw"/*.profraw
mv -f "$out.tmp" "$out"
