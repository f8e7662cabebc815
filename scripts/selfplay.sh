#!/usr/bin/env bash
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# Self-play through the UCI protocol: tests/selfplay/referee.js plays games
# between two processes of the engine with real clocks, and fails on an illegal
# move, a loss on time, a crash, an unclean exit or an engine that stops
# answering.
#
#   scripts/selfplay.sh quick|long [NAME...]        targets of scripts/targets.sh
#                                                   (default: release arm armv6 arm64 win64 win32)
#   scripts/selfplay.sh quick|long -- COMMAND...    any command, e.g.
#                                                   `-- qemu-arm build/arm/pellark`
#
# A target is played exactly as the conversations run it (target_command of
# scripts/targets.sh); one that is not built or cannot be run here is skipped
# with the reason, and is a failure when CI=true.  A command run by qemu-* or
# wine gets the settings below for it.
#
#   quick: the referee's own tests (tests/selfplay/referee.test.js; skipped
#          when they passed before for the same files), then
#          native 4 games at 1+0.02 s, qemu 2 games at 4+0.1 s,
#          wine 2 games at 1+0.02 s (one at a time);
#          and games with pondering (referee --ponder) for release and win64:
#          native 4 games at 1+0.01 s, wine 2 games at 1+0.01 s;
#          and Chess960 for release (referee --chess960, random start
#          positions): 4 games at 1+0.02 s with one thread on each side,
#          then a match of one thread against four, 2 games at 2+0.05 s
#   long:  native 36 games at 2+0.05 s, qemu 6 games at 8+0.2 s,
#          wine 12 games at 2+0.05 s (one at a time);
#          with pondering: native 20 games at 1+0.01 s, wine 6 games at 1+0.01 s;
#          Chess960: 20 games at 2+0.05 s, then 10 of one thread against four
# Margins for a move past its clock: native 200 ms, wine 300 ms, qemu 500 ms.
#
# The games' PGN goes to build/selfplay/<mode>-<command>.pgn, the time of every
# move to build/selfplay/<mode>-<command>.times (<mode>-ponder-<command>.* for
# the games with pondering).  Extra referee options can be given in
# SELFPLAY_ARGS (e.g. SELFPLAY_ARGS="--games 8").
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/targets.sh

mode=${1:-}
case "$mode" in
    quick|long) shift ;;
    *) echo "usage: scripts/selfplay.sh quick|long [NAME...] | [-- COMMAND...]" >&2; exit 2 ;;
esac
out=build/selfplay
jobs=${PELLARK_JOBS:-$(nproc 2>/dev/null || echo 2)}
mkdir -p "$out"

# Node.js and npm come from scripts/install-deps.sh.
for tool in node npm; do
    command -v "$tool" >/dev/null 2>&1 || { echo "selfplay: $tool not found (scripts/install-deps.sh installs it)" >&2; exit 2; }
done
# chess.js, as pinned in the lock file; installed again only when the lock
# file changes.
npm_ci_pinned tests/selfplay "== selfplay: "

