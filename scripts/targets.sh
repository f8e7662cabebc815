# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# The targets' facts for the shell scripts.  They come from the one table,
# CMakePresets.json, through its one reader, scripts/targets.py, which the
# scripts ask for what they need (`python3 scripts/targets.py list --kind
# target`, `... get NAME FIELD`); the functions here wrap the common
# questions.  Nothing about a target is written here.  Source it from the
# repository root:  . scripts/targets.sh

# Every wine run is silent and never offers to install Mono or Gecko.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ -z "${HOME:-}" ]; then
    HOME=$(getent passwd "$(id -u)" | cut -d: -f6)
    export HOME
fi

# The wine prefix in use (wine's own default unless WINEPREFIX is set).
wine_prefix() { printf '%s\n' "${WINEPREFIX:-$HOME/.wine}"; }

# target_fact NAME FIELD: one fact of the table (scripts/targets.py's FIELDS).
target_fact() {
    python3 scripts/targets.py get "$1" "$2" 2>/dev/null || { echo "unknown target: $1" >&2; return 2; }
}

# target_binary NAME: the program file the target produces.
target_binary() { target_fact "$1" program; }

# target_platform NAME: the platform a release archive names, for the targets
# that are released.
target_platform() {
    local platform
    platform=$(target_fact "$1" platform) || return 2
    [ -n "$platform" ] || { echo "no release archive for target $1" >&2; return 2; }
    echo "$platform"
}

# target_command NAME: the command line that starts the program (words on one line).
target_command() { target_fact "$1" command; }

# target_eol NAME: the line ending the program prints, lf or crlf.
target_eol() { target_fact "$1" eol; }

# build_missing NAME: prints why NAME cannot be built here; prints nothing if it can.
# run_missing NAME: prints why NAME cannot be run here (its emulator is missing).
# target_unavailable NAME: prints why NAME cannot be run here (its runner is
# missing or it is not built); prints nothing if it can.
target_missing() {  # target_missing build|run|use NAME
    local why
    why=$(python3 scripts/targets.py missing "$1" "$2" 2>/dev/null) || { echo "unknown target: $2" >&2; return 2; }
    printf '%s' "$why"
}
build_missing() { target_missing build "$1"; }
run_missing() { target_missing run "$1"; }
target_unavailable() { target_missing use "$1"; }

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
# and the wine server is already up.  The server stays up a minute after its
# last program instead of three seconds: a program started while it shuts
# down fails ("ShellExecuteEx failed: Internal error"), as the first engine of
# a game started just after the warm-up once did.
wine_warm_up() {
    wineserver -p60 </dev/null >/dev/null 2>&1 || true
    wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
}
