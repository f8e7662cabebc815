#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Speed of the work tree against a reference commit: scripts/bench_compare.py --help.
exec python3 "$(dirname "$0")/bench_compare.py" "$@"
