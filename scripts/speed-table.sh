#!/usr/bin/env bash
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# Speed of every program, for docs/speed.md: scripts/speed_table.py --help.
exec python3 "$(dirname "$0")/speed_table.py" "$@"
