#!/usr/bin/env node
// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Release soak: games of one build of the engine through the UCI protocol, with
// real clocks and no grace, against other engines from Debian's packages and
// against itself.  The games follow the self-play referee's rules
// (tests/selfplay/referee.js, chess.js checks every move); this adds the
// opponents, the counters of a release report and the engine's own time
// budget.
//
//   node tests/qualify/soak.js [options] --engine COMMAND... [--match OPPONENT:GAMES:BASE+INC]...
//
// Options (before --engine; the engine command takes the rest of the line
// up to the first --match):
//   --build NAME       the build's name in the report
//   --parallel N       games at a time, over all matches (default 3)
//   --answer-s N       seconds an engine may stay silent past its clock, or
//                      after "isready" or "quit", before it is stalled
//                      (default 20)
//   --json FILE        write the report as JSON
//   --pgn FILE         write every game in PGN, in match order; each game's Event
//                      names the build, the time control and the opponent, and
//                      its Round is the game's number in the report
//   --threads LO-HI    the engine searches with LO to HI threads, game by game
//   --chess960         Chess960 games from random start positions, the engines
//                      with UCI_Chess960 (the referee's --chess960)
//
// OPPONENT is a name of the table below or "self".  The engine is always
// engine 1; the colours alternate.
//
// Counted for the engine only (an opponent's failure is listed apart, and its
// game does not count against the engine): games, moves, illegal moves, losses
// on time (a move that arrives after the clock has run out, by any amount),
// crashes (an exit or a signal before "quit", a non-zero status after it,
// anything on stderr), stalls (no answer in time), the largest overrun of a
// move's own budget (the time from "go" to "bestmove" minus the budget the
// engine derives from the clock, min(inc + time / 40, time - 25) ms) and the
// lowest clock seen (the time left when a move arrived).  A fault names the
// build, the time control and the game, e.g. "FAULT linux-armhf 10+0.1 game 37
// vs gnuchess", which is Round 37 of the Event "... linux-armhf 10+0.1 vs
// gnuchess" in the PGN.
//
// An interrupt (SIGINT or SIGTERM) ends the games under way uncounted and
// writes the report of the games finished, marked "interrupted"; the exit
// status is then 130 unless the engine had failed.  Exit status 1: the engine
// failed (an illegal move, a loss on time, a crash or a stall).
"use strict";

const { fork } = require("child_process");
const fs = require("fs");
const path = require("path");
const { playGame, loadChessops } = require(path.join(__dirname, "..", "selfplay", "referee.js"));

// Debian's engines, one thread and a small table each; stockfish at the
// lowest strength its UCI options offer.
const OPPONENTS = {
    stockfish: { command: ["/usr/games/stockfish"],
        options: [["Threads", "1"], ["Hash", "16"], ["UCI_LimitStrength", "true"], ["UCI_Elo", "1350"]] },
    glaurung: { command: ["/usr/games/glaurung"], options: [["Threads", "1"], ["Hash", "16"]] },
    toga2: { command: ["/usr/games/toga2"], options: [["Number of Threads", "1"], ["Hash", "16"]] },
    ethereal: { command: ["/usr/games/ethereal-chess"], options: [["Threads", "1"], ["Hash", "16"]] },
    gnuchess: { command: ["/usr/games/gnuchess", "--uci"], options: [["Hash", "16"], ["OwnBook", "false"]] },
};

// What wine prints when it could not start the program at all (under load it
// now and then fails to), and what the relay prints then: nothing of the
// engine ran, and the game is played again, twice at most; the report counts
// these.
const WINE_LAUNCH_FAILURE = "Application could not be started";
const RELAY_LAUNCH_FAILURE = "relay: cannot start ";

// After the twelve opening lines, later games add up to this many random
// moves (a different set for each game), so that games differ but stay games.
const MAX_RANDOM_PLIES = 8;

function usage(message) {
    console.error(`soak: ${message}`);
    console.error("usage: node soak.js [--build NAME] [--parallel N] [--answer-s N] [--threads LO-HI] [--chess960] [--json FILE] [--pgn FILE]" +
        " --engine COMMAND... --match OPPONENT:GAMES:BASE+INC...");
    process.exit(2);
}

