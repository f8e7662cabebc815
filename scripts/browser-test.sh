#!/usr/bin/env bash
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# The browser page's tests: its server, its reading of engine lines and its
# model under node, then the page itself in headless Chromium (tests/browser/).
# Installs nothing: scripts/install-deps.sh brings chromium and the npm
# packages.  With CI=true anything missing is an error; otherwise the tests
# are skipped with the reason.  PELLARK_WEB_ENGINE=fake|real picks the engine the page runs
# (default: the real module when web/engine.js and build/wasm/pellark.wasm
# exist); screenshots and figures go to build/browser/.
set -euo pipefail
cd "$(dirname "$0")/.."

chromium=${CHROMIUM:-/usr/bin/chromium}
missing=()
command -v node >/dev/null 2>&1 || missing+=("node (Debian package nodejs)")
[ -x "$chromium" ] || missing+=("$chromium (Debian package chromium)")
for dir in web tests/browser; do
    lock="$dir/package-lock.json"
    # npm ci leaves its own copy of the lock it installed from.
    if [ ! -f "$dir/node_modules/.package-lock.json" ]; then
        missing+=("$dir/node_modules (npm ci --prefix $dir)")
    elif ! node -e '
        const [want, have] = process.argv.slice(1).map((f) => JSON.parse(require("fs").readFileSync(f, "utf8")).packages);
        for (const [k, v] of Object.entries(want)) if (k && have[k]?.version !== v.version) process.exit(1);
    ' "$lock" "$dir/node_modules/.package-lock.json" 2>/dev/null; then
        missing+=("$dir/node_modules as $lock pins it (npm ci --prefix $dir)")
    fi
done

# npm ci writes the opening names from its package (web/package.json's postinstall).
[ -f web/openings.txt ] || missing+=("web/openings.txt (npm ci --prefix web writes it)")

if [ ${#missing[@]} -gt 0 ]; then
    if [ "${CI:-}" = true ]; then
        printf 'browser-test: missing %s\n' "${missing[@]}" >&2
        echo "browser-test: run scripts/install-deps.sh (as root for chromium)" >&2
        exit 1
    fi
    printf 'browser-test: skipped: missing %s\n' "${missing[@]}"
    echo "browser-test: run scripts/install-deps.sh (as root for chromium) to run it"
    exit 0
fi

mkdir -p build/browser
CHROMIUM=$chromium node --test tests/browser/server.test.mjs tests/browser/uci.test.mjs tests/browser/model.test.mjs tests/browser/page.test.mjs
