#!/usr/bin/env bash
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# The bench signature on one target or all: scripts/check_bench.py --help.
exec python3 "$(dirname "$0")/check_bench.py" "$@"
