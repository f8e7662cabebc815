#!/usr/bin/env node
// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Self-play referee: two engine processes play games against each other
// through the UCI protocol, with real clocks; chess.js (an independent rules
// library) checks every move and decides when a game is over.
//
//   node tests/selfplay/referee.js [options] -- COMMAND... [-- COMMAND2...]
//
// COMMAND starts the first engine (e.g. `build/pellark` or
// `qemu-arm build/arm/pellark`); COMMAND2 the second one (default: the same
// command).  Each game gets two fresh processes, which play with the colours
// alternating between games.
//
// Options:
//   --games N          games to play (default 4)
//   --tc BASE+INC      clock per side and increment per move, in seconds
//                      (default 1+0.02)
//   --max-plies N      a game still going after N half-moves is adjudicated a
//                      draw (default 200)
//   --margin-ms N      a move may overrun the clock by this much before it
//                      loses on time: pipe latency, scheduling, an emulator's
//                      slower start (default 100)
//   --startup-s N      seconds a new engine process may take to answer "uci"
//                      (default 60)
//   --answer-s N       seconds an engine may take to answer "isready", to end
//                      after "quit", or to send "bestmove" after its clock has
//                      run out, before it counts as hung (default 20)
//   --parallel N       games played at the same time (default 1)
//   --setoption N=V    sent as "setoption name N value V" before each game
//                      (repeatable)
//   --setoption2 N=V   sent to the second engine alone, after the others
//                      (repeatable): a weaker opponent, say
//   --pgn FILE         write every game to FILE in PGN
//   --times FILE       write one line per move to FILE: game, ply, side, the
//                      clock given (ms), the time used (ms), the move
//   --quiet            no line per game, only the summary
//   --ponder           the engines ponder, as GUIs let them (see below)
//   --chess960         Chess960: each pair of games starts from a start
//                      position drawn at random (by the seed, 0-959 in the
//                      standard numbering; the same one for both colours),
//                      its FEN's castling field as X-FEN ("KQkq") for one
//                      pair and as the rooks' files ("HAha") for the next;
//                      the engines get "setoption name UCI_Chess960 value
//                      true" and castle as the king taking its own rook;
//                      chessops, not chess.js, checks the moves
//   --seed N           the seed of the Chess960 start positions (default 1)
//
// The protocol, per game: "uci"/"uciok", the options, "isready"/"readyok",
// "ucinewgame", "isready"/"readyok"; per move "position startpos moves ..."
// ("position fen FEN moves ..." in Chess960),
// "isready"/"readyok", then "go wtime W btime B winc I binc I".  The time from
// writing "go" to reading "bestmove" is charged to the side to move, which
// then gets the increment.  At the end "quit", and the process must exit with
// status 0.
//
// With --ponder each engine gets "setoption name Ponder value true".  When an
// engine answers "bestmove M ponder P", it is sent, once its opponent has been
// told to move and M is played, "position startpos moves ... M P" and
// "go ponder wtime W btime B winc I binc I" with the clocks as they stand.
// When the opponent's reply comes, the referee first asks the pondering engine
// "isready" (so that a "bestmove" it wrote before is read before "readyok");
// then, if the reply is P, it sends "ponderhit" and charges the time from the
// ponderhit to "bestmove" (pondering is free); otherwise "stop", reads and
// discards the "bestmove", and goes on with "position" and "go" as usual.  A
// game that ends while an engine ponders ends its pondering with "stop" too.
// The summary counts the attempts and the hits per engine.
//
// Failures: a bestmove that is not a legal move (chess.js), a move that
// overruns its clock by more than the margin, a process that exits or is
// killed before "quit", does not exit with status 0 after it, writes anything
// on stderr, or does not answer in time; with --ponder also a "bestmove" sent
// while pondering before "ponderhit" or "stop" (a protocol error), and a
// ponder move that is not a legal reply (an illegal move).  The summary counts
// games, moves, illegal moves, time losses, crashes/timeouts and protocol
// errors; the exit status is non-zero when any of the last four is.
"use strict";

const { spawn } = require("child_process");
const fs = require("fs");
const { Chess } = require("chess.js");
const { mulberry32 } = require("./random");
const chess960 = require("./chess960");

