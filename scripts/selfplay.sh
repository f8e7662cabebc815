#!/usr/bin/env bash
# Self-play through the UCI protocol: tests/selfplay/referee.js plays games
# between two processes of the engine with real clocks, and fails on an illegal
# move, a loss on time, a crash, an unclean exit or an engine that stops
# answering.
#
#   scripts/selfplay.sh quick [COMMAND...]
#   scripts/selfplay.sh long [COMMAND...]
#
# With a COMMAND (e.g. `build/pellark`, `qemu-arm build/arm/pellark`), the
# games are played by that command; a command run by an emulator (qemu-*) gets
# longer clocks and a wider margin.  Without one, the script builds its own
# engines and plays both:
#   build/selfplay/pellark        native, optimised, checks off
#   build/selfplay/arm/pellark    ARM 32-bit Linux, static, checks on, under qemu-arm
#                                 (skipped, with a message, when the cross compiler
#                                 or qemu-arm cannot be had; an error when CI=true)
#
#   quick: the referee's own tests (tests/selfplay/referee.test.js), then
#          native 4 games at 1+0.02 s, emulated 2 games at 4+0.1 s
#   long:  native 36 games at 2+0.05 s, emulated 6 games at 8+0.2 s
#
# The games' PGN goes to build/selfplay/<mode>-<n>.pgn, the time of every move
# to build/selfplay/<mode>-<n>.times.  Extra referee options
# can be given in SELFPLAY_ARGS (e.g. SELFPLAY_ARGS="--games 8").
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

# The referee's own tests first (a few seconds): a stand-in engine that
# misbehaves in each way the referee must catch.
if [ "$mode" = quick ]; then
    echo "== selfplay: the referee's own tests"
    if ! node --test tests/selfplay/ >"$out/referee-tests.log" 2>&1; then
        cat "$out/referee-tests.log"
        echo "selfplay: the referee's own tests FAILED"
        exit 1
    fi
    grep -E '^# (pass|fail) ' "$out/referee-tests.log" | tr '\n' ' '
    echo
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
run=0
play() {
    local label=$1 emulated=$2
    shift 2
    local games tc parallel margin answer
    if [ "$emulated" = yes ]; then
        # An emulated engine searches several times slower and each message
        # goes through the emulator: longer clocks, and a wider margin for the
        # time between "go" written and "bestmove" read.
        if [ "$mode" = quick ]; then
            games=2 tc=4+0.1 parallel=2
        else
            games=6 tc=8+0.2 parallel=3
        fi
        margin=500 answer=60
    else
        if [ "$mode" = quick ]; then
            games=4 tc=1+0.02 parallel=4
        else
            games=36 tc=2+0.05 parallel=6
        fi
        margin=200 answer=20
    fi
    # A game has one engine thinking at a time; leave a core per game for the
    # other side and the referee, so that the clocks measure the engines and
    # not the machine's load.
    local cap=$(( jobs / 2 > 1 ? jobs / 2 : 1 ))
    [ "$parallel" -le "$cap" ] || parallel=$cap
    run=$((run + 1))
    local pgn=$out/$mode-$run.pgn
    read -r -a extra <<<"${SELFPLAY_ARGS:-}"
    echo "== selfplay $mode: $label ($*); games in $pgn"
    node tests/selfplay/referee.js --games "$games" --tc "$tc" --parallel "$parallel" --margin-ms "$margin" \
        --answer-s "$answer" --pgn "$pgn" --times "$out/$mode-$run.times" "${extra[@]}" -- "$@" || status=1
}

is_emulated() {
    case "$(basename "$1")" in
        qemu-*) echo yes ;;
        *) echo no ;;
    esac
}

if [ $# -gt 0 ]; then
    play "$1" "$(is_emulated "$1")" "$@"
    exit $status
fi

# --- no command: build both engines and play each.
install_missing g++ g++ || exit 2
build_engine g++ "$out/pellark" "${common_flags[@]}" -DNDEBUG
play native no "$out/pellark"

arm_missing=
if ! install_missing g++-arm-linux-gnueabihf arm-linux-gnueabihf-g++ qemu-user qemu-arm; then
    arm_missing="arm-linux-gnueabihf-g++ or qemu-arm not available"
fi
if [ -z "$arm_missing" ]; then
    mkdir -p "$out/arm"
    build_engine arm-linux-gnueabihf-g++ "$out/arm/pellark" "${common_flags[@]}" -static
    play arm yes qemu-arm "$out/arm/pellark"
elif [ "${CI:-}" = true ]; then
    echo "selfplay: FAIL arm: $arm_missing"
    status=1
else
    echo "selfplay: SKIP arm: $arm_missing"
fi
exit $status
