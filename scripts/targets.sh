# SPDX-License-Identifier: GPL-3.0-or-later
# The build/run targets, shared by the build, test and bench scripts.
# Source it from the repository root:  . scripts/targets.sh
#
#   release  build/pellark              native x86-64, checks off; clang with link-time
#                                       and profile-guided optimisation (trained by the build)
#   checked  build/pellark-checked      native x86-64, checks on
#   arm      build/arm/pellark          ARM 32-bit Linux (ARMv7), static, checks on, run by qemu-arm
#   armv6    build/armv6/pellark        ARM 32-bit Linux for ARMv6 and later, static, checks on,
#                                       run by qemu-arm as an ARM1176 (Raspberry Pi 1 and Zero)
#   arm64    build/arm64/pellark        ARM 64-bit Linux, static, checks off, run by qemu-aarch64
#   win32    build/win32/pellark.exe    32-bit Windows, checks off, run by wine behind the relay
#   win64    build/win64/pellark.exe    64-bit Windows, checks off, run by wine behind the relay

PELLARK_TARGETS="release checked arm armv6 arm64 win32 win64"
#
# WebAssembly (WASI) modules, run by Node.js through web/pellark-node.mjs; their
# conversations are played by tests/wasm/e2e.sh (one thread, and their own
# "Hash" and "Threads" maxima in the option listing):
#   wasm          build/wasm/pellark.wasm          checks off; link-time and profile-guided
#                                                  optimisation (the native training's profile)
#   wasm-checked  build/wasm-checked/pellark.wasm  checks on
PELLARK_WASM_TARGETS="wasm wasm-checked"
#
# Instrumented variants, built by scripts/build.sh but not targets of their own:
#   asan     build/asan/pellark, build/asan/unit_tests   AddressSanitizer + UBSan, checks on
#   tsan     build/tsan/pellark, build/tsan/unit_tests   ThreadSanitizer (clang), checks on
#   fuzz     build/fuzz/fuzz_commands                    libFuzzer harness (clang), same sanitizers

# Every wine run is silent and never offers to install Mono or Gecko.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ -z "${HOME:-}" ]; then
    HOME=$(getent passwd "$(id -u)" | cut -d: -f6)
    export HOME
fi

# The wine prefix in use (wine's own default unless WINEPREFIX is set).
wine_prefix() { printf '%s\n' "${WINEPREFIX:-$HOME/.wine}"; }

# target_binary NAME: the program file the target produces.
target_binary() {
    case "$1" in
        release) echo build/pellark ;;
        checked) echo build/pellark-checked ;;
        arm) echo build/arm/pellark ;;
        armv6) echo build/armv6/pellark ;;
        arm64) echo build/arm64/pellark ;;
        win32) echo build/win32/pellark.exe ;;
        win64) echo build/win64/pellark.exe ;;
        asan) echo build/asan/pellark ;;
        tsan) echo build/tsan/pellark ;;
        fuzz) echo build/fuzz/fuzz_commands ;;
        wasm) echo build/wasm/pellark.wasm ;;
        wasm-checked) echo build/wasm-checked/pellark.wasm ;;
        *) echo "unknown target: $1" >&2; return 2 ;;
    esac
}

# target_platform NAME: the platform a release archive names, for the targets
# that are released.
target_platform() {
    case "$1" in
        release) echo linux-x86-64 ;;
        arm) echo linux-armhf ;;
        armv6) echo linux-armv6 ;;
        arm64) echo linux-arm64 ;;
        win32) echo windows-x86 ;;
        win64) echo windows-x86-64 ;;
        *) echo "no release archive for target $1" >&2; return 2 ;;
    esac
}

# target_command NAME: the command line that starts the program (words on one line).
target_command() {
    case "$1" in
        release|checked) target_binary "$1" ;;
        arm) echo "qemu-arm $(target_binary arm)" ;;
        armv6) echo "qemu-arm -cpu arm1176 $(target_binary armv6)" ;;
        arm64) echo "qemu-aarch64 $(target_binary arm64)" ;;
        win32|win64) echo "wine build/$1/relay.exe $(target_binary "$1")" ;;
        wasm|wasm-checked) echo "node web/pellark-node.mjs $(target_binary "$1")" ;;
        *) echo "unknown target: $1" >&2; return 2 ;;
    esac
}

# target_eol NAME: the line ending the program prints, lf or crlf.
target_eol() {
    case "$1" in
        win32|win64) echo crlf ;;
        *) echo lf ;;
    esac
}

# target_compiler NAME: the compiler the target's build needs.
target_compiler() {
    case "$1" in
        checked|asan) echo g++ ;;
        release|fuzz|tsan|arm|armv6|arm64|win32|win64|wasm|wasm-checked) echo clang++ ;;
    esac
}

