// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's own thread: runs the WebAssembly module (build/wasm/pellark.wasm)
// on the few WASI calls it makes, and lends it standard input from a byte ring
// in shared memory.  One script for both hosts: a browser Worker (classic
// script, started by engine.js) and a Node.js worker thread (started with
// `eval` by pellark-node.mjs, so that no package type decides how it loads).
//
// The input ring, written by the host alone and read by this thread alone:
//   Int32 words  0 WRITE   bytes written so far (wrapping at 2^32)
//                1 READ    bytes read so far
//                2 CLOSED  1 once the input has ended
//                3 SEQ     changed after every write and at the end, and
//                          waited on here: the writer stores, then bumps it
//   bytes from RingHeader on: the data, RingBytes of them (a power of two)
// Only whole lines are put in (save one longer than the ring), so that a
// search that finds input pending never waits for the rest of a line.
//
// Messages from the host:  {type: "start", module, args, ring, output}
//   module: a compiled WebAssembly.Module; args: the program's arguments after
//   its name; output: "fd" (write to this process's descriptors 1 and 2:
//   Node.js) or "lines" (post each line).
// Messages to the host:  {type: "ready"} once instantiated,
//   {type: "lines", lines} (output "lines"), {type: "stderr", text},
//   {type: "exit", code}, {type: "crash", message}.
"use strict";

const RingHeader = 16;
const WRITE = 0, READ = 1, CLOSED = 2, SEQ = 3;

const nodeThreads = typeof process === "object" && process.versions && process.versions.node
    ? require("node:worker_threads") : null;
const nodeFs = nodeThreads ? require("node:fs") : null;
const port = nodeThreads ? nodeThreads.parentPort : self;

// WASI error numbers used here.
const ESUCCESS = 0, EBADF = 8, EINVAL = 28, ENOSYS = 52, ESPIPE = 70;

// proc_exit unwinds the module through this.
class ProgramExit {
    constructor(code) { this.code = code; }
}

function monotonicNs() {
    if (nodeThreads)
        return process.hrtime.bigint();
    return BigInt(Math.round(performance.now() * 1e6));
}

