// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's standard input as its host writes it: the host's side of the
// byte ring in a SharedArrayBuffer that the engine's worker reads, shared by
// the page (engine.js) and the Node.js runner (pellark-node.mjs).
// The ring's layout is described in engine-worker.js.
export const RingHeader = 16, RingBytes = 1 << 16;
const WRITE = 0, READ = 1, CLOSED = 2, SEQ = 3;

export class InputRing {
    constructor() {
        this.buffer = new SharedArrayBuffer(RingHeader + RingBytes);
        this.ctrl = new Int32Array(this.buffer, 0, RingHeader / 4);
        this.data = new Uint8Array(this.buffer, RingHeader);
        this.queue = [];
        this.closing = false;
        this.waiting = false;
    }

    write(chunk) {
        this.queue.push(chunk);
        this.pump();
    }

    close() {
        this.closing = true;
        this.pump();
    }

    // Moves what fits from the queue into the ring; with the ring full, goes
    // on once the engine has read.
    pump() {
        const { ctrl, data } = this;
        while (this.queue.length) {
            const w = Atomics.load(ctrl, WRITE), r = Atomics.load(ctrl, READ);
            const room = data.length - ((w - r) | 0);
            if (room === 0) {
                this.waitForRoom(r);
                return;
            }
            const chunk = this.queue[0];
            const n = Math.min(room, chunk.length);
            const at = w & (data.length - 1), first = Math.min(n, data.length - at);
            data.set(chunk.subarray(0, first), at);
            if (n > first)
                data.set(chunk.subarray(first, n), 0);
            Atomics.store(ctrl, WRITE, (w + n) | 0);
            this.wake();
            if (n === chunk.length)
                this.queue.shift();
            else
                this.queue[0] = chunk.subarray(n);
        }
        if (this.closing && !Atomics.load(ctrl, CLOSED)) {
            Atomics.store(ctrl, CLOSED, 1);
            this.wake();
        }
    }

    wake() {
        Atomics.add(this.ctrl, SEQ, 1);
        Atomics.notify(this.ctrl, SEQ);
    }

    waitForRoom(read) {
        if (this.waiting)
            return;
        this.waiting = true;
        const go = () => {
            this.waiting = false;
            this.pump();
        };
        if (typeof Atomics.waitAsync === "function") {
            const result = Atomics.waitAsync(this.ctrl, READ, read);
            if (result.async)
                result.value.then(go);
            else
                queueMicrotask(go);
        } else {
            setTimeout(go, 5);
        }
    }
}