function parseArgs(argv) {
    const opts = { build: "engine", parallel: 3, answerMs: 20000, json: null, pgn: null, engine: [], matches: [],
        threads: null };
    let i = 0;
    for (; i < argv.length && argv[i] !== "--engine"; i++) {
        const a = argv[i];
        const value = () => (i + 1 < argv.length ? argv[++i] : usage(`${a} needs a value`));
        switch (a) {
            case "--build": opts.build = value(); break;
            case "--parallel": opts.parallel = Math.max(1, Math.floor(Number(value())) || 1); break;
            case "--answer-s": opts.answerMs = Number(value()) * 1000; break;
            case "--json": opts.json = value(); break;
            case "--pgn": opts.pgn = value(); break;
            case "--chess960": opts.chess960 = true; break;
            case "--threads": {
                const t = /^(\d+)-(\d+)$/.exec(value());
                if (!t || Number(t[1]) < 1 || Number(t[2]) < Number(t[1])) usage("--threads wants LO-HI, e.g. 2-8");
                opts.threads = [Number(t[1]), Number(t[2])];
                break;
            }
            default: usage(`unknown option ${a}`);
        }
    }
    for (i++; i < argv.length && argv[i] !== "--match"; i++) opts.engine.push(argv[i]);
    if (!opts.engine.length) usage("no engine command after --engine");
    for (; i < argv.length; i++) {
        if (argv[i] !== "--match") usage(`unexpected ${argv[i]}`);
        const m = /^([a-z0-9]+):(\d+):(\d+(?:\.\d+)?)\+(\d+(?:\.\d+)?)$/.exec(argv[++i] || "");
        if (!m) usage("--match wants OPPONENT:GAMES:BASE+INC, e.g. stockfish:100:1+0.01");
        if (m[1] !== "self" && !OPPONENTS[m[1]]) usage(`unknown opponent ${m[1]} (${Object.keys(OPPONENTS).join(", ")}, self)`);
        opts.matches.push({ opponent: m[1], games: Number(m[2]), baseMs: Math.round(Number(m[3]) * 1000),
            incMs: Math.round(Number(m[4]) * 1000) });
    }
    if (!opts.matches.length) usage("no --match");
    return opts;
}

// The budget the engine sets itself for a move from the clock it was given.
function tcName(match) {
    return `${match.baseMs / 1000}+${match.incMs / 1000}`;
}

function ownBudget(timeMs, incMs) {
    return timeMs + incMs >= 1 ? Math.min(incMs + Math.trunc(timeMs / 40), timeMs - 25) : 0;
}

function emptyTally() {
    return { games: 0, moves: 0, illegal: 0, timeLosses: 0, crashes: 0, stalls: 0, maxOverrunMs: -Infinity,
        overrunAt: "", lowestClockMs: Infinity, lowestClockAt: "", won: 0, drawn: 0, lost: 0, opponentFaults: 0,
        relaunched: 0 };
}

// Folds one finished game into the engine's tally and its match's.
function account(game, match, tallies, faults) {
    const selfPlay = match.opponent === "self";
    // Engine k (0-based) plays white when game.white is k + 1.
    const engineOf = (side) => (side === "w" ? game.white - 1 : 2 - game.white);
    const ours = (k) => selfPlay || k === 0;
    for (const t of tallies) t.games++;
    for (const line of game.times) {
        if (!line) continue;
        const [, ply, side, given, used, move] = line.split(" ");
        if (!ours(engineOf(side))) continue;
        const clock = Number(given), spent = Number(used);
        const overrun = spent - Math.max(ownBudget(clock, match.incMs), 0);
        const left = clock - spent;
        const where = `${tcName(match)} game ${game.index + 1} vs ${match.opponent} ply ${ply}: ${move} after ${spent.toFixed(1)} ms with ${clock} ms`;
        for (const t of tallies) {
            t.moves++;
            if (overrun > t.maxOverrunMs) { t.maxOverrunMs = overrun; t.overrunAt = where; }
            if (left < t.lowestClockMs) { t.lowestClockMs = left; t.lowestClockAt = where; }
        }
    }
    if (game.fault) {
        const k = Number((/^engine (\d)/.exec(game.fault.engine ? game.fault.engine.label : "") || [0, 1])[1]) - 1;
        const stall = game.fault.kind === "crash" && /did not answer|did not exit within/.test(game.fault.message);
        const counter = stall ? "stalls" : { illegal: "illegal", time: "timeLosses", crash: "crashes" }[game.fault.kind];
        if (ours(k)) for (const t of tallies) t[counter]++;
        else for (const t of tallies) t.opponentFaults++;
        faults.push({ tc: tcName(match), game: game.index + 1, opponent: match.opponent, ours: ours(k), kind: counter,
            message: game.fault.message,
            state: (game.faultState || []).join("\n") });
    }
    if (!selfPlay) {
        // The result from the engine's side; engine 1 is white when game.white is 1.
        const score = { "1-0": 1, "0-1": -1 }[game.result] ?? 0;
        const mine = game.white === 1 ? score : -score;
        for (const t of tallies) {
            if (game.result === "1/2-1/2") t.drawn++;
            else if (mine > 0) t.won++;
            else if (mine < 0) t.lost++;
        }
    }
}

