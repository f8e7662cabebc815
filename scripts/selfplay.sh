#!/usr/bin/env bash
# Self-play through the UCI protocol: tests/selfplay/referee.js plays games
# between two processes of the engine with real clocks, and fails on an illegal
# move, a loss on time, a crash, an unclean exit or an engine that stops
# answering.
#
#   scripts/selfplay.sh quick [COMMAND...]
#   scripts/selfplay.sh long [COMMAND...]
#
# With a COMMAND (e.g. `build/pellark`, `qemu-arm build/arm/pellark`,
# `wine build/win64/relay.exe build/win64/pellark.exe`), the games are played
# by that command; one run by qemu-* or wine gets the settings below for it.
# Without one, the script builds its own engines and plays both:
#   build/selfplay/pellark        native, optimised, checks off
#   build/selfplay/arm/pellark    ARM 32-bit Linux, static, checks on, under qemu-arm
#                                 (skipped, with a message, when the cross compiler
#                                 or qemu-arm cannot be had; an error when CI=true)
#
#   quick: the referee's own tests (tests/selfplay/referee.test.js; skipped
#          when they passed before for the same files), then
#          native 4 games at 1+0.02 s, qemu 2 games at 4+0.1 s,
#          wine 2 games at 1+0.02 s (one at a time)
#   long:  native 36 games at 2+0.05 s, qemu 6 games at 8+0.2 s,
#          wine 12 games at 2+0.05 s (one at a time)
# Margins for a move past its clock: native 200 ms, wine 300 ms, qemu 500 ms.
#
# The games' PGN goes to build/selfplay/<mode>-<command>.pgn, the time of every
# move to build/selfplay/<mode>-<command>.times.  Extra referee options can be
# given in SELFPLAY_ARGS (e.g. SELFPLAY_ARGS="--games 8").
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
case "$mode" in
    quick|long) shift ;;
    *) echo "usage: scripts/selfplay.sh quick|long [COMMAND...]" >&2; exit 2 ;;
esac
out=build/selfplay
jobs=${PELLARK_JOBS:-$(nproc 2>/dev/null || echo 2)}
mkdir -p "$out"

# --- Debian packages, installed when run as root.
install_missing() {  # install_missing PACKAGE PROBE [PACKAGE PROBE...]
    local need=()
    while [ $# -gt 0 ]; do
        command -v "$2" >/dev/null 2>&1 || need+=("$1")
        shift 2
    done
    [ ${#need[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "selfplay: missing ${need[*]} (run as root to install)" >&2
        return 1
    fi
    echo "selfplay: installing ${need[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y "${need[@]}"
}

install_missing nodejs node npm npm || exit 2
# chess.js, as pinned in the lock file.
npm ci --prefix tests/selfplay --no-audit --no-fund --loglevel=error >/dev/null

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

# build_engine COMPILER OUTPUT FLAGS...: every src/*.cpp, compiled side by side.
build_engine() {
    local cxx=$1 exe=$2
    shift 2
    local objdir=$exe.obj
    rm -rf "$objdir"
    mkdir -p "$objdir"
    echo "== selfplay: building $exe ($cxx $*)"
    # shellcheck disable=SC2016  # the single-quoted script expands in the inner shell
    printf '%s\0' src/*.cpp | FLAGS="$*" CXX="$cxx" OBJ="$objdir" xargs -0 -n 1 -P "$jobs" bash -c \
        'read -r -a fl <<<"$FLAGS"; "$CXX" "${fl[@]}" -c "$1" -o "$OBJ/$(basename "${1%.cpp}").o"' _
    "$cxx" "$@" "$objdir"/*.o -o "$exe"
}

common_flags=(-std=c++20 -O2 -ffp-contract=off -Wall -Wextra -Werror)

# play LABEL EMULATED COMMAND...: the games of this mode for one command.
status=0
play() {
    local label=$1 kind=$2
    shift 2
    local games tc parallel margin answer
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
    esac
    # A game has one engine thinking at a time; leave a core per game for the
    # other side and the referee, so that the clocks measure the engines and
    # not the machine's load.
    local cap=$(( jobs / 2 > 1 ? jobs / 2 : 1 ))
    [ "$parallel" -le "$cap" ] || parallel=$cap
    # The files of this run are named after the command.
    local name
    name=$mode-$(printf '%s_' "$@" | tr -c 'A-Za-z0-9.-' '_' | sed 's/_*$//')
    local pgn=$out/$name.pgn
    read -r -a extra <<<"${SELFPLAY_ARGS:-}"
    echo "== selfplay $mode: $label ($*); games in $pgn"
    node tests/selfplay/referee.js --games "$games" --tc "$tc" --parallel "$parallel" --margin-ms "$margin" \
        --answer-s "$answer" --pgn "$pgn" --times "$out/$name.times" "${extra[@]}" -- "$@" || status=1
}

# The kind of a command: run by qemu, by wine, or native.
command_kind() {
    case "$(basename "$1")" in
        qemu-*) echo qemu ;;
        wine|wine64) echo wine ;;
        *) echo native ;;
    esac
}

if [ $# -gt 0 ]; then
    play "$1" "$(command_kind "$1")" "$@"
    exit $status
fi

# --- no command: build both engines and play each.
install_missing g++ g++ || exit 2
build_engine g++ "$out/pellark" "${common_flags[@]}" -DNDEBUG
play native native "$out/pellark"

arm_missing=
if ! install_missing g++-arm-linux-gnueabihf arm-linux-gnueabihf-g++ qemu-user qemu-arm; then
    arm_missing="arm-linux-gnueabihf-g++ or qemu-arm not available"
fi
if [ -z "$arm_missing" ]; then
    mkdir -p "$out/arm"
    build_engine arm-linux-gnueabihf-g++ "$out/arm/pellark" "${common_flags[@]}" -static
    play arm qemu qemu-arm "$out/arm/pellark"
elif [ "${CI:-}" = true ]; then
    echo "selfplay: FAIL arm: $arm_missing"
    status=1
else
    echo "selfplay: SKIP arm: $arm_missing"
fi
exit $status
