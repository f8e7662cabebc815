#!/usr/bin/env bash
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# Times perft on the public reference positions with the release build and
# prints nodes per second for each (a speed benchmark; the counts themselves are
# checked by `make test`).
#
#   scripts/perft-bench.sh [ENGINE]      (default build/pellark)
set -euo pipefail
cd "$(dirname "$0")/.."
engine=${1:-build/pellark}

positions=(
    "startpos|6"
    "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -|5"
    "fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -|6"
    "fen r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1|5"
    "fen rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8|5"
    "fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10|5"
)

total_nodes=0
total_ms=0
for entry in "${positions[@]}"; do
    pos=${entry%|*}
    depth=${entry##*|}
    out=$(printf 'position %s\nperft %s\nquit\n' "$pos" "$depth" | "$engine")
    ms=$(sed -n 's/^time(ms) = //p' <<<"$out")
    nodes=$(sed -n 's/^perft([0-9]*) = //p' <<<"$out")
    total_nodes=$((total_nodes + nodes))
    total_ms=$((total_ms + ms))
    printf '%-80s depth %s  %12s nodes  %6s ms  %6s Mnps\n' "${pos#fen }" "$depth" "$nodes" "$ms" \
        "$(( ms > 0 ? nodes / ms / 1000 : 0 ))"
done
printf 'total %s nodes in %s ms: %s Mnps\n' "$total_nodes" "$total_ms" "$(( total_ms > 0 ? total_nodes / total_ms / 1000 : 0 ))"