function finite(t) {
    return { ...t, maxOverrunMs: Number.isFinite(t.maxOverrunMs) ? Math.round(t.maxOverrunMs * 10) / 10 : null,
        lowestClockMs: Number.isFinite(t.lowestClockMs) ? Math.round(t.lowestClockMs * 10) / 10 : null };
}

// The summary of a finished game that a worker hands back.
function gameRecord(game) {
    return { index: game.index, white: game.white, result: game.result, times: game.times, pgn: game.pgn,
        faultState: game.faultState,
        fault: game.fault && { kind: game.fault.kind, message: game.fault.message,
            engine: game.fault.engine ? { label: game.fault.engine.label } : null } };
}

// A worker process plays the games it is sent one after the other.  The games
// side by side run in processes of their own: in one process, the rules work
// and the process starts of one game hold up the reading of another game's
// "bestmove", and the time charged to its engine, by up to a tenth of a
// second.
function worker() {
    // The worker runs in a process group of its own, with its engines, so that
    // an interrupt from the terminal reaches only the main process, which ends
    // the group; without the main process, the worker ends too.
    let done = false;
    process.on("disconnect", () => done || process.exit(0));
    process.on("message", async ({ opts, items }) => {
        for (const { m, g } of items) {
            const match = opts.matches[m];
            // With --threads, game g's engine searches with LO + g mod (HI - LO + 1)
            // threads (and so does its own opponent in self-play).
            const own = opts.threads ? [["Threads", String(opts.threads[0] + g % (opts.threads[1] - opts.threads[0] + 1))]] : [];
            const opponent = match.opponent === "self" ? { command: opts.engine, options: own } : OPPONENTS[match.opponent];
            const gameOpts = {
                commands: [opts.engine, opponent.command], engineOptions: [own, opponent.options], setoptions: [],
                baseMs: match.baseMs, incMs: match.incMs, maxPlies: 200, marginMs: 0, startupMs: 60000,
                answerMs: opts.answerMs, maxRandomPlies: MAX_RANDOM_PLIES, chess960: Boolean(opts.chess960),
            };
            if (opts.chess960) await loadChessops();
            let game, relaunched = 0;
            for (;;) {
                const stats = { moves: 0, illegal: 0, timeLosses: 0, crashes: 0, nearMisses: 0, worstOverrun: 0 };
                game = await playGame(g, gameOpts, stats);
                const engine = game.fault && game.fault.engine;
                const unstarted = engine && ((engine.recent[0] || "").startsWith(WINE_LAUNCH_FAILURE) ||
                    engine.stderr.startsWith(RELAY_LAUNCH_FAILURE));
                if (relaunched === 2 || !unstarted) break;
                relaunched++;
            }
            process.send({ m, relaunched, game: gameRecord(game) });
        }
        done = true;
        process.disconnect();
    });
}

