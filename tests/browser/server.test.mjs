// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// web/server.mjs: the headers that isolate the page, the types browsers
// insist on for modules and wasm, and no way out of its roots.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import http from "node:http";
import { brotliDecompressSync, gunzipSync } from "node:zlib";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { makeServer } from "../../web/server.mjs";

const Repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
let plain, withTests;

function listen(server) {
    return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// The raw path goes out as written: no client-side clean-up of "..".
function get(server, rawPath, method = "GET", headers = {}) {
    return new Promise((resolve, reject) => {
        const req = http.request({ host: "127.0.0.1", port: server.address().port, path: rawPath, method, headers }, (res) => {
            const chunks = [];
            res.on("data", (d) => chunks.push(d));
            res.on("end", () => {
                const raw = Buffer.concat(chunks);
                resolve({ status: res.statusCode, headers: res.headers, raw, body: raw.toString("utf8") });
            });
        });
        req.on("error", reject);
        req.end();
    });
}

before(async () => {
    plain = await listen(makeServer());
    withTests = await listen(makeServer({ withTests: true }));
});
after(() => {
    plain.close();
    withTests.close();
});

test("files come with their types and the isolation headers", async () => {
    const cases = [
        ["/", "text/html; charset=utf-8"],
        ["/app.js", "text/javascript; charset=utf-8"],
        ["/style.css", "text/css; charset=utf-8"],
        ["/node_modules/chessops/dist/esm/chess.js", "text/javascript; charset=utf-8"],
        ["/node_modules/@lichess-org/chessground/assets/chessground.base.css", "text/css; charset=utf-8"],
        ["/app.js?engine=x", "text/javascript; charset=utf-8"],
        // A licence without an extension, as the page's zip holds them, reads as text.
        ["/node_modules/@lichess-org/chessground/LICENSE", "text/plain; charset=utf-8"],
    ];
    if (existsSync(path.join(Repo, "build/wasm/pellark.wasm")))
        cases.push(["/pellark.wasm", "application/wasm"]);
    for (const [p, type] of cases) {
        const r = await get(plain, p);
        assert.equal(r.status, 200, p);
        assert.equal(r.headers["content-type"], type, p);
        assert.equal(r.headers["cross-origin-opener-policy"], "same-origin", p);
        assert.equal(r.headers["cross-origin-embedder-policy"], "require-corp", p);
    }
    const head = await get(plain, "/index.html", "HEAD");
    assert.equal(head.status, 200);
    assert.equal(head.body, "");
    assert.ok(Number(head.headers["content-length"]) > 0);
});

test("text goes out compressed to a browser that takes it, the same bytes once unpacked", async () => {
    const cases = [
        ["gzip, deflate, br", "br", brotliDecompressSync],
        ["gzip", "gzip", gunzipSync],
        ["br;q=0, gzip;q=0.5", "gzip", gunzipSync],
        ["identity", undefined, (b) => b],
        ["", undefined, (b) => b],
    ];
    const plainBody = (await get(plain, "/app.js")).raw;
    for (const [accept, encoding, unpack] of cases) {
        const r = await get(plain, "/app.js", "GET", { "Accept-Encoding": accept });
        assert.equal(r.headers["content-encoding"], encoding, accept);
        assert.equal(Number(r.headers["content-length"]), r.raw.length, accept);
        assert.ok(unpack(r.raw).equals(plainBody), accept);
        if (encoding)
            assert.ok(r.raw.length < plainBody.length / 2, `${accept}: ${r.raw.length} of ${plainBody.length}`);
    }
    const missing = await get(plain, "/node_modules/no-such-package/x.js");
    assert.equal(missing.status, 404);
    assert.match(missing.body, /npm ci --prefix web/);
});

test("nothing outside web/, the module and (for tests) tests/browser/", async () => {
    const cases = [
        [plain, "/../Makefile", 404],
        [plain, "/%2e%2e/Makefile", 404],
        [plain, "/node_modules/%2e%2e/%2e%2e/Makefile", 404],
        [plain, "/..%2fMakefile", 404],
        [plain, "/..%5cMakefile", 404],
        [plain, "/app.js%00.html", 404],
        [plain, "/node_modules/.package-lock.json", 404],
        [plain, "/tests/browser/fake-engine.js", 404],
        [plain, "/../tests/browser/fake-engine.js", 404],
        [plain, "/%E0%A4%A", 400],
        [plain, "/no-such-file.js", 404],
        [withTests, "/tests/browser/fake-engine.js", 200],
        [withTests, "/tests/browser/../../Makefile", 404],
        [withTests, "/tests/browser/%2e%2e/%2e%2e/Makefile", 404],
    ];
    for (const [server, p, status] of cases) {
        const r = await get(server, p);
        assert.equal(r.status, status, p);
        if (status !== 200)
            assert.doesNotMatch(r.body, /SPDX|TARGETS/, p);
    }
    const post = await get(plain, "/", "POST");
    assert.equal(post.status, 405);
    assert.equal(post.headers.allow, "GET, HEAD");
});
