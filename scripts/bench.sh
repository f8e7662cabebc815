#!/usr/bin/env bash
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs `bench` on an engine (default build/pellark), keeping its stdin open and
# empty until the line starting `nodes = ` has appeared, then closing it.
#
#   scripts/bench.sh [COMMAND...]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/targets.sh
[ $# -gt 0 ] || set -- build/pellark
exec python3 tests/e2e/driver.py --hold-until 'nodes = ' -- "$@" bench
