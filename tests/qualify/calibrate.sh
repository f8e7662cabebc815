#!/usr/bin/env bash
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# The calibration of the strength levels on Stockfish's own UCI_Elo: at each
# level X (1350, 1600, 1900 and the top of the engine's UCI_Elo), the engine
# limited to X plays Stockfish limited to X (both Threads 1, Hash 16) through
# the A/B tool (scripts/ab.sh), then one table of the levels.  A level is
# calibrated when its score lies between 40 % and 60 %.
#
#   tests/qualify/calibrate.sh [LEVEL...]
#   env: GAMES (a level, default 200), TC (default 10+0.1), PARALLEL (games at
#        a time, default the A/B tool's), ENGINE (an A/B player of the engine,
#        default work; e.g. "cmd:/path/to/pellark"; a commit wants the levels
#        named), STOCKFISH (default /usr/games/stockfish)
#
# The games and summaries go to build/ab/ as the A/B tool names them; the
# table also to build/ab/calibrate.txt.  Exit status 1 when a game had a fault.
set -euo pipefail
cd "$(dirname "$0")/../.."

games=${GAMES:-200} tc=${TC:-10+0.1} engine=${ENGINE:-work} stockfish=${STOCKFISH:-/usr/games/stockfish}
command -v "$stockfish" >/dev/null || { echo "calibrate: no $stockfish (apt-get install stockfish)" >&2; exit 2; }

levels=("$@")
if [ ${#levels[@]} -eq 0 ]; then
    # The top of the scale, as the engine itself announces it.
    case "$engine" in
        work) scripts/build.sh release >/dev/null; bin=build/pellark ;;
        cmd:*) read -r bin _ <<<"${engine#cmd:}" ;;
        *) echo "calibrate: name the levels for $engine" >&2; exit 2 ;;
    esac
    top=$(printf 'uci\nquit\n' | "$bin" | sed -n 's/^option name UCI_Elo type spin .* max \([0-9]*\).*/\1/p')
    [ -n "$top" ] || { echo "calibrate: $bin has no UCI_Elo option" >&2; exit 2; }
    levels=(1350 1600 1900 "$top")
fi

status=0 rows=()
for x in "${levels[@]}"; do
    echo "calibrate: level $x, $games games at $tc" >&2
    out=$(scripts/ab.sh --quiet --games "$games" --tc "$tc" ${PARALLEL:+--parallel "$PARALLEL"} \
        "$engine Threads=1 Hash=16 UCI_LimitStrength=true UCI_Elo=$x" \
        "cmd:$stockfish Threads=1 Hash=16 UCI_LimitStrength=true UCI_Elo=$x") || status=1
    grep '^FAULT' <<<"$out" >&2 || true
    played=$(sed -n 's/^games \([0-9]*\) .*/\1/p' <<<"$out")
    score=$(sed -n 's/^score \([0-9.]*\) .*/\1/p' <<<"$out")
    elo=$(sed -n 's/^Elo (A over B) \([^,]*\), 95 % range \(.*\)$/\1 \2/p' <<<"$out")
    rows+=("$(printf '%-6s %6s %7s %s' "$x" "$played" "$(awk -v s="$score" 'BEGIN { printf "%.1f %%", 100 * s }')" "$elo")")
done

mkdir -p build/ab
{
    echo "calibrate: the engine at UCI_Elo X against $stockfish at UCI_Elo X, $tc, Threads 1, Hash 16"
    printf '%-6s %6s %7s %s\n' level games score "Elo difference [95 % range]"
    printf '%s\n' "${rows[@]}"
} | tee build/ab/calibrate.txt
exit $status
