# SPDX-License-Identifier: GPL-3.0-or-later
# The targets' facts for the shell scripts.  They come from the one table,
# CMakePresets.json (scripts/targets.py reads it); nothing about a target is
# written here.  Source it from the repository root:  . scripts/targets.sh
#
# PELLARK_TARGETS holds the programs that are built, tested and released
# (`python3 scripts/targets.py list` and the presets' display names say what
# each one is); PELLARK_VARIANTS the instrumented builds of the tests (asan,
# tsan, fuzz); PELLARK_BUILDS every build, the profile's training run first.
# Without python3 (a fresh machine before scripts/install-deps.sh) the lists
# are empty; source this file again after installing.
if command -v python3 >/dev/null 2>&1; then
    eval "$(python3 scripts/targets.py shell)"
else
    PELLARK_TARGETS= PELLARK_VARIANTS= PELLARK_BUILDS=
fi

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
    [ -n "${PELLARK_T_KIND[$1]+set}" ] || { echo "unknown target: $1" >&2; return 2; }
    echo "${PELLARK_T_PROGRAM[$1]}"
}

# target_platform NAME: the platform a release archive names, for the targets
# that are released.
target_platform() {
    [ -n "${PELLARK_T_KIND[$1]+set}" ] || { echo "unknown target: $1" >&2; return 2; }
    [ -n "${PELLARK_T_PLATFORM[$1]}" ] || { echo "no release archive for target $1" >&2; return 2; }
    echo "${PELLARK_T_PLATFORM[$1]}"
}

# target_command NAME: the command line that starts the program (words on one line).
target_command() {
    [ -n "${PELLARK_T_KIND[$1]+set}" ] || { echo "unknown target: $1" >&2; return 2; }
    echo "${PELLARK_T_COMMAND[$1]}"
}

# target_eol NAME: the line ending the program prints, lf or crlf.
target_eol() {
    [ -n "${PELLARK_T_KIND[$1]+set}" ] || { echo "unknown target: $1" >&2; return 2; }
    echo "${PELLARK_T_EOL[$1]}"
}

# build_missing NAME: prints why NAME cannot be built here; prints nothing if it can.
build_missing() {
    [ -n "${PELLARK_T_KIND[$1]+set}" ] || { echo "unknown target: $1" >&2; return 2; }
    command -v cmake >/dev/null 2>&1 || { echo "cmake not found"; return; }
    local tool
    for tool in ${PELLARK_T_NEEDS[$1]}; do
        case "$tool" in
            ld.lld|wasm-ld|llvm-profdata) clang_tool "$tool" || { echo "$tool not found"; return; } ;;
            wasm32-wasi-runtime) wasm_runtime_missing; return ;;
            *) command -v "$tool" >/dev/null 2>&1 || { echo "$tool not found"; return; } ;;
        esac
    done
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
    [ -n "${PELLARK_T_KIND[$1]+set}" ] || { echo "unknown target: $1" >&2; return 2; }
    local emulator
    read -r emulator _ <<<"${PELLARK_T_EMULATOR[$1]}"
    case "$emulator" in
        "") ;;
        qemu-*) command -v "$emulator" >/dev/null 2>&1 || echo "$emulator not found (package qemu-user)" ;;
        wine)
            local loader=/usr/lib/wine/wine64 pkg=wine64
            [ "${PELLARK_T_PLATFORM[$1]}" = windows-x86 ] && loader=/usr/lib/wine/wine pkg=wine32:i386
            if ! command -v wine >/dev/null 2>&1; then
                echo "wine not found (package wine)"
            elif [ -e /usr/lib/wine ] && [ ! -x "$loader" ]; then
                echo "$loader not found (package $pkg)"
            elif [ ! -f "$(wine_prefix)/system.reg" ]; then
                echo "no wine prefix at $(wine_prefix) (scripts/install-deps.sh creates it)"
            fi
            ;;
        *) command -v "$emulator" >/dev/null 2>&1 || echo "$emulator not found" ;;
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

# npm_ci_pinned DIR [PREFIX]: installs DIR's npm packages as its
# package-lock.json pins them, again only when the lock file has changed since
# (its checksum is kept in DIR/node_modules/.lock-sha256); says so on a line
# beginning with PREFIX, when one is given.
npm_ci_pinned() {
    local dir=$1 stamp="$1/node_modules/.lock-sha256" sum
    sum=$(sha256sum "$dir/package-lock.json" | cut -d' ' -f1) || return 1
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sum" ]; then
        return 0
    fi
    [ -z "${2:-}" ] || echo "${2}npm ci --prefix $dir"
    npm ci --prefix "$dir" --no-audit --no-fund --loglevel=error >/dev/null || return 1
    echo "$sum" >"$stamp"
}

# wine_warm_up: starts wine once before the real runs, so that a prefix update
# after a wine upgrade (announced on stderr) happens here and not inside a test,
# and the wine server is already up.
wine_warm_up() {
    wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
}