async function main() {
    const opts = parseArgs(process.argv.slice(2));
    const total = emptyTally();
    const perMatch = opts.matches.map(() => emptyTally());
    const faults = [];
    const pgns = [];
    const queue = [];
    opts.matches.forEach((match, m) => {
        for (let g = 0; g < match.games; g++) queue.push({ m, g });
    });
    const started = Date.now();
    const parallel = Math.min(opts.parallel, queue.length);
    console.log(`soak ${opts.build}: ${queue.length} games, ${parallel} at a time; engine: ${opts.engine.join(" ")}`);
    const children = [];
    let interrupted = false;
    const finish = () => {
        const order = (f) => opts.matches.findIndex((match) => tcName(match) === f.tc && match.opponent === f.opponent);
        faults.sort((a, b) => order(a) - order(b) || a.game - b.game);
        const report = {
            build: opts.build, engine: opts.engine.join(" "), parallel, seconds: Math.round((Date.now() - started) / 1000),
            interrupted, total: finite(total),
            matches: opts.matches.map((match, m) => ({ ...match, planned: match.games, ...finite(perMatch[m]) })),
            faults,
        };
        for (const r of report.matches) {
            console.log(`  vs ${r.opponent} at ${tcName(r)}: games ${r.games} of ${r.planned}, moves ${r.moves},` +
                ` illegal ${r.illegal}, time losses ${r.timeLosses}, crashes ${r.crashes}, stalls ${r.stalls},` +
                ` largest overrun ${r.maxOverrunMs} ms, lowest clock ${r.lowestClockMs} ms` +
                (r.opponent === "self" ? "" : `; +${r.won} =${r.drawn} -${r.lost}, opponent faults ${r.opponentFaults}`));
        }
        const t = report.total;
        console.log(`soak ${opts.build}${interrupted ? " (INTERRUPTED)" : ""}: games ${t.games} of ${queue.length}, moves ${t.moves},` +
            ` illegal moves ${t.illegal}, time losses ${t.timeLosses}, crashes ${t.crashes}, stalls ${t.stalls},` +
            ` largest overrun of a move's own budget ${t.maxOverrunMs} ms (${t.overrunAt}),` +
            ` lowest clock ${t.lowestClockMs} ms (${t.lowestClockAt}); ${report.seconds} s`);
        if (opts.json) fs.writeFileSync(opts.json, JSON.stringify(report, null, 1) + "\n");
        if (opts.pgn) {
            pgns.sort((a, b) => a.m - b.m || a.g - b.g);
            fs.writeFileSync(opts.pgn, pgns.map((p) => p.text).join("\n\n") + "\n");
        }
        return t.illegal || t.timeLosses || t.crashes || t.stalls ? 1 : interrupted ? 130 : 0;
    };
    const stop = () => {
        if (interrupted) return;
        interrupted = true;
        for (const child of children) {
            try { process.kill(-child.pid, "SIGKILL"); } catch { /* already gone */ }
        }
        process.exit(finish());
    };
    process.on("SIGINT", stop);
    process.on("SIGTERM", stop);
    // Every match is spread over all workers, so that the load stays even.
    const workers = Array.from({ length: parallel }, (_, w) => new Promise((resolve, reject) => {
        const child = fork(__filename, [], { env: { ...process.env, SOAK_WORKER: "1" }, detached: true });
        children.push(child);
        child.on("message", ({ m, relaunched, game }) => {
            if (interrupted) return;
            const match = opts.matches[m];
            total.relaunched += relaunched;
            perMatch[m].relaunched += relaunched;
            account(game, match, [total, perMatch[m]], faults);
            const event = `Pellark soak ${opts.build} ${tcName(match)} vs ${match.opponent}`;
            pgns.push({ m, g: game.index, text: game.pgn.replace(/^\[Event "[^"]*"\]/m, `[Event "${event}"]`) });
            if (game.fault) {
                const f = faults[faults.length - 1];
                console.log(`  ${f.ours ? "FAULT" : "opponent"} ${opts.build} ${f.tc} game ${f.game} vs ${f.opponent}: ${f.kind}: ${f.message}`);
                if (f.ours && f.state) console.log(f.state);
            }
        });
        child.on("exit", (code) => (code === 0 ? resolve() : reject(new Error(`worker ${w} exited with status ${code}`))));
        child.send({ opts, items: queue.filter((_, i) => i % parallel === w) });
    }));
    await Promise.all(workers);
    process.exitCode = finish();
}

if (process.env.SOAK_WORKER) worker();
else {
    main().catch((err) => {
        console.error(`soak: internal error: ${err.stack || err}`);
        process.exit(3);
    });
}
