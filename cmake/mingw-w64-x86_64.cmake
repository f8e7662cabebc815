# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# 64-bit Windows console program (clang for mingw-w64).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(PELLARK_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-clang.cmake)
