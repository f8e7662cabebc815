#!/usr/bin/env bash
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# The WebAssembly module's bench time against the native program's, side by
# side: alternate runs on one core, the median of each, and their ratio.
#
#   tests/wasm/bench-speed.sh [--rounds N] [--core C] [MODULE [NATIVE]]
#
# (default 5 rounds on core 8, build/wasm/pellark.wasm against build/pellark).
# Times are the programs' own "time =" of the bench (the engine's process
# clock; the module's host counts its worker's time since it started).
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=5 core=8
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) rounds=$2; shift 2 ;;
        --core) core=$2; shift 2 ;;
        *) break ;;
    esac
done
module=${1:-build/wasm/pellark.wasm}
native=${2:-build/pellark}

bench_time() { "$@" bench </dev/null 2>/dev/null | sed -n 's/^nodes = [0-9]*\ttime = //p'; }
wasm_times=() native_times=()
for _ in $(seq "$rounds"); do
    native_times+=("$(bench_time taskset -c "$core" "$native")")
    wasm_times+=("$(bench_time taskset -c "$core" node web/pellark-node.mjs "$module")")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
n=$(median "${native_times[@]}") w=$(median "${wasm_times[@]}")
echo "native $native: ${native_times[*]} (median $n s)"
echo "wasm   $module: ${wasm_times[*]} (median $w s)"
awk -v w="$w" -v n="$n" 'BEGIN { printf "ratio wasm/native: %.2f\n", w / n }'
echo "module size: $(wc -c <"$module") bytes"
