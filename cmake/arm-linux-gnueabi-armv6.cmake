# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# ARM 32-bit Linux for ARMv6 and later (the Raspberry Pi 1 and Zero), linked
# with Debian's armel C and C++ runtimes, whose baseline (ARMv5TE, soft-float
# calling convention) runs there; the engine's own code uses the ARMv6
# instructions and passes floats in integer registers but computes them in
# the VFP unit (softfp), which every ARMv6 board of that family has.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(PELLARK_LINUX_TRIPLE arm-linux-gnueabi)
set(CMAKE_C_FLAGS_INIT "-march=armv6 -mfpu=vfp -mfloat-abi=softfp")
set(CMAKE_CXX_FLAGS_INIT "-march=armv6 -mfpu=vfp -mfloat-abi=softfp")
# The runtime's objects come first in the link, and lld keeps their ARM
# attributes (ARMv5TE, no VFP): the program takes those of its own flags.
set(PELLARK_ARM_OWN_ATTRIBUTES ON)
include(${CMAKE_CURRENT_LIST_DIR}/linux-clang-cross.cmake)
