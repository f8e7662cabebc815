#!/usr/bin/env bash
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# Every build's tests at once: builds every target and variant of the table
# (CMakePresets.json), then one CTest run over all their build directories,
# side by side, with one summary; a failing test's output is shown.
#
#   scripts/test.sh [--no-build] [CTEST ARGUMENTS...]
#   e.g. scripts/test.sh --no-build -L e2e -R hostile
#
# The build directories' tests are gathered in build/CTestTestfile.cmake, so
# `ctest --test-dir build ...` works as well once this has run.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/targets.sh

if [ "${1:-}" = --no-build ]; then
    shift
else
    scripts/build.sh $(python3 scripts/targets.py list --kind target) $(python3 scripts/targets.py list --kind variant)
fi
mkdir -p build
{
    echo "# Written by scripts/test.sh: the tests of every build directory."
    for b in $(python3 scripts/targets.py list --kind target --kind variant); do
        if [ -f "build/cmake-$b/CTestTestfile.cmake" ]; then
            echo "subdirs(\"cmake-$b\")"
        fi
    done
} >build/CTestTestfile.cmake
exec ctest --test-dir build --output-on-failure --no-tests=error -j "${PELLARK_TEST_JOBS:-$(nproc)}" "$@"