// Short opening lines (in coordinate notation) so that the games differ.
const OPENINGS = [
    { name: "Ruy Lopez", moves: "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6" },
    { name: "Sicilian", moves: "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4" },
    { name: "French", moves: "e2e4 e7e6 d2d4 d7d5 b1c3 g8f6" },
    { name: "Caro-Kann", moves: "e2e4 c7c6 d2d4 d7d5 e4d5 c6d5" },
    { name: "Queen's Gambit", moves: "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6" },
    { name: "King's Indian", moves: "d2d4 g8f6 c2c4 g7g6 b1c3 f8g7 e2e4 d7d6" },
    { name: "English", moves: "c2c4 e7e5 b1c3 g8f6 g2g3 d7d5" },
    { name: "Scandinavian", moves: "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5" },
    { name: "King's Gambit", moves: "e2e4 e7e5 f2f4 e5f4 g1f3 g7g5" },
    { name: "Dutch", moves: "d2d4 f7f5 g2g3 g8f6 f1g2 e7e6" },
    { name: "Pirc", moves: "e2e4 d7d6 d2d4 g8f6 b1c3 g7g6 f2f4" },
    { name: "Two Knights", moves: "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 f3g5 d7d5 e4d5" },
];

class UsageError extends Error {}

// A run can be repeated: its numbers come from its seed.
function seededRandom(seed) {
    return mulberry32(0x9e3779b9 * seed);
}

function parseArgs(argv) {
    const opts = {
        games: 4, baseMs: 1000, incMs: 20, maxPlies: 200, marginMs: 100, startupMs: 60000, answerMs: 20000, parallel: 1,
        setoptions: [], pgn: null, times: null, quiet: false, ponder: false, chess960: false, seed: 1, commands: [],
    };
    let i = 0;
    const value = (name) => {
        if (i + 1 >= argv.length) throw new UsageError(`${name} needs a value`);
        return argv[++i];
    };
    const number = (name, text, min) => {
        const n = Number(text);
        if (!Number.isFinite(n) || n < min) throw new UsageError(`${name}: not a number >= ${min}: ${text}`);
        return n;
    };
    for (; i < argv.length; i++) {
        const a = argv[i];
        if (a === "--") break;
        switch (a) {
            case "--games": opts.games = Math.floor(number(a, value(a), 1)); break;
            case "--tc": {
                const m = /^(\d+(?:\.\d+)?)\+(\d+(?:\.\d+)?)$/.exec(value(a));
                if (!m) throw new UsageError("--tc wants BASE+INC in seconds, e.g. 2+0.05");
                opts.baseMs = Math.round(Number(m[1]) * 1000);
                opts.incMs = Math.round(Number(m[2]) * 1000);
                if (opts.baseMs < 1) throw new UsageError("--tc: the base time must be positive");
                break;
            }
            case "--max-plies": opts.maxPlies = Math.floor(number(a, value(a), 1)); break;
            case "--margin-ms": opts.marginMs = number(a, value(a), 0); break;
            case "--startup-s": opts.startupMs = number(a, value(a), 1) * 1000; break;
            case "--answer-s": opts.answerMs = number(a, value(a), 1) * 1000; break;
            case "--parallel": opts.parallel = Math.floor(number(a, value(a), 1)); break;
            case "--setoption": {
                const m = /^([^=]+)=(.*)$/.exec(value(a));
                if (!m) throw new UsageError("--setoption wants NAME=VALUE");
                opts.setoptions.push([m[1], m[2]]);
                break;
            }
            case "--setoption2": {
                const m = /^([^=]+)=(.*)$/.exec(value(a));
                if (!m) throw new UsageError("--setoption2 wants NAME=VALUE");
                opts.engineOptions = opts.engineOptions || [[], []];
                opts.engineOptions[1].push([m[1], m[2]]);
                break;
            }
            case "--pgn": opts.pgn = value(a); break;
            case "--times": opts.times = value(a); break;
            case "--quiet": opts.quiet = true; break;
            case "--ponder": opts.ponder = true; break;
            case "--chess960": opts.chess960 = true; break;
            case "--seed": opts.seed = Math.floor(number(a, value(a), 0)); break;
            default: throw new UsageError(`unknown option ${a}`);
        }
    }
    // The engine commands: `-- CMD...` once or twice.
    let current = null;
    for (; i < argv.length; i++) {
        if (argv[i] === "--") {
            current = [];
            opts.commands.push(current);
        } else current.push(argv[i]);
    }
    if (!opts.commands.length || !opts.commands[0].length) throw new UsageError("no engine command after --");
    if (opts.commands.length > 2 || opts.commands.some((c) => !c.length)) throw new UsageError("one or two engine commands");
    if (opts.commands.length === 1) opts.commands.push(opts.commands[0]);
    return opts;
}

