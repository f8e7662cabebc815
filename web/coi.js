// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's worker shares memory with the page, which browsers allow only
// to a cross-origin isolated page.  Our own server sends the two headers that
// make it so; on a static host that cannot, coi-sw.js adds them to every
// response, and the page reloads once to come back through it.
(function () {
    if (self.crossOriginIsolated || !("serviceWorker" in navigator) || !self.isSecureContext)
        return;
    const once = "pellark-coi-reloaded";
    navigator.serviceWorker.register(new URL("coi-sw.js", document.currentScript.src)).then((reg) => {
        if (sessionStorage.getItem(once))
            return; // reloaded through the worker and still not isolated: leave it be
        const reload = () => {
            sessionStorage.setItem(once, "1");
            location.reload();
        };
        if (navigator.serviceWorker.controller)
            reload();
        else
            (reg.installing || reg.waiting || reg.active)?.addEventListener("statechange", (ev) => {
                if (ev.target.state === "activated")
                    reload();
            });
    }, (err) => console.warn("coi-sw.js not registered:", err));
})();
