# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# A WebAssembly module (wasm32, WASI preview 1) for Node.js and the browser,
# compiled by clang with Debian's wasi-libc and libc++ for wasm32, which clang
# finds by itself (/usr/include/wasm32-wasi, /usr/lib/wasm32-wasi), and linked
# by wasm-ld.  One thread, no exceptions; standard input comes through the
# host's own functions (src/platform.cpp, web/engine-worker.js).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(PELLARK_WASM ON)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)

# The module's one stack, fixed at link time (CMakeLists.txt passes it on to
# the linker and to the code, which checks that the deepest search fits it).
set(PELLARK_WASM_STACK_BYTES 1048576)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