const nowMs = () => Number(process.hrtime.bigint()) / 1e6;

// A failure of the engine, already counted under `kind`: "illegal", "time",
// "crash" or "protocol".
class EngineFault extends Error {
    constructor(kind, message, engine) {
        super(message);
        this.kind = kind;
        this.engine = engine;
    }
}

// One engine process: lines in, lines out, and how it ended.
class Engine {
    constructor(command, label) {
        this.label = label;
        this.command = command;
        this.options = [];  // [name, value] pairs for this engine alone
        this.recent = [];   // the last lines it printed, for reports
        this.stderr = "";
        this.waiter = null;
        this.exited = null; // {code, signal} once it has ended
        this.quitting = false;
        this.ponder = null; // while it ponders: {move, go}
        this.premature = null; // a "bestmove" it sent while pondering
        this.child = spawn(command[0], command.slice(1), { stdio: ["pipe", "pipe", "pipe"] });
        this.exitPromise = new Promise((resolve) => {
            // "close" comes once the output pipes are drained too, so that
            // nothing the process wrote before it ended is missed.
            this.child.on("close", (code, signal) => {
                if (this.exited) return;
                this.exited = { code, signal };
                this.fail(new EngineFault("crash", `${this.label} ${this.quitting ? "ended" : "exited before \"quit\""}` +
                    ` (${signal ? `signal ${signal}` : `status ${code}`})`, this));
                resolve(this.exited);
            });
        });
        this.child.on("error", (err) => {
            this.spawnError = err;
            this.fail(new EngineFault("crash", `${this.label}: cannot run ${command.join(" ")}: ${err.message}`, this));
        });
        this.child.stdin.on("error", () => {}); // a closed pipe shows as the exit
        let partial = "";
        this.child.stdout.setEncoding("latin1");
        this.child.stdout.on("data", (chunk) => {
            const at = nowMs();
            partial += chunk;
            let nl;
            while ((nl = partial.indexOf("\n")) >= 0) {
                const line = partial.slice(0, nl).replace(/\r$/, "");
                partial = partial.slice(nl + 1);
                this.onLine(line, at);
            }
        });
        this.child.stderr.setEncoding("latin1");
        this.child.stderr.on("data", (chunk) => { this.stderr += chunk; });
    }

    onLine(line, at) {
        this.recent.push(line);
        if (this.recent.length > 20) this.recent.shift();
        if (this.ponder && !this.premature && /^bestmove(\s|$)/.test(line)) this.premature = line;
        if (this.waiter && this.waiter.test(line)) {
            const w = this.waiter;
            this.waiter = null;
            clearTimeout(w.timer);
            w.resolve({ line, at });
        }
    }

    fail(err) {
        if (!this.waiter) return;
        const w = this.waiter;
        this.waiter = null;
        clearTimeout(w.timer);
        w.reject(err);
    }

    send(line) {
        if (this.exited) throw new EngineFault("crash", `${this.label} has ended before "${line}" could be sent`, this);
        this.child.stdin.write(line + "\n");
        return nowMs();
    }

