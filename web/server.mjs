// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The page's own server, for a developer's machine: web/ and the engine
// module, with the headers that let the page share memory with its worker.
//   node web/server.mjs            http://127.0.0.1:8080/ (PORT=0: any free port)
//   PELLARK_WEB_TESTS=1 ...        also tests/browser/ at /tests/browser/
//   PELLARK_WEB_PLAIN=1 ...        without the isolation headers, as a static
//                                  host serves it (coi-sw.js then adds them)
import { createServer } from "node:http";
import { createReadStream, existsSync } from "node:fs";
import { readFile, realpath, stat } from "node:fs/promises";
import { brotliCompressSync, gzipSync, constants as zlib } from "node:zlib";
import path from "node:path";
import { fileURLToPath } from "node:url";

const WebRoot = path.dirname(fileURLToPath(import.meta.url));
const RepoRoot = path.dirname(WebRoot);
// The engine module the page asks for as /pellark.wasm: beside the page in
// the release archive, where the build puts it in the source tree.
const WasmFile = existsSync(path.join(WebRoot, "pellark.wasm"))
    ? path.join(WebRoot, "pellark.wasm")
    : path.join(RepoRoot, "build", "wasm", "pellark.wasm");
const TestRoot = path.join(RepoRoot, "tests", "browser");

const Mime = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".svg": "image/svg+xml",
    ".wasm": "application/wasm",
    ".json": "application/json; charset=utf-8",
    ".map": "application/json; charset=utf-8",
    ".png": "image/png",
    ".ico": "image/x-icon",
    ".txt": "text/plain; charset=utf-8",
    ".pgn": "application/x-chess-pgn",
};

const Isolation = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
    "Cross-Origin-Resource-Policy": "same-origin",
    "X-Content-Type-Options": "nosniff",
    "Cache-Control": "no-cache",
};

// The file a URL path names under root, or null when it would leave root
// (through "..", an encoded slash or a symbolic link) or names nothing.
async function resolveUnder(root, rel) {
    if (rel.includes("\0") || rel.includes("\\"))
        return null;
    const parts = rel.split("/").filter((p) => p !== "");
    if (parts.some((p) => p === ".." || p.startsWith(".")))
        return null; // also keeps dot files (.git, .lock) out
    let file = path.join(root, ...parts);
    try {
        const realRoot = await realpath(root);
        let real = await realpath(file);
        if ((await stat(real)).isDirectory()) {
            file = path.join(file, "index.html");
            real = await realpath(file);
        }
        if (real !== realRoot && !real.startsWith(realRoot + path.sep))
            return null;
        return (await stat(real)).isFile() ? real : null;
    } catch {
        return null;
    }
}

async function locate(pathname, withTests) {
    if (pathname === "/pellark.wasm")
        return resolveUnder(path.dirname(WasmFile), path.basename(WasmFile));
    if (withTests && pathname.startsWith("/tests/browser/"))
        return resolveUnder(TestRoot, pathname.slice("/tests/browser/".length));
    return resolveUnder(WebRoot, pathname);
}

// Text goes out compressed when the browser takes it (brotli, else gzip),
// each file compressed once while it stays the same.
const Compressible = /^(text\/|application\/(json|wasm)|image\/svg)/;
const packed = new Map(); // file -> {mtimeMs, br, gzip}
async function compressed(file, mtimeMs, encoding) {
    let entry = packed.get(file);
    if (!entry || entry.mtimeMs !== mtimeMs) {
        entry = { mtimeMs, raw: await readFile(file) };
        packed.set(file, entry);
    }
    entry[encoding] ??= encoding === "br"
        ? brotliCompressSync(entry.raw, { params: { [zlib.BROTLI_PARAM_QUALITY]: 9, [zlib.BROTLI_PARAM_SIZE_HINT]: entry.raw.length } })
        : gzipSync(entry.raw, { level: 9 });
    return entry[encoding];
}

function pickEncoding(accept = "") {
    const ok = new Set();
    for (const part of accept.split(",")) {
        const [name, ...params] = part.trim().split(";");
        const q = params.map((p) => p.trim()).find((p) => p.startsWith("q="));
        if (!q || Number(q.slice(2)) > 0)
            ok.add(name.trim().toLowerCase());
    }
    return ok.has("br") ? "br" : ok.has("gzip") ? "gzip" : null;
}

function fail(res, status, text, headers) {
    res.writeHead(status, { ...headers, "Content-Type": "text/plain; charset=utf-8" });
    res.end(text + "\n");
}

export function makeServer({ withTests = false, isolate = true } = {}) {
    const headers = isolate ? Isolation : { "X-Content-Type-Options": "nosniff", "Cache-Control": "no-cache" };
    return createServer(async (req, res) => {
        if (req.method !== "GET" && req.method !== "HEAD") {
            res.setHeader("Allow", "GET, HEAD");
            return fail(res, 405, "method not allowed", headers);
        }
        let pathname;
        try {
            pathname = decodeURIComponent(new URL(req.url, "http://localhost").pathname);
        } catch {
            return fail(res, 400, "bad path", headers);
        }
        const file = await locate(pathname, withTests);
        if (!file)
            return fail(res, 404, pathname.startsWith("/node_modules/") ? `not found: ${pathname} (run npm ci --prefix web)` : "not found", headers);
        const { size, mtimeMs } = await stat(file);
        // The page's files without an extension are its texts: LICENSE.
        const ext = path.extname(file).toLowerCase();
        const type = Mime[ext] ?? (ext === "" ? "text/plain; charset=utf-8" : "application/octet-stream");
        const encoding = Compressible.test(type) && size > 512 ? pickEncoding(req.headers["accept-encoding"]) : null;
        const body = encoding ? await compressed(file, mtimeMs, encoding) : null;
        res.writeHead(200, {
            ...headers,
            "Content-Type": type,
            "Content-Length": body ? body.length : size,
            ...(encoding ? { "Content-Encoding": encoding } : {}),
            Vary: "Accept-Encoding",
        });
        if (req.method === "HEAD")
            return res.end();
        if (body)
            return res.end(body);
        createReadStream(file).on("error", () => res.destroy()).pipe(res);
    });
}

// What the page loads that a fresh clone lacks, with the command that brings it.
export function missingParts() {
    const out = [];
    if (!existsSync(path.join(WebRoot, "node_modules", "chessops", "package.json")) || !existsSync(path.join(WebRoot, "node_modules", "@lichess-org", "chessground", "package.json")))
        out.push(["the board and rules packages (web/node_modules)", "npm ci --prefix web"]);
    if (!existsSync(path.join(WebRoot, "openings.txt")))
        out.push(["the opening names (web/openings.txt)", "npm ci --prefix web"]);
    if (!existsSync(WasmFile))
        out.push(["the engine module (build/wasm/pellark.wasm)", "scripts/build.sh wasm"]);
    return out;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
    for (const [what, fix] of missingParts())
        console.error(`pellark web: missing ${what}: run ${fix}`);
    const port = Number(process.env.PORT ?? 8080);
    const server = makeServer({
        withTests: process.env.PELLARK_WEB_TESTS === "1",
        isolate: process.env.PELLARK_WEB_PLAIN !== "1",
    });
    server.listen(port, "127.0.0.1", () => {
        console.log(`pellark web: http://127.0.0.1:${server.address().port}/`);
    });
}