function run({ module, args, ring, output }) {
    const ctrl = new Int32Array(ring, 0, RingHeader / 4);
    const data = new Uint8Array(ring, RingHeader);
    const mask = data.length - 1;
    const argv = ["pellark", ...args].map((a) => new TextEncoder().encode(a + "\0"));
    const started = monotonicNs();
    let memory = null;
    const view = () => new DataView(memory.buffer);
    const bytes = () => new Uint8Array(memory.buffer);

    // Standard output as lines for a page; the part after the last newline
    // waits for the rest.
    const decoder = new TextDecoder();
    let partial = "";
    function postLines(chunk) {
        const text = partial + decoder.decode(chunk, { stream: true });
        const lines = text.split("\n");
        partial = lines.pop();
        if (lines.length)
            port.postMessage({ type: "lines", lines: lines.map((l) => (l.endsWith("\r") ? l.slice(0, -1) : l)) });
    }

    // A descriptor whose reader is slow may refuse for a moment (a
    // non-blocking pipe): wait a little and go on, never drop output.
    const pause = new Int32Array(new SharedArrayBuffer(4));
    function writeFd(fd, chunk) {
        let done = 0;
        while (done < chunk.length) {
            try {
                done += nodeFs.writeSync(fd, chunk, done, chunk.length - done);
            } catch (e) {
                // A reader that has gone ends the program, as the signal
                // of a broken pipe ends the native one (128 + SIGPIPE).
                if (e.code === "EPIPE")
                    throw new ProgramExit(141);
                if (e.code !== "EAGAIN")
                    throw e;
                Atomics.wait(pause, 0, 0, 1);
            }
        }
    }

    function write(fd, chunk) {
        if (output === "fd")
            writeFd(fd, chunk);
        else if (fd === 1)
            postLines(chunk);
        else
            port.postMessage({ type: "stderr", text: new TextDecoder().decode(chunk) });
    }

    const wasi = {
        args_sizes_get(countPtr, sizePtr) {
            const v = view();
            v.setUint32(countPtr, argv.length, true);
            v.setUint32(sizePtr, argv.reduce((n, a) => n + a.length, 0), true);
            return ESUCCESS;
        },
        args_get(argvPtr, bufPtr) {
            const v = view();
            argv.forEach((a, i) => {
                v.setUint32(argvPtr + 4 * i, bufPtr, true);
                bytes().set(a, bufPtr);
                bufPtr += a.length;
            });
            return ESUCCESS;
        },
        environ_sizes_get(countPtr, sizePtr) {
            view().setUint32(countPtr, 0, true);
            view().setUint32(sizePtr, 0, true);
            return ESUCCESS;
        },
        environ_get() { return ESUCCESS; },
        clock_time_get(id, precision, timePtr) {
            // 0 realtime, 1 monotonic, 2 process CPU time, 3 thread CPU time.
            // The thread does nothing but run the engine, so its CPU time is
            // taken as the time since it started.
            let t;
            if (id === 0)
                t = BigInt(Date.now()) * 1000000n;
            else if (id === 1)
                t = monotonicNs();
            else if (id === 2 || id === 3)
                t = monotonicNs() - started;
            else
                return EINVAL;
            view().setBigUint64(timePtr, t, true);
            return ESUCCESS;
        },
        fd_write(fd, iovs, iovsLen, writtenPtr) {
            if (fd !== 1 && fd !== 2)
                return EBADF;
            const v = view();
            let total = 0;
            for (let i = 0; i < iovsLen; ++i) {
                const ptr = v.getUint32(iovs + 8 * i, true), len = v.getUint32(iovs + 8 * i + 4, true);
                if (len)
                    write(fd, bytes().slice(ptr, ptr + len));
                total += len;
            }
            v.setUint32(writtenPtr, total, true);
            return ESUCCESS;
        },
        fd_fdstat_get(fd, statPtr) {
            if (fd > 2)
                return EBADF;
            // A character device, no rights beyond the standard streams'.
            const v = view();
            v.setUint8(statPtr, 2);
            v.setUint16(statPtr + 2, 0, true);
            v.setBigUint64(statPtr + 8, 0n, true);
            v.setBigUint64(statPtr + 16, 0n, true);
            return ESUCCESS;
        },
        fd_seek() { return ESPIPE; },
        fd_close() { return ESUCCESS; },
        fd_read() { return ENOSYS; },
        random_get(ptr, len) {
            const random = nodeThreads ? require("node:crypto").webcrypto : crypto;
            for (let at = ptr; at < ptr + len; at += 65536)
                random.getRandomValues(bytes().subarray(at, Math.min(at + 65536, ptr + len)));
            return ESUCCESS;
        },
        proc_exit(code) { throw new ProgramExit(code); },
    };

    const host = {
        // Waits for at least one byte; 0 once the input has ended and every
        // byte has been read.
        read_input(ptr, cap) {
            for (;;) {
                const seq = Atomics.load(ctrl, SEQ);
                const w = Atomics.load(ctrl, WRITE), r = Atomics.load(ctrl, READ);
                const waiting = (w - r) | 0;
                if (waiting > 0) {
                    const n = Math.min(waiting, cap);
                    const from = r & mask, first = Math.min(n, data.length - from);
                    const mem = bytes();
                    mem.set(data.subarray(from, from + first), ptr);
                    if (n > first)
                        mem.set(data.subarray(0, n - first), ptr + first);
                    Atomics.store(ctrl, READ, (r + n) | 0);
                    Atomics.notify(ctrl, READ);
                    return n;
                }
                if (Atomics.load(ctrl, CLOSED))
                    return 0;
                Atomics.wait(ctrl, SEQ, seq);
            }
        },
        // The end of input counts as pending, as a read would not wait.
        input_pending() {
            return Atomics.load(ctrl, WRITE) !== Atomics.load(ctrl, READ) || Atomics.load(ctrl, CLOSED) ? 1 : 0;
        },
    };

    // Whatever else the module imports answers "not here".
    const imports = { wasi_snapshot_preview1: {}, pellark: host };
    for (const imp of WebAssembly.Module.imports(module)) {
        if (imp.kind !== "function" || imports[imp.module]?.[imp.name])
            continue;
        imports[imp.module] ??= {};
        imports[imp.module][imp.name] = wasi[imp.name] ?? (() => ENOSYS);
    }
    const instance = new WebAssembly.Instance(module, imports);
    memory = instance.exports.memory;
    port.postMessage({ type: "ready" });

    let code = 0;
    try {
        instance.exports._start();
    } catch (e) {
        if (!(e instanceof ProgramExit)) {
            port.postMessage({ type: "crash", message: String(e && e.stack || e) });
            return;
        }
        code = e.code;
    }
    if (partial)
        port.postMessage({ type: "lines", lines: [partial] });
    port.postMessage({ type: "exit", code });
}

function onMessage(message) {
    if (message && message.type === "start") {
        try {
            run(message);
        } catch (e) {
            port.postMessage({ type: "crash", message: String(e && e.stack || e) });
        }
    }
}

if (nodeThreads)
    port.once("message", onMessage);
else
    self.onmessage = (event) => onMessage(event.data);