    // The next line that `test` accepts, within `ms` milliseconds.
    expect(test, ms, what) {
        if (this.exited || this.spawnError) {
            return Promise.reject(new EngineFault("crash", `${this.label} has ended before sending ${what}`, this));
        }
        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => {
                this.waiter = null;
                reject(new EngineFault("crash", `${this.label} did not answer with ${what} within ${Math.round(ms)} ms`, this));
            }, ms);
            this.waiter = { test, resolve, reject, timer };
        });
    }

    async handshake(opts) {
        this.send("uci");
        await this.expect((l) => l === "uciok", opts.startupMs, '"uciok"');
        const ponder = opts.ponder ? [["Ponder", "true"]] : [];
        const variant = opts.chess960 ? [["UCI_Chess960", "true"]] : [];
        for (const [name, value] of [...variant, ...ponder, ...opts.setoptions, ...this.options]) {
            this.send(`setoption name ${name} value ${value}`);
        }
        await this.ready(opts);
    }

    async ready(opts) {
        this.send("isready");
        await this.expect((l) => l === "readyok", opts.answerMs, '"readyok"');
    }

    // Ends its pondering: "ponderhit" (returning when it was sent), or "stop"
    // and its "bestmove" read and dropped.  A "bestmove" it wrote before is a
    // fault: "isready" first makes sure that any such line has been read.
    async endPonder(opts, hit) {
        await this.ready(opts);
        if (this.premature) {
            throw new EngineFault("protocol", `${this.label} sent "${this.premature}" while pondering, before "ponderhit"` +
                ` or "stop": ${this.ponder.go}`, this);
        }
        this.ponder = null;
        if (hit) return this.send("ponderhit");
        this.send("stop");
        await this.expect((l) => /^bestmove(\s|$)/.test(l), opts.answerMs, '"bestmove" after "stop"');
        return null;
    }

    // Sends "quit" and waits for the exit; kills the process if it lingers.
    // Returns why the ending was not clean, or null.
    async quit(opts) {
        if (this.exited) return `${this.label} had exited before "quit"`;
        this.quitting = true;
        try { this.child.stdin.write("quit\n"); this.child.stdin.end(); } catch { /* it shows as the exit */ }
        let lingered = false;
        const timer = setTimeout(() => {
            lingered = true;
            this.child.kill("SIGKILL");
        }, opts.answerMs);
        const { code, signal } = await this.exitPromise;
        clearTimeout(timer);
        if (lingered) return `${this.label} did not exit within ${opts.answerMs} ms of "quit"`;
        if (signal) return `${this.label} was killed by ${signal} after "quit"`;
        if (code !== 0) return `${this.label} exited with status ${code} after "quit"`;
        return null;
    }

    kill() {
        if (!this.exited) this.child.kill("SIGKILL");
        return this.exitPromise;
    }
}

function describeEngineState(engine) {
    const lines = engine.recent.slice(-8).map((l) => `      | ${l}`);
    const err = engine.stderr.trim().split("\n").slice(-12).filter(Boolean).map((l) => `      ! ${l}`);
    return [...lines, ...err].join("\n");
}

// The start of a Chess960 game: a position for each pair of games.
function chess960Opening(index, opts) {
    const pair = Math.floor(index / 2);
    const number = Math.floor(seededRandom(opts.seed * 1000003 + pair + 1)() * 960);
    return { name: `Chess960 #${number}`, moves: "", fen: chess960.startFen(number, pair % 2 === 1) };
}