# target_runtime NAME: a program of the package whose headers and libraries
# the target's clang build links with, if any.
target_runtime() {
    case "$1" in
        arm) echo arm-linux-gnueabihf-g++ ;;
        armv6) echo arm-linux-gnueabi-g++ ;;
        arm64) echo aarch64-linux-gnu-g++ ;;
        win32) echo i686-w64-mingw32-g++ ;;
        win64) echo x86_64-w64-mingw32-g++ ;;
    esac
}

# build_missing NAME: prints why NAME cannot be built here; prints nothing if it can.
build_missing() {
    local cc
    cc=$(target_compiler "$1")
    command -v cmake >/dev/null 2>&1 || { echo "cmake not found"; return; }
    command -v "$cc" >/dev/null 2>&1 || { echo "$cc not found"; return; }
    local runtime tool tools=()
    runtime=$(target_runtime "$1")
    if [ -n "$runtime" ]; then
        command -v "$runtime" >/dev/null 2>&1 || { echo "$runtime not found"; return; }
    fi
    case "$1" in
        release|arm|armv6|arm64|win32|win64) tools=(ld.lld llvm-profdata) ;;
        wasm|wasm-checked) tools=(wasm-ld llvm-profdata) ;;
    esac
    for tool in "${tools[@]}"; do
        clang_tool "$tool" || { echo "$tool not found"; return; }
    done
    case "$1" in
        wasm|wasm-checked) wasm_runtime_missing ;;
    esac
}

# wasm_runtime_missing: prints which of the C library, the C++ library and the
# compiler runtime for wasm32-wasi the installed clang lacks (with its package).
wasm_runtime_missing() {
    local file
    for file in libc.a:wasi-libc libc++.a:libc++-dev-wasm32; do
        [ "$(clang++ --target=wasm32-wasi -print-file-name="${file%%:*}")" != "${file%%:*}" ] \
            || { echo "${file%%:*} for wasm32-wasi not found (package ${file#*:})"; return; }
    done
    [ -e "$(clang++ --target=wasm32-wasi -print-libgcc-file-name)" ] \
        || echo "the compiler runtime for wasm32-wasi not found (package libclang-rt-dev-wasm32)"
}

# clang_tool NAME: NAME is on the PATH or beside clang itself, where clang
# finds it (Debian's versioned llvm packages put ld.lld there).
clang_tool() {
    command -v "$1" >/dev/null 2>&1 && return 0
    local clang
    clang=$(command -v clang++) || return 1
    [ -x "$(dirname "$(readlink -f "$clang")")/$1" ]
}

# run_missing NAME: prints why NAME cannot be run here; prints nothing if it can.
run_missing() {
    case "$1" in
        arm|armv6)
            command -v qemu-arm >/dev/null 2>&1 || echo "qemu-arm not found (package qemu-user)"
            ;;
        arm64)
            command -v qemu-aarch64 >/dev/null 2>&1 || echo "qemu-aarch64 not found (package qemu-user)"
            ;;
        wasm|wasm-checked)
            command -v node >/dev/null 2>&1 || echo "node not found (package nodejs)"
            ;;
        win32|win64)
            local loader=/usr/lib/wine/wine64 pkg=wine64
            [ "$1" = win32 ] && loader=/usr/lib/wine/wine pkg=wine32:i386
            if ! command -v wine >/dev/null 2>&1; then
                echo "wine not found (package wine)"
            elif [ -e /usr/lib/wine ] && [ ! -x "$loader" ]; then
                echo "$loader not found (package $pkg)"
            elif [ ! -f "$(wine_prefix)/system.reg" ]; then
                echo "no wine prefix at $(wine_prefix) (scripts/install-deps.sh creates it)"
            fi
            ;;
    esac
}

# target_unavailable NAME: prints why NAME cannot be run here (its runner is
# missing or it is not built); prints nothing if it can.
target_unavailable() {
    local why
    why=$(run_missing "$1")
    [ -n "$why" ] || [ -x "$(target_binary "$1")" ] || why="$(target_binary "$1") is not built"
    printf '%s' "$why"
}

# skip_target PREFIX NAME WHY: reports a target that cannot be run.  With
# CI=true that is a failure (status 1); otherwise a skip (status 0).
skip_target() {
    if [ "${CI:-}" = true ]; then
        echo "${1}FAIL $2: $3"
        return 1
    fi
    echo "${1}SKIP $2: $3"
}

# wine_warm_up: starts wine once before the real runs, so that a prefix update
# after a wine upgrade (announced on stderr) happens here and not inside a test,
# and the wine server is already up.
wine_warm_up() {
    wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
}