# The referee's own tests first (about 12 s): a stand-in engine that
# misbehaves in each way the referee must catch.  They depend on nothing but
# the referee's files and Node.js, so once they have passed for these, later
# runs skip them.
if [ "$mode" = quick ]; then
    stamp=$out/referee-tests.ok
    sum=$( { node --version; cat tests/selfplay/*.js tests/selfplay/package-lock.json; } | sha256sum | cut -d' ' -f1)
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sum" ]; then
        echo "== selfplay: the referee's own tests passed before for these files"
    else
        echo "== selfplay: the referee's own tests"
        rm -f "$stamp"
        if ! node --test tests/selfplay/ >"$out/referee-tests.log" 2>&1; then
            cat "$out/referee-tests.log"
            echo "selfplay: the referee's own tests FAILED"
            exit 1
        fi
        grep -E '^# (pass|fail) ' "$out/referee-tests.log" | tr '\n' ' '
        echo
        echo "$sum" >"$stamp"
    fi
fi

# play LABEL KIND COMMAND...: the games of this mode for one command; KIND is
# native, qemu or wine, with "+ponder" for the games with pondering.
status=0
play() {
    local label=$1 kind=$2
    shift 2
    local games tc parallel margin answer ponder=()
    case "$kind:$mode" in
        # An emulated engine searches several times slower and each message
        # goes through the emulator: longer clocks, and a wider margin for the
        # time between "go" written and "bestmove" read.
        qemu:quick) games=2 tc=4+0.1 parallel=2 margin=500 answer=60 ;;
        qemu:long) games=6 tc=8+0.2 parallel=3 margin=500 answer=60 ;;
        # Wine takes seconds to start, and every pipe operation of every wine
        # process goes through the one wine server: games side by side slow
        # each other's time checks down, so one game at a time.
        wine:quick) games=2 tc=1+0.02 parallel=1 margin=300 answer=60 ;;
        wine:long) games=12 tc=2+0.05 parallel=1 margin=300 answer=60 ;;
        native:quick) games=4 tc=1+0.02 parallel=4 margin=200 answer=20 ;;
        native:long) games=36 tc=2+0.05 parallel=6 margin=200 answer=20 ;;
        native+ponder:quick) games=4 tc=1+0.01 parallel=2 margin=200 answer=20 ;;
        native+ponder:long) games=20 tc=1+0.01 parallel=2 margin=200 answer=20 ;;
        wine+ponder:quick) games=2 tc=1+0.01 parallel=1 margin=300 answer=60 ;;
        wine+ponder:long) games=6 tc=1+0.01 parallel=1 margin=300 answer=60 ;;
        native+960:quick) games=4 tc=1+0.02 parallel=2 margin=200 answer=20 ;;
        native+960:long) games=20 tc=2+0.05 parallel=4 margin=200 answer=20 ;;
        native+960match:quick) games=2 tc=2+0.05 parallel=1 margin=200 answer=20 ;;
        native+960match:long) games=10 tc=2+0.05 parallel=1 margin=200 answer=20 ;;
    esac
    # A game has one engine thinking at a time; leave a core per game for the
    # other side and the referee, so that the clocks measure the engines and
    # not the machine's load.  With pondering both engines search at once.
    local per_game=2 variant=()
    case "$kind" in
        *+ponder) per_game=3 ponder=(--ponder) ;;
        *+960) variant=(--chess960) ;;
        # The second engine searches with four threads.
        *+960match) per_game=5 variant=(--chess960 --seed 2 --setoption2 Threads=4) ;;
    esac
    local cap=$(( jobs / per_game > 1 ? jobs / per_game : 1 ))
    [ "$parallel" -le "$cap" ] || parallel=$cap
    # The files of this run are named after the command.
    local name
    local tag=${kind#*+}
    [ "$tag" != "$kind" ] || tag=""
    name=$mode${tag:+-$tag}-$(printf '%s_' "$@" | tr -c 'A-Za-z0-9.-' '_' | sed 's/_*$//')
    local pgn=$out/$name.pgn
    read -r -a extra <<<"${SELFPLAY_ARGS:-}"
    echo "== selfplay $mode: $label ($*)${ponder:+, pondering}${variant:+, ${variant[*]}}; games in $pgn"
    node tests/selfplay/referee.js --games "$games" --tc "$tc" --parallel "$parallel" --margin-ms "$margin" \
        --answer-s "$answer" --pgn "$pgn" --times "$out/$name.times" "${ponder[@]}" "${variant[@]}" "${extra[@]}" -- "$@" || status=1
}

# The kind of a command: run by qemu, by wine, or native.
command_kind() {
    case "$(basename "$1")" in
        qemu-*) echo qemu ;;
        wine|wine64) echo wine ;;
        *) echo native ;;
    esac
}

if [ "${1:-}" = -- ]; then
    shift
    [ $# -gt 0 ] || { echo "usage: scripts/selfplay.sh quick|long -- COMMAND..." >&2; exit 2; }
    play "$1" "$(command_kind "$1")" "$@"
    exit $status
fi

[ $# -gt 0 ] || set -- release arm armv6 arm64 win64 win32
for t in "$@"; do
    target_binary "$t" >/dev/null || exit 2
    why=$(target_unavailable "$t")
    if [ -n "$why" ]; then
        skip_target "selfplay: " "$t" "$why" || status=1
        continue
    fi
    case "$t" in
        win*) [ "${warmed:-}" = yes ] || { wine_warm_up; warmed=yes; } ;;
    esac
    read -r -a cmd <<<"$(target_command "$t")"
    play "$t" "$(command_kind "${cmd[0]}")" "${cmd[@]}"
    # Pondering ("go ponder", "ponderhit", "stop") on the native program and
    # on 64-bit Windows, through wine and the relay.
    case "$t" in
        release|win64) play "$t" "$(command_kind "${cmd[0]}")+ponder" "${cmd[@]}" ;;
    esac
    # Chess960 from random start positions, one thread and four.
    case "$t" in
        release)
            play "$t" native+960 "${cmd[@]}"
            play "$t" native+960match "${cmd[@]}"
            ;;
    esac
done
exit $status