async function playGame(index, opts, stats) {
    const opening = opts.chess960 ? chess960Opening(index, opts) : opts.opening || OPENINGS[index % OPENINGS.length];
    // Engines 0 and 1 swap colours from one game to the next.
    const whiteEngine = index % 2;
    const engines = [0, 1].map((e) => new Engine(opts.commands[e], `engine ${e + 1} (${e === whiteEngine ? "white" : "black"})`));
    engines.forEach((e, k) => { e.number = k; });
    if (opts.engineOptions) engines.forEach((e, k) => { e.options = opts.engineOptions[k] || []; });
    const byColor = { w: engines[whiteEngine], b: engines[1 - whiteEngine] };
    const chess = opts.chess960 ? new chess960.Game960(opening.fen) : new Chess();
    const moves = [];
    for (const m of opening.moves.split(" ").filter(Boolean)) {
        chess.move({ from: m.slice(0, 2), to: m.slice(2, 4), promotion: m[4] });
        moves.push(m);
    }
    const start = opts.chess960 ? `position fen ${opening.fen}` : "position startpos";
    const positionAfter = (list) => (list.length ? `${start} moves ${list.join(" ")}` : start);
    // Once every line has been played, later games add random moves to it
    // (the same ones on every run), one more each round.
    const random = seededRandom(index + 1);
    const extra = opts.opening || opts.chess960 ? 0 : Math.min(Math.floor(index / OPENINGS.length), opts.maxRandomPlies ?? Infinity);
    for (let k = extra; k > 0 && !chess.isGameOver(); k--) {
        const legal = chess.moves({ verbose: true });
        const m = legal[Math.floor(random() * legal.length)];
        chess.move(m);
        moves.push(m.lan);
    }
    const clock = { w: opts.baseMs, b: opts.baseMs };
    const game = {
        index, opening: opening.name + (extra ? ` + ${extra} random` : ""), white: whiteEngine + 1, result: "*", reason: "", plies: 0, fault: null,
        maxUse: 0, maxUseClock: 0, engineMoves: 0, times: [],
    };
    // Per engine (1 and 2): the times it pondered and then had to move, and
    // how often of those the reply was the one it pondered on.  A pondering
    // that the game's end cuts short counts neither way.
    if (opts.ponder && !stats.ponder) stats.ponder = { attempts: [0, 0], hits: [0, 0] };
    // The reply each side named with its last move, to ponder on.
    const named = { w: null, b: null };

    try {
        await Promise.all(engines.map((e) => e.handshake(opts)));
        for (const e of engines) e.send("ucinewgame");
        await Promise.all(engines.map((e) => e.ready(opts)));

        for (;;) {
            if (chess.isGameOver()) {
                if (chess.isCheckmate()) {
                    game.result = chess.turn() === "w" ? "0-1" : "1-0";
                    game.reason = "checkmate";
                } else {
                    game.result = "1/2-1/2";
                    game.reason = chess.isStalemate() ? "stalemate" : chess.isThreefoldRepetition() ? "threefold repetition"
                        : chess.isInsufficientMaterial() ? "insufficient material" : "fifty-move rule";
                }
                break;
            }
            if (moves.length >= opts.maxPlies) {
                game.result = "1/2-1/2";
                game.reason = `adjudicated after ${opts.maxPlies} plies`;
                break;
            }
            const side = chess.turn();
            const other = side === "w" ? "b" : "w";
            const engine = byColor[side];
            const given = clock[side];
            const clocks = `wtime ${Math.floor(clock.w)} btime ${Math.floor(clock.b)} winc ${opts.incMs} binc ${opts.incMs}`;
            let go = `go ${clocks}`;
            let sent = null;
            let awaited = '"bestmove"';
            if (engine.ponder) {
                const hit = engine.ponder.move === moves[moves.length - 1];
                const ponderGo = engine.ponder.go;
                sent = await engine.endPonder(opts, hit);
                stats.ponder.attempts[engine.number]++;
                if (hit) {
                    stats.ponder.hits[engine.number]++;
                    go = `${ponderGo}, then ponderhit`;
                    awaited = `"bestmove" after "${ponderGo}" and "ponderhit"`;
                }
            }
            if (sent === null) {
                engine.send(positionAfter(moves));
                await engine.ready(opts);
                sent = engine.send(go);
            }
            const answer = engine.expect((l) => /^bestmove(\s|$)/.test(l), given + opts.marginMs + opts.answerMs, awaited);
            answer.catch(() => {}); // awaited below, after the other side's pondering has begun
            if (named[other]) {
                // The side that has just moved ponders on the reply it named.
                byColor[other].ponder = { move: named[other], go: `go ponder ${clocks}` };
                byColor[other].premature = null;
                byColor[other].send(positionAfter([...moves, named[other]]));
                byColor[other].send(byColor[other].ponder.go);
                named[other] = null;
            }
            const { line, at } = await answer;
            const used = at - sent;
            const words = line.split(/\s+/);
            const text = words[1] || "";
            const legal = chess.moves({ verbose: true }).find((m) => m.lan === text);
            stats.moves++;
            game.engineMoves++;
            game.times.push(`${index + 1} ${moves.length + 1} ${side} ${Math.floor(given)} ${used.toFixed(1)} ${text}`);
            if (used > game.maxUse) {
                game.maxUse = used;
                game.maxUseClock = given;
            }
            if (!legal) {
                throw new EngineFault("illegal", `${engine.label} played "${line}", not a legal move in ${chess.fen()}`,
                    engine);
            }
            if (used > given + opts.marginMs) {
                throw new EngineFault("time", `${engine.label} used ${used.toFixed(0)} ms with ${Math.floor(given)} ms on its` +
                    ` clock (margin ${opts.marginMs} ms), ply ${moves.length + 1}: ${go}`, engine);
            }
            if (used > given) {
                // Over the clock but within the margin: counted, not failed.
                stats.nearMisses++;
                stats.worstOverrun = Math.max(stats.worstOverrun, used - given);
            }
            clock[side] = Math.max(given - used, 0) + opts.incMs;
            chess.move(legal);
            moves.push(text);
            if (opts.ponder && words[2] === "ponder" && words[3]) {
                if (!chess.moves({ verbose: true }).some((m) => m.lan === words[3])) {
                    throw new EngineFault("illegal", `${engine.label} named the reply "${words[3]}" to ponder on ("${line}"),` +
                        ` not a legal move in ${chess.fen()}`, engine);
                }
                named[side] = words[3];
            }
        }
        for (const e of engines) if (e.ponder) await e.endPonder(opts, false);
    } catch (err) {
        if (!(err instanceof EngineFault)) throw err;
        game.fault = err;
        // A fault decides the game against the side that made it.
        game.result = err.engine ? (err.engine === byColor.w ? "0-1" : "1-0") : "*";
        game.reason = { time: "loss on time", illegal: "illegal move", protocol: "protocol error" }[err.kind] || "engine failure";
    }

    // Ending the sessions: "quit", a clean exit and a quiet stderr from both.
    if (game.fault) {
        await Promise.all(engines.map((e) => e.kill()));
    } else {
        const endings = await Promise.all(engines.map((e) => e.quit(opts)));
        const k = endings.findIndex((why) => why);
        const noisy = engines.find((e) => e.stderr.length);
        if (k >= 0) game.fault = new EngineFault("crash", endings[k], engines[k]);
        else if (noisy) game.fault = new EngineFault("crash", `${noisy.label} wrote on stderr`, noisy);
    }
    if (game.fault) {
        game.faultState = engines.map(describeEngineState);
        const counter = { illegal: "illegal", time: "timeLosses", crash: "crashes", protocol: "protocol" }[game.fault.kind];
        stats[counter] = (stats[counter] || 0) + 1;
    }

    game.plies = moves.length;
    const pgnGame = opts.chess960 ? new chess960.Game960(opening.fen) : new Chess();
    for (const m of moves) pgnGame.move(opts.chess960 ? m : { from: m.slice(0, 2), to: m.slice(2, 4), promotion: m[4] });
    pgnGame.setHeader("Event", "Pellark self-play");
    pgnGame.setHeader("Round", String(index + 1));
    pgnGame.setHeader("White", `engine ${whiteEngine + 1}: ${opts.commands[whiteEngine].join(" ")}`);
    pgnGame.setHeader("Black", `engine ${2 - whiteEngine}: ${opts.commands[1 - whiteEngine].join(" ")}`);
    pgnGame.setHeader("Opening", opening.name);
    pgnGame.setHeader("PlyCount", String(moves.length));
    pgnGame.setHeader("TimeControl", `${opts.baseMs / 1000}+${opts.incMs / 1000}`);
    pgnGame.setHeader("Result", game.result);
    pgnGame.setHeader("Termination", game.reason);
    game.pgn = pgnGame.pgn();
    return game;
}

