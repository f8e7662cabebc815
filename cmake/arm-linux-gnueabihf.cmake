# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# ARM 32-bit Linux, hard float, for the baseline ARMv7-A with Thumb-2 and
# VFPv3-D16 (clang's default for this target).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(PELLARK_LINUX_TRIPLE arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-clang-cross.cmake)
