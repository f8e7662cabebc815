#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the bench signature: runs `bench` on a target and compares its output,
# with the time fields masked, with tests/e2e/bench-expected.txt.
#
#   scripts/check-bench.sh [--eol lf|crlf] COMMAND...   one target, e.g.
#       scripts/check-bench.sh build/pellark
#       scripts/check-bench.sh --eol crlf wine build/win64/relay.exe build/win64/pellark.exe
#   scripts/check-bench.sh --all [NAME...]              every target (scripts/targets.sh)
#   scripts/check-bench.sh --update COMMAND...          write the expected file instead
#   scripts/check-bench.sh --readme                     README's signature line only
#
# The engine's stdin is closed from the start, as when a script or CI system
# runs `pellark bench </dev/null`: the benchmark must still run to its end,
# after which the engine sees the end of input and must exit with status 0.
# Masked: `time <int>` and `nps <int>` in info lines become `time T` and
# `nps N`; `time = <number>` and `nps = <number>` become `time = T`, `nps = N`.
# A missing or empty expected file is a failure, and so is a README whose
# signature line ("    nodes = N") differs from the file's totals line.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/targets.sh

expected=tests/e2e/bench-expected.txt

mask() {
    sed -E \
        -e '/^info /{ s/(^| )time -?[0-9]+/\1time T/g; s/(^| )nps -?[0-9]+/\1nps N/g; }' \
        -e 's/(^|[^[:alnum:]_])time = -?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?/\1time = T/g' \
        -e 's/(^|[^[:alnum:]_])nps = -?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?/\1nps = N/g'
}

# run_bench OUT EOL COMMAND...: the masked bench output of COMMAND into OUT.
run_bench() {
    local out=$1 eol=$2
    shift 2
    python3 tests/e2e/driver.py --hold-until 'nodes = ' --closed-input --eol "$eol" -- "$@" bench >"$out.raw"
    local rc=$?
    mask <"$out.raw" >"$out"
    return $rc
}

# The signature pins the whole engine: without it nothing is checked, so that
# is a failure, never a skip.
require_expected() {
    if [ ! -s "$expected" ] || ! grep -q '^nodes = [0-9]' "$expected"; then
        echo "check-bench: FAIL: $expected is missing, empty or has no totals line (scripts/check-bench.sh --update build/pellark writes it)"
        exit 1
    fi
}

# The README tells users the signature; it must be the one the file pins.
readme_signature() {
    local want have
    want=$(grep -m1 -o '^nodes = [0-9]*' "$expected")
    have=$(grep -m1 -o '^    nodes = [0-9]*$' README.md | sed 's/^ *//')
    if [ "$want" != "$have" ]; then
        echo "check-bench: FAIL: README.md's signature line \"${have:-none}\" differs from $expected's \"$want\""
        return 1
    fi
    echo "check-bench: README.md shows the signature $want"
}

mkdir -p build/bench

case "${1:-}" in
--readme)
    require_expected
    readme_signature
    exit
    ;;
--update)
    shift
    [ $# -gt 0 ] || { echo "usage: $0 --update COMMAND..." >&2; exit 2; }
    run_bench build/bench/update.txt auto "$@" || { echo "check-bench: bench failed" >&2; exit 1; }
    cp build/bench/update.txt "$expected"
    echo "check-bench: wrote $expected"
    exit 0
    ;;
--all)
    shift
    require_expected
    readme_signature || exit 1
    [ $# -gt 0 ] || set -- $(python3 scripts/targets.py list --kind target)
    warmed=no
    status=0
    pids=()
    for t in "$@"; do
        target_binary "$t" >/dev/null || exit 2
        why=$(target_unavailable "$t")
        if [ -n "$why" ]; then
            skip_target "check-bench: " "$t" "$why" || status=1
            continue
        fi
        case "$t" in
            win*) [ $warmed = yes ] || { wine_warm_up; warmed=yes; } ;;
        esac
        read -r -a cmd <<<"$(target_command "$t")"
        "$0" --eol "$(target_eol "$t")" --name "$t" "${cmd[@]}" >"build/bench/$t.log" 2>&1 &
        pids+=("$t:$!")
    done
    for entry in "${pids[@]}"; do
        wait "${entry#*:}" || status=1
        cat "build/bench/${entry%%:*}.log"
    done
    exit $status
    ;;
esac

eol=auto
name=
while [ $# -gt 0 ]; do
    case "$1" in
        --eol) eol=$2; shift 2 ;;
        --name) name=$2; shift 2 ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--eol lf|crlf] COMMAND..." >&2; exit 2; }
[ -n "$name" ] || name=$(basename "${@: -1}")
require_expected
out=build/bench/$name.txt
if ! run_bench "$out" "$eol" "$@"; then
    echo "check-bench: FAIL $name: bench did not complete (output in $out.raw)"
    exit 1
fi
if diff -u --label expected --label "$name" "$expected" "$out"; then
    echo "check-bench: PASS $name"
    exit 0
fi
echo "check-bench: FAIL $name: signature differs (masked output in $out)"
exit 1
