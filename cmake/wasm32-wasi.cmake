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

# The module's one stack, fixed at link time: the code checks that the deepest
# search fits it (PELLARK_STACK_BYTES).  It lies below the static data
# (--stack-first), so that an overflow traps on address zero's far side
# instead of overwriting the tables.
set(PELLARK_WASM_STACK_BYTES 1048576)
# Bulk memory: memset and memcpy of the tables are one instruction each.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -mbulk-memory -DPELLARK_STACK_BYTES=${PELLARK_WASM_STACK_BYTES}")
set(CMAKE_C_FLAGS_INIT "-mbulk-memory")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-z,stack-size=${PELLARK_WASM_STACK_BYTES} -Wl,--stack-first -Wl,--strip-debug")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
