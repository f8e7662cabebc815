// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Says so on the page when a file the page needs does not arrive: a script,
// a style sheet or a module that app.js imports.  A plain script, so that it
// runs even when the modules cannot.
(function () {
    "use strict";
    const missing = new Set();
    function show() {
        const box = document.getElementById("load-problem");
        if (!box)
            return;
        const all = [...missing];
        const packages = all.filter((u) => u.includes("/node_modules/"));
        const others = all.filter((u) => !u.includes("/node_modules/"));
        const parts = [...others];
        if (packages.length)
            parts.push(`${packages.length} file${packages.length > 1 ? "s" : ""} of its packages (${packages[0]}${packages.length > 1 ? ", \u2026" : ""})`);
        const fix = packages.length ? " The packages are not installed: run npm ci --prefix web (or scripts/install-deps.sh) and reload." : "";
        box.textContent = `This page could not load ${parts.join(", ")}.${fix}`;
        box.hidden = false;
        const status = document.getElementById("engine-status");
        if (status)
            status.textContent = "engine: not started (a file is missing)";
    }
    function note(url) {
        missing.add(new URL(url, location.href).pathname);
        if (document.readyState === "loading")
            document.addEventListener("DOMContentLoaded", show, { once: true });
        else
            show();
    }
    // A module graph that fails names only its entry in the error: each file
    // the import map names is asked for to find which is missing.
    function probe(entry) {
        const map = document.querySelector("script[type=importmap]");
        const urls = [entry, ...(map ? Object.values(JSON.parse(map.textContent).imports) : [])];
        let found = false;
        Promise.all(urls.map((u) => fetch(u, { method: "HEAD", cache: "no-store" }).then((r) => {
            if (!r.ok) {
                found = true;
                note(u);
            }
        }, () => {}))).then(() => found || note(entry));
    }
    // Elements that fail to load (link, script) report here, in the capture phase.
    window.addEventListener("error", (ev) => {
        const t = ev.target;
        if (!t || t === window || !(t.src || t.href))
            return;
        if (t.type === "module")
            probe(t.src);
        else
            note(t.src || t.href);
    }, true);
})();
