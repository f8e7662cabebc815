#!/usr/bin/env node
// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The WebAssembly engine as a command that speaks UCI on standard input and
// output like the native program:
//
//   node web/pellark-node.mjs [path/to/pellark.wasm] [ARGS...]
//
// (default build/wasm/pellark.wasm).  The module runs in a worker thread
// (web/engine-worker.js) and writes to this process's standard output and
// error itself; this thread reads standard input into the worker's ring and
// ends the process with the program's exit status, or by SIGABRT when the
// module traps, as the native program ends on a failed check.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Worker } from "node:worker_threads";
import { InputRing, RingBytes } from "./input-ring.js";

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const modulePath = args.length && args[0].endsWith(".wasm")
    ? args.shift() : path.join(here, "..", "build", "wasm", "pellark.wasm");

function fail(message) {
    process.stderr.write(`pellark-node: ${message}\n`);
    process.exit(2);
}

let module;
try {
    module = await WebAssembly.compile(fs.readFileSync(modulePath));
} catch (e) {
    fail(`${modulePath}: ${e.message}`);
}

const ring = new InputRing();
// Evaluated rather than loaded by name: the script is a classic one for the
// browser, whatever package type this directory is given.
const worker = new Worker(fs.readFileSync(path.join(here, "engine-worker.js"), "utf8"), { eval: true });
let ended = false;
worker.on("message", (message) => {
    if (message.type === "exit") {
        ended = true;
        process.exit(message.code);
    } else if (message.type === "crash") {
        ended = true;
        process.stderr.write(`pellark-node: the engine stopped: ${message.message}\n`);
        process.kill(process.pid, "SIGABRT");
    }
});
worker.on("error", (e) => {
    ended = true;
    process.stderr.write(`pellark-node: the engine's thread failed: ${e.stack || e}\n`);
    process.kill(process.pid, "SIGABRT");
});
worker.on("exit", () => {
    if (!ended)
        fail("the engine's thread ended without an exit status");
});
worker.postMessage({ type: "start", module, args, ring: ring.buffer, output: "fd" });

// Whole lines go into the ring, so that input found pending during a search
// is a command to serve, never half of one; a line longer than half the ring
// goes in piece by piece.
let held = Buffer.alloc(0);
process.stdin.on("data", (chunk) => {
    const text = held.length ? Buffer.concat([held, chunk]) : chunk;
    let cut = text.lastIndexOf(10) + 1;
    if (cut === 0 && text.length < RingBytes / 2) {
        held = text;
        return;
    }
    if (cut === 0)
        cut = text.length;
    ring.write(text.subarray(0, cut));
    held = text.subarray(cut);
});
process.stdin.on("end", () => {
    if (held.length)
        ring.write(held);
    ring.close();
});
// A closed or unreadable standard input is the end of input, as for the
// native program.
process.stdin.on("error", () => ring.close());
