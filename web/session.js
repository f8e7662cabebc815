// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The page's one conversation with the engine.  UCI lets a GUI speak only at
// certain moments: options and positions while the engine is idle, and one
// bestmove owed for every go.  So a new search never goes out while an old
// one still owes its bestmove: the old one is stopped, its answer awaited and
// thrown away, and only then the new position is sent.  Whatever the engine
// prints is checked against the rules before the page acts on it; a reply
// that cannot be played costs the engine its worker, never the game.
import { parseBestmove, parseInfo } from "./uci.js";
import { readFen, moveOf, legalLine } from "./model.js";

const HandshakeMs = 20000;   // uci to readyok, the module already running
const StopGraceMs = 5000;    // stop to bestmove
const LateMs = 2000;         // past a timed search's own budget
const FaultWindowMs = 30000; // this many faults in this window: give up
const FaultLimit = 4;
const LogLimit = 20000;

export class EngineSession {
    // hooks: onReady(), onInfo(search, info), onBestmove(search, uci, move),
    // onFault(message), onStatus(text)
    constructor({ engineUrl, moduleUrl, hooks }) {
        this.engineUrl = engineUrl;
        this.moduleUrl = moduleUrl;
        this.hooks = hooks;
        this.options = new Map(); // sent again to every new worker
        this.queue = [];          // commands and at most one search, for when idle
        this.active = null;       // the search whose bestmove is owed
        this.engine = null;
        this.generation = 0;
        this.handshake = null;    // "uci" | "ready" | null once ready
        this.ready = false;
        this.faults = [];
        this.gaveUp = false;
        this.restarts = 0;
        this.nextId = 1;
        this.timer = null;
        this.log = [];            // {dir: ">" sent | "<" received, line, t}
        this.logBase = 0;         // the number of the first entry kept
        this.firstUciokMs = null;
        this.firstReadyMs = null;
    }

    async start() {
        const gen = ++this.generation;
        this.ready = false;
        this.handshake = null;
        this.hooks.onStatus("starting the engine");
        let engine;
        try {
            const mod = await import(this.engineUrl);
            engine = await mod.startEngine({ moduleUrl: this.moduleUrl });
        } catch (err) {
            if (gen === this.generation)
                this.fault(`the engine could not be started: ${err?.message ?? err}`);
            return;
        }
        if (gen !== this.generation) {
            engine.terminate();
            return;
        }
        this.engine = engine;
        engine.onLine = (line) => {
            if (gen === this.generation)
                this.handleLine(String(line));
        };
        engine.onExit = (code) => {
            if (gen === this.generation)
                this.fault(`the engine stopped (exit code ${code})`);
        };
        this.handshake = "uci";
        this.arm(HandshakeMs, () => this.fault("the engine did not answer uci/isready"));
        this.sendRaw("uci");
    }

    // A fresh worker on the user's word, with a clean slate of faults.
    restart() {
        this.requeue();
        this.faults = [];
        this.gaveUp = false;
        this.replace();
    }

    setOption(name, value) {
        if (this.options.get(name) === String(value))
            return;
        this.options.set(name, String(value));
        this.command(`setoption name ${name} value ${value}`);
    }

    command(line) {
        this.queue.push({ kind: "cmd", line });
        this.flush();
    }

    // req: {startFen, moves, positionFen, go, ...the caller's own fields}.
    // Replaces any search not yet answered.
    search(req) {
        this.cancel();
        this.queue.push({ kind: "search", req });
        this.flush();
    }

    // No search wanted any more: the queued one is dropped, the running one
    // stopped and its bestmove ignored.
    cancel() {
        this.queue = this.queue.filter((q) => q.kind !== "search");
        const s = this.active;
        if (s && !s.cancelled) {
            s.cancelled = true;
            this.sendRaw("stop");
            this.arm(StopGraceMs, () => this.fault("the engine did not answer stop"));
        }
    }

    get busy() {
        return this.active !== null || this.queue.some((q) => q.kind === "search");
    }

    sendRaw(line) {
        this.record(">", line);
        try {
            this.engine?.send(line);
        } catch (err) {
            this.fault(`the engine refused input: ${err?.message ?? err}`);
        }
    }

    record(dir, line) {
        this.log.push({ dir, line, t: performance.now() });
        if (this.log.length > LogLimit) {
            const drop = this.log.length - LogLimit / 2;
            this.log.splice(0, drop);
            this.logBase += drop;
        }
    }

    arm(ms, fn) {
        clearTimeout(this.timer);
        this.timer = setTimeout(fn, ms);
    }

    disarm() {
        clearTimeout(this.timer);
        this.timer = null;
    }

