#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds targets and the instrumented variants (see scripts/targets.sh) and
# puts each program at its place under build/.  One CMake build directory per
# target: build/cmake-NAME, rebuilt incrementally.
#
#   scripts/build.sh [--unit] [NAME...]     (default: every target)
#
# --unit also builds the unit test program of the checked configuration,
# after the programs.
# A target whose compiler is missing is skipped with a message, except when
# CI=true, where that is an error.
# Extra CMake arguments can be given in PELLARK_CMAKE_ARGS
# (e.g. PELLARK_CMAKE_ARGS=-DPELLARK_SRC_DIR=/elsewhere/src).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/targets.sh

unit=no
if [ "${1:-}" = --unit ]; then
    unit=yes
    shift
fi
[ $# -gt 0 ] || set -- $PELLARK_TARGETS

jobs=${PELLARK_JOBS:-$(nproc 2>/dev/null || echo 2)}
# Run from make, the inner makes would otherwise announce every directory.
unset MAKEFLAGS MFLAGS MAKELEVEL
read -r -a extra <<<"${PELLARK_CMAKE_ARGS:-}"

# The release program is built twice: an instrumented copy runs the training
# (scripts/pgo-train.sh), then the real one is optimised with its profile.
# The ARM and Windows programs are optimised with the same profile (they cannot
# train here: Debian's clang has no profile runtime for Windows, and qemu would
# take minutes), and so are the WebAssembly modules: the code they share with
# the native program is the same code, counted the same way.
train_dir=build/cmake-release-train
profile=$(pwd)/$train_dir/pellark.profdata
speed_args=(-DCMAKE_CXX_COMPILER=clang++ -DPELLARK_LTO=ON)

# configure_args NAME: the target's CMake arguments, one per line, so that a
# path holding spaces stays one argument.
configure_args() {
    local args=()
    case "$1" in
        release) args=(-DPELLARK_CHECKED=OFF "${speed_args[@]}" "-DPELLARK_PROFILE=$profile") ;;
        release-train) args=(-DPELLARK_CHECKED=OFF "${speed_args[@]}" -DPELLARK_PROFILE=generate) ;;
        checked) args=(-DPELLARK_CHECKED=ON -DPELLARK_UNIT_TESTS=ON) ;;
        arm) args=(-DPELLARK_CHECKED=ON -DPELLARK_LTO=ON "-DPELLARK_PROFILE=$profile" -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake) ;;
        armv6) args=(-DPELLARK_CHECKED=ON -DPELLARK_LTO=ON "-DPELLARK_PROFILE=$profile" -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi-armv6.cmake) ;;
        arm64) args=(-DPELLARK_CHECKED=OFF -DPELLARK_LTO=ON "-DPELLARK_PROFILE=$profile" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake) ;;
        win32) args=(-DPELLARK_CHECKED=OFF -DPELLARK_RELAY=ON -DPELLARK_LTO=ON "-DPELLARK_PROFILE=$profile" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake) ;;
        win64) args=(-DPELLARK_CHECKED=OFF -DPELLARK_RELAY=ON -DPELLARK_LTO=ON "-DPELLARK_PROFILE=$profile" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake) ;;
        asan) args=(-DPELLARK_CHECKED=ON -DPELLARK_UNIT_TESTS=ON -DPELLARK_VARIANT=asan) ;;
        tsan) args=(-DPELLARK_CHECKED=ON -DPELLARK_UNIT_TESTS=ON -DPELLARK_VARIANT=tsan -DCMAKE_CXX_COMPILER=clang++) ;;
        fuzz) args=(-DPELLARK_CHECKED=ON -DPELLARK_VARIANT=fuzz -DCMAKE_CXX_COMPILER=clang++) ;;
        wasm) args=(-DPELLARK_CHECKED=OFF -DPELLARK_LTO=ON "-DPELLARK_PROFILE=$profile" -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake) ;;
        wasm-checked) args=(-DPELLARK_CHECKED=ON -DPELLARK_LTO=ON "-DPELLARK_PROFILE=$profile" -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake) ;;
    esac
    printf '%s\n' "${args[@]}"
}

# The instrumented native program, and its training run when it is newer than
# the profile.
train_profile() {
    local args
    mapfile -t args < <(configure_args release-train)
    if [ -f "$train_dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' "$train_dir/CMakeCache.txt"; then
        rm -rf "$train_dir"
    fi
    cmake -S . -B "$train_dir" -Wno-dev --no-warn-unused-cli --log-level=WARNING -UPELLARK_SRC_DIR -UPELLARK_UNIT_DIR \
        "${args[@]}" "${extra[@]}" >/dev/null
    cmake --build "$train_dir" --parallel "$jobs"
    if [ ! -f "$profile" ] || [ "$train_dir/pellark" -nt "$profile" ]; then
        scripts/pgo-train.sh "$train_dir/pellark" "$profile"
    fi
}

status=0 trained=no
for t in "$@"; do
    target_binary "$t" >/dev/null || exit 2
    why=$(build_missing "$t")
    if [ -n "$why" ]; then
        if [ "${CI:-}" = true ]; then
            echo "build.sh: cannot build $t: $why" >&2
            status=1
            continue
        fi
        echo "build.sh: skipping $t ($(target_binary "$t")): $why; scripts/install-deps.sh (as root) installs it" >&2
        continue
    fi
    dir=build/cmake-$t
    echo "== $t: $(target_binary "$t")"
    # A directory configured for another compiler starts afresh.
    if [ "$(target_compiler "$t")" = clang++ ] && [ -f "$dir/CMakeCache.txt" ] \
        && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' "$dir/CMakeCache.txt"; then
        rm -rf "$dir"
    fi
    case "$t" in
        release|arm|armv6|arm64|win32|win64|wasm|wasm-checked) [ "$trained" = yes ] || { train_profile; trained=yes; } ;;
    esac
    mapfile -t args < <(configure_args "$t")
    # Configuring every time is cheap and applies changed options; the
    # toolchain is fixed when the directory is first configured.
    # Source locations come from PELLARK_CMAKE_ARGS each time, never from an
    # earlier run's cache.
    cmake -S . -B "$dir" -Wno-dev --no-warn-unused-cli --log-level=WARNING -UPELLARK_SRC_DIR -UPELLARK_UNIT_DIR \
        "${args[@]}" "${extra[@]}" >/dev/null
    build_targets=()
    case "$t" in
        asan | tsan) build_targets=(--target pellark pellark_unit) ;;
        fuzz) build_targets=(--target fuzz_commands) ;;
    esac
    cmake --build "$dir" --parallel "$jobs" "${build_targets[@]}"
    out=$(target_binary "$t")
    mkdir -p "$(dirname "$out")"
    case "$t" in
        win32|win64)
            cp -f "$dir/pellark.exe" "$out"
            cp -f "$dir/relay.exe" "build/$t/relay.exe"
            ;;
        asan | tsan)
            cp -f "$dir/pellark" "$out"
            cp -f "$dir/pellark_unit" "build/$t/unit_tests"
            ;;
        fuzz)
            cp -f "$dir/fuzz_commands" "$out"
            ;;
        *)
            cp -f "$dir/pellark" "$out"
            ;;
    esac
done
# The unit tests last, so that every program is built even when they fail.
if [ "$unit" = yes ] && [ -d build/cmake-checked ]; then
    if cmake --build build/cmake-checked --target help | grep -w pellark_unit >/dev/null; then
        echo "== unit tests: build/cmake-checked/pellark_unit"
        cmake --build build/cmake-checked --parallel "$jobs" --target pellark_unit
    fi
fi
exit $status
