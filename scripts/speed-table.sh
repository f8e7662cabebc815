#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Speed of every program, for docs/speed.md: scripts/speed_table.py --help.
exec python3 "$(dirname "$0")/speed_table.py" "$@"
