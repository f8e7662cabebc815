// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The engine for a web page: the WebAssembly module in a Worker
// (engine-worker.js), spoken to in UCI lines.
//
//   const engine = await startEngine({ moduleUrl, workerUrl, args });
//   engine.onLine = (line) => { ... };   // each line it prints, without EOL
//   engine.onExit = (code) => { ... };   // it ended (a crash ends it with 134)
//   engine.send("uci");                   // one command, without newline
//   engine.terminate();
//
// The engine waits for input in the Worker with Atomics.wait on a ring in a
// SharedArrayBuffer, which needs a cross-origin isolated page (served with
// "Cross-Origin-Opener-Policy: same-origin" and
// "Cross-Origin-Embedder-Policy: require-corp").  `args` are the program's
// arguments (["bench"] runs the benchmark), none by default.

import { InputRing } from "./input-ring.js";

// The exit status of a program ended by a failed check or a trap, as a shell
// reports abort().
const CrashStatus = 134;

async function compileModule(url) {
    const response = await fetch(url);
    if (!response.ok)
        throw new Error(`${url}: ${response.status} ${response.statusText}`);
    // Streaming compilation needs the server to say application/wasm.
    if (typeof WebAssembly.compileStreaming === "function"
        && (response.headers.get("Content-Type") || "").startsWith("application/wasm"))
        return WebAssembly.compileStreaming(response);
    return WebAssembly.compile(await response.arrayBuffer());
}

export async function startEngine({
    moduleUrl = "pellark.wasm",
    workerUrl = new URL("engine-worker.js", import.meta.url),
    args = [],
} = {}) {
    if (typeof SharedArrayBuffer === "undefined" || globalThis.crossOriginIsolated === false)
        throw new Error("the engine needs a cross-origin isolated page (COOP same-origin, COEP require-corp) "
            + "for its SharedArrayBuffer");
    const module = await compileModule(moduleUrl);
    const ring = new InputRing();
    const worker = new Worker(workerUrl);
    const encoder = new TextEncoder();

    let lineHandler = null;
    const early = [];  // lines printed before onLine was set
    let exited = false;
    const engine = {
        get onLine() { return lineHandler; },
        set onLine(handler) {
            lineHandler = handler;
            while (lineHandler && early.length)
                lineHandler(early.shift());
        },
        onExit: null,
        send(line) {
            if (!exited)
                ring.write(encoder.encode(line + "\n"));
        },
        terminate() {
            exited = true;
            worker.terminate();
        },
    };

    function end(code) {
        if (exited)
            return;
        exited = true;
        worker.terminate();
        if (engine.onExit)
            engine.onExit(code);
    }

    await new Promise((resolve, reject) => {
        let ready = false;
        worker.onmessage = ({ data: message }) => {
            switch (message.type) {
            case "ready":
                ready = true;
                resolve();
                break;
            case "lines":
                for (const line of message.lines) {
                    if (lineHandler)
                        lineHandler(line);
                    else
                        early.push(line);
                }
                break;
            case "stderr":
                console.error(`pellark: ${message.text.replace(/\n$/, "")}`);
                break;
            case "exit":
                end(message.code);
                break;
            case "crash":
                console.error(`pellark: the engine stopped: ${message.message}`);
                if (!ready)
                    reject(new Error(message.message));
                end(CrashStatus);
                break;
            }
        };
        worker.onerror = (event) => {
            event.preventDefault?.();
            const text = event.message || "the engine's worker failed to start";
            console.error(`pellark: ${text}`);
            if (!ready)
                reject(new Error(text));
            end(CrashStatus);
        };
        worker.postMessage({ type: "start", module, args, ring: ring.buffer, output: "lines" });
    });
    return engine;
}
