# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# A statically linked Linux program for the processor named by
# CMAKE_SYSTEM_PROCESSOR, compiled by clang for the target PELLARK_LINUX_TRIPLE
# with the C and C++ runtimes of Debian's cross GCC for it (which clang finds
# by itself) and lld as the linker; static, so that it runs under the qemu
# user emulator (the preset's CMAKE_CROSSCOMPILING_EMULATOR) without a
# sysroot, and on any board of its family without the host's C runtime.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${PELLARK_LINUX_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${PELLARK_LINUX_TRIPLE})

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -fuse-ld=lld")

set(CMAKE_FIND_ROOT_PATH /usr/${PELLARK_LINUX_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
