#!/usr/bin/env bash
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# Speed of the work tree against a reference commit: scripts/bench_compare.py --help.
exec python3 "$(dirname "$0")/bench_compare.py" "$@"
