# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# Windows console programs compiled by clang for the mingw-w64 target named by
# PELLARK_MINGW_TRIPLE, with the C and C++ runtimes of Debian's mingw-w64 GCC
# (its headers, libstdc++ and libgcc) and lld as the linker.  Clang does not
# find that GCC by itself: its directory is named <version>-win32.
set(CMAKE_SYSTEM_NAME Windows)

file(GLOB pellark_mingw_gcc_dirs /usr/lib/gcc/${PELLARK_MINGW_TRIPLE}/*-win32)
if(NOT pellark_mingw_gcc_dirs)
    message(FATAL_ERROR "no /usr/lib/gcc/${PELLARK_MINGW_TRIPLE}/*-win32 (package g++-mingw-w64)")
endif()
list(SORT pellark_mingw_gcc_dirs)
list(GET pellark_mingw_gcc_dirs -1 pellark_mingw_gcc)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${PELLARK_MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${PELLARK_MINGW_TRIPLE})
set(CMAKE_RC_COMPILER ${PELLARK_MINGW_TRIPLE}-windres)
string(APPEND CMAKE_CXX_FLAGS_INIT
    " -isystem ${pellark_mingw_gcc}/include/c++ -isystem ${pellark_mingw_gcc}/include/c++/${PELLARK_MINGW_TRIPLE}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${pellark_mingw_gcc}")

set(CMAKE_FIND_ROOT_PATH /usr/${PELLARK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
