#!/usr/bin/env bash
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# An A/B match between two builds or settings of the engine
# (tests/ab/ab.js; `node tests/ab/ab.js --help` lists its options).
#
#   scripts/ab.sh [ab.js options] PLAYER_A PLAYER_B
#   make ab A=<player> B=<player> [GAMES=400] [TC=10+0.1] [PARALLEL=N] [SPRT="elo0 elo1"] [QUIET=1] [FIRST_PAIR=N]
#
# A player is `work` (the work tree's build/pellark, built by scripts/build.sh
# release) or a commit (exported into build/compare/<sha> by
# scripts/export_commit.py and built there with its own scripts, as
# scripts/bench-compare.sh does, so the two share builds),
# or `cmd:` and the command of another UCI engine (its arguments are the words
# up to the first NAME=VALUE), then any NAME=VALUE options for that side, e.g.
# "HEAD~1 Hash=64" or "cmd:/usr/games/stockfish UCI_LimitStrength=true
# UCI_Elo=1600".  The games go to build/ab/<A>_vs_<B>.pgn, the summary to
# build/ab/<A>_vs_<B>.txt too.
set -euo pipefail
cd "$(dirname "$0")/.."

args=() players=()
while [ $# -gt 0 ]; do
    case "$1" in
        --quiet) args+=("$1"); shift ;;
        --*) args+=("$1" "${2:-}"); shift 2 || shift ;;
        *) players+=("$1"); shift ;;
    esac
done
[ ${#players[@]} -eq 2 ] || { echo "usage: scripts/ab.sh [ab.js options] PLAYER_A PLAYER_B" >&2; exit 2; }

# chess.js of the self-play referee, installed as scripts/selfplay.sh does.
. scripts/targets.sh
npm_ci_pinned tests/selfplay

# side PLAYER A|B: the engine's arguments to ab.js for one player, built first.
built_work=no
side() {
    local rev words bin name args=()
    read -r rev words <<<"$1"
    read -r -a words <<<"$words"
    if [[ $rev == cmd:* ]]; then
        bin=${rev#cmd:} name=$(basename "$bin")
        while [ ${#words[@]} -gt 0 ] && [[ ${words[0]} != *=* ]]; do
            args+=("${words[0]}")
            words=("${words[@]:1}")
        done
        command -v "$bin" >/dev/null || { echo "ab: cannot run $bin" >&2; exit 2; }
    elif [ "$rev" = work ]; then
        if [ "$built_work" = no ]; then
            echo "ab: building the work tree" >&2
            scripts/build.sh release >/dev/null
            built_work=yes
        fi
        # Relative to the tree, where the games run: the summaries name no
        # path of this machine.
        bin=build/pellark name=work
    else
        local sha dir
        read -r sha dir <<<"$(python3 scripts/export_commit.py "$rev")"
        [ -n "$dir" ] || exit 2
        if [ ! -x "$dir/build/pellark" ]; then
            echo "ab: building $sha in $dir" >&2
            (cd "$dir" && scripts/build.sh release >/dev/null)
        fi
        bin=$dir/build/pellark name="$rev ($sha)"
    fi
    out+=("--engine-$2" "$bin" "--name-$2" "$name")
    for a in "${args[@]}"; do out+=("--arg-$2" "$a"); done
    for o in "${words[@]}"; do out+=("--option-$2" "$o"); done
}
out=()
side "${players[0]}" a
side "${players[1]}" b
name=$(printf '%s_vs_%s' "${players[0]}" "${players[1]}" | tr -c 'A-Za-z0-9.=+-' '_')
# A part of a match played in parts keeps its own files.
for ((i = 0; i + 1 < ${#args[@]}; i++)); do
    [ "${args[i]}" = --first-pair ] && name+="_from_pair_${args[i+1]}"
done
exec node tests/ab/ab.js --out "build/ab/$name" "${out[@]}" "${args[@]}"