    flush() {
        if (!this.ready)
            return;
        while (this.queue.length && !this.active) {
            const item = this.queue.shift();
            if (item.kind === "cmd") {
                this.sendRaw(item.line);
                continue;
            }
            const s = { ...item.req, id: this.nextId++, cancelled: false };
            this.active = s;
            const base = s.startFen ? `fen ${s.startFen}` : "startpos";
            this.sendRaw(`position ${base}${s.moves.length ? " moves " + s.moves.join(" ") : ""}`);
            s.sentAt = performance.now();
            this.sendRaw(s.go);
            if (s.budgetMs !== undefined)
                this.arm(s.budgetMs + LateMs, () => this.overdue(s));
            this.hooks.onStatus(s.go.includes("infinite") ? "analysing" : "thinking");
        }
    }

    overdue(s) {
        if (this.active !== s || s.cancelled)
            return;
        this.sendRaw("stop");
        this.arm(StopGraceMs, () => this.fault("the engine went on thinking past its time and did not answer stop"));
    }

    // Everything the engine prints comes through here, and so do the lines a
    // test injects.
    handleLine(line) {
        this.record("<", line);
        const word = line.trim().split(/\s+/)[0];
        if (this.handshake === "uci") {
            if (word === "uciok") {
                this.firstUciokMs ??= performance.now();
                this.handshake = "ready";
                for (const [name, value] of this.options)
                    this.sendRaw(`setoption name ${name} value ${value}`);
                this.sendRaw("isready");
            } else if (word === "bestmove") {
                this.fault(`the engine sent "${line}" before uciok`);
            }
            return;
        }
        if (this.handshake === "ready") {
            if (word === "readyok") {
                this.disarm();
                this.handshake = null;
                this.ready = true;
                this.firstReadyMs ??= performance.now();
                this.hooks.onStatus("ready");
                this.hooks.onReady();
                this.flush();
                if (!this.active)
                    this.hooks.onStatus("ready");
            } else if (word === "bestmove") {
                this.fault(`the engine sent "${line}" before readyok`);
            }
            return;
        }
        if (word === "info")
            this.takeInfo(line);
        else if (word === "bestmove")
            this.takeBestmove(line);
        // anything else (id, option, readyok, chatter) changes nothing
    }

    takeInfo(line) {
        const s = this.active;
        if (!s || s.cancelled)
            return; // the last words of a stopped search, about another position
        const info = parseInfo(line);
        if (!info)
            return;
        // The line shown is the part of the pv that the rules allow.
        const { uci, san } = legalLine(readFen(s.positionFen, { chess960: !!s.chess960 }).pos, info.pv, !!s.chess960);
        info.pv = uci;
        info.san = san;
        this.hooks.onInfo(s, info);
    }

    takeBestmove(line) {
        const s = this.active;
        if (!s) {
            this.fault(`the engine sent "${line}" while nothing was asked of it`);
            return;
        }
        const bm = parseBestmove(line);
        const move = bm.move ? moveOf(readFen(s.positionFen, { chess960: !!s.chess960 }).pos, bm.move) : null;
        if (!move) {
            this.fault(`the engine answered "${line}", which cannot be played here`);
            return;
        }
        this.disarm();
        this.active = null;
        s.answeredAt = performance.now();
        if (!s.cancelled)
            this.hooks.onBestmove(s, bm.move, move);
        this.flush();
        if (!this.active && this.ready)
            this.hooks.onStatus("ready");
    }

    fault(message) {
        this.hooks.onFault(message);
        const now = performance.now();
        this.faults = this.faults.filter((t) => now - t < FaultWindowMs);
        this.faults.push(now);
        this.requeue();
        if (this.faults.length >= FaultLimit) {
            this.gaveUp = true;
            this.stopWorker();
            this.hooks.onFault("the engine keeps failing; it is stopped until you press \u201cRestart engine\u201d");
            this.hooks.onStatus("engine stopped");
            return;
        }
        this.replace();
    }

    // The search that was cut short is asked again of the next worker, unless
    // something newer is already waiting.
    requeue() {
        const s = this.active;
        this.active = null;
        if (s && !s.cancelled && !this.queue.some((q) => q.kind === "search")) {
            const { id, cancelled, sentAt, ...req } = s;
            this.queue.unshift({ kind: "search", req });
        }
    }

    stopWorker() {
        this.disarm();
        this.generation++;
        this.ready = false;
        this.handshake = null;
        try {
            this.engine?.terminate();
        } catch {
            // a worker that is gone already
        }
        this.engine = null;
    }

    replace() {
        this.stopWorker();
        this.restarts++;
        this.start();
    }
}
