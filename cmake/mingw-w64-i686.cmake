# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# 32-bit Windows console program (clang for mingw-w64).  Float arithmetic goes
# through SSE in single precision, as on the other targets, instead of the x87
# stack.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(PELLARK_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-clang.cmake)
