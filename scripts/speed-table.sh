#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Speed of every program, as the README's table gives it: bench nodes per
# second (the program's own `time = `) and perft leaves per second (`perft 6`
# from the start position, the program's own `time(ms) = `), each the median of
# ROUNDS runs and shown as a ratio to the native release build.
#
#   scripts/speed-table.sh [ROUNDS] [NAME...]     (default 3, every target)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/targets.sh
rounds=${1:-3}
shift || true
[ $# -gt 0 ] || set -- $PELLARK_TARGETS
case " $* " in *" release "*) ;; *) set -- release "$@" ;; esac
scripts/build.sh "$@" >/dev/null

rows=()
for t in "$@"; do
    why=$(run_missing "$t")
    [ -z "$why" ] || { echo "speed-table: skipping $t: $why" >&2; continue; }
    case "$t" in win*) wine_warm_up ;; esac
    rows+=("$t|$(target_command "$t")")
done

python3 - "$rounds" "${rows[@]}" <<'PY'
import re, statistics, subprocess, sys
rounds = int(sys.argv[1])
rows = [r.split("|", 1) for r in sys.argv[2:]]
def bench(cmd):
    out = subprocess.run(["python3", "tests/e2e/driver.py", "--hold-until", "nodes = ", "--"] + cmd + ["bench"],
                         capture_output=True, text=True).stdout
    m = re.search(r"^nodes = (\d+)\s+time = ([0-9.]+)", out, re.M)
    return int(m.group(1)) / float(m.group(2))
def perft(cmd):
    out = subprocess.run(cmd, input="position startpos\nperft 6\nquit\n", capture_output=True, text=True).stdout
    ms = int(re.search(r"time\(ms\) = (\d+)", out).group(1))
    return int(re.search(r"perft\(6\) = (\d+)", out).group(1)) / (max(ms, 1) / 1000)
speed = {}
for name, cmd in rows:
    cmd = cmd.split()
    speed[name] = (statistics.median(bench(cmd) for _ in range(rounds)),
                   statistics.median(perft(cmd) for _ in range(rounds)))
nb, np_ = speed["release"]
print("| program | bench nodes/s | ratio | perft 6 leaves/s | ratio |")
print("|---|---|---|---|---|")
for name, _ in rows:
    b, p = speed[name]
    print("| %s | %.0f | %.2f | %.0f | %.2f |" % (name, b, b / nb, p, p / np_))
PY
