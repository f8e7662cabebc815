# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# ARM 64-bit Linux (aarch64): boards, and Android terminals.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(PELLARK_LINUX_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-clang-cross.cmake)