function report(game, opts) {
    if (opts.quiet && !game.fault) return;
    const use = `longest move ${game.maxUse.toFixed(0)} ms with ${Math.floor(game.maxUseClock)} ms left`;
    console.log(`game ${game.index + 1}: ${game.opening}, engine ${game.white} white: ${game.result} (${game.reason}),` +
        ` ${game.plies} plies, ${use}`);
    if (game.fault) {
        console.log(`  FAIL: ${game.fault.message}`);
        for (const s of game.faultState || []) if (s) console.log(s);
    }
}

async function main() {
    let opts;
    try {
        opts = parseArgs(process.argv.slice(2));
    } catch (err) {
        if (!(err instanceof UsageError)) throw err;
        console.error(`referee: ${err.message}`);
        console.error("usage: node referee.js [--games N] [--tc BASE+INC] [--max-plies N] [--margin-ms N] [--answer-s N]" +
            " [--startup-s N] [--parallel N] [--setoption NAME=VALUE] [--pgn FILE] [--times FILE] [--quiet] [--ponder]" +
            " [--setoption2 NAME=VALUE] [--chess960] [--seed N]" +
            " -- COMMAND... [-- COMMAND2...]");
        process.exit(2);
    }
    const stats = { moves: 0, illegal: 0, timeLosses: 0, crashes: 0, protocol: 0, nearMisses: 0, worstOverrun: 0 };
    if (opts.chess960) await chess960.loadChessops();
    const started = nowMs();
    console.log(`referee: ${opts.games} game(s), ${opts.baseMs / 1000}+${opts.incMs / 1000} s, ${opts.parallel} at a time` +
        `${opts.ponder ? ", pondering" : ""}${opts.chess960 ? ", Chess960" : ""};` +
        ` engine 1: ${opts.commands[0].join(" ")}; engine 2: ${opts.commands[1].join(" ")}`);

    const games = new Array(opts.games);
    let next = 0;
    const worker = async () => {
        while (next < opts.games) {
            const i = next++;
            games[i] = await playGame(i, opts, stats);
            report(games[i], opts);
        }
    };
    await Promise.all(Array.from({ length: Math.min(opts.parallel, opts.games) }, worker));

    if (opts.pgn) fs.writeFileSync(opts.pgn, games.map((g) => g.pgn).join("\n\n") + "\n");
    if (opts.times) fs.writeFileSync(opts.times, games.map((g) => g.times.join("\n")).join("\n") + "\n");
    const tally = { "1-0": 0, "0-1": 0, "1/2-1/2": 0, "*": 0 };
    for (const g of games) tally[g.result]++;
    const failed = games.filter((g) => g.fault).length;
    const seconds = ((nowMs() - started) / 1000).toFixed(1);
    console.log(`referee: games ${games.length}, moves ${stats.moves}, illegal moves ${stats.illegal},` +
        ` time losses ${stats.timeLosses}, crashes/timeouts ${stats.crashes}, protocol errors ${stats.protocol}`);
    console.log(`referee: white won ${tally["1-0"]}, black won ${tally["0-1"]}, drawn ${tally["1/2-1/2"]},` +
        ` unfinished ${tally["*"]}; moves over the clock within the ${opts.marginMs} ms margin: ${stats.nearMisses}` +
        (stats.nearMisses ? ` (at most ${stats.worstOverrun.toFixed(0)} ms over)` : "") + `; ${seconds} s`);
    if (opts.ponder) {
        const { attempts, hits } = stats.ponder || { attempts: [0, 0], hits: [0, 0] };
        const rate = (h, a) => `${h} of ${a}${a ? ` (${((100 * h) / a).toFixed(0)} %)` : ""}`;
        console.log(`referee: ponder hits ${rate(hits[0] + hits[1], attempts[0] + attempts[1])};` +
            ` engine 1 ${rate(hits[0], attempts[0])}, engine 2 ${rate(hits[1], attempts[1])}`);
    }
    console.log(`selfplay: ${games.length - failed} passed, ${failed} failed`);
    process.exitCode = stats.illegal || stats.timeLosses || stats.crashes || stats.protocol ? 1 : 0;
}

// Other harnesses (the release soak) play their games with the same rules.
module.exports = { playGame, EngineFault, OPENINGS, loadChessops: chess960.loadChessops };

if (require.main === module) {
    main().catch((err) => {
        console.error(`referee: internal error: ${err.stack || err}`);
        process.exit(3);
    });
}
