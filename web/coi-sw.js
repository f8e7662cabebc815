// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// A static host's responses, given the headers of cross-origin isolation.
self.addEventListener("install", () => self.skipWaiting());
self.addEventListener("activate", (ev) => ev.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (ev) => {
    const req = ev.request;
    // A cache probe the browser makes for another origin cannot be answered.
    if (req.cache === "only-if-cached" && req.mode !== "same-origin")
        return;
    ev.respondWith(fetch(req).then((res) => {
        if (res.status === 0)
            return res; // opaque: nothing to add
        const headers = new Headers(res.headers);
        headers.set("Cross-Origin-Opener-Policy", "same-origin");
        headers.set("Cross-Origin-Embedder-Policy", "require-corp");
        headers.set("Cross-Origin-Resource-Policy", "same-origin");
        return new Response(res.body, { status: res.status, statusText: res.statusText, headers });
    }));
});
