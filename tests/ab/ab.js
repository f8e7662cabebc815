#!/usr/bin/env node
// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// A/B match: two builds or two settings of the engine play game pairs (each
// line of the opening suite twice, the colours swapped) through the self-play
// referee's rules (tests/selfplay/referee.js: real clocks, chess.js checks
// every move and ends the games), then the score, Elo with its 95 % range from
// the pairs, and on request an SPRT verdict.  Usually run through
// `make ab A=<player> B=<player>` (scripts/ab.sh builds the players).
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");

const selfplay = path.join(__dirname, "..", "selfplay");
const { Chess } = require(require.resolve("chess.js", { paths: [selfplay] }));
const referee = require(path.join(selfplay, "referee.js"));
const { mulberry32 } = require(path.join(selfplay, "random.js"));
const { OPENINGS, checkOpenings } = require("./openings");
const stats = require("./stats");

const HELP = `usage: node tests/ab/ab.js [options] --engine-a PATH --engine-b PATH

Each side:
  --engine-a PATH, --engine-b PATH   the program
  --arg-a ARG, --arg-b ARG           an argument of that program (repeatable)
  --name-a TEXT, --name-b TEXT       its name in the output (default: PATH)
  --option-a N=V, --option-b N=V     "setoption name N value V" for that side
                                     alone (repeatable)
Match:
  --games N          games, rounded up to whole pairs (default 400)
  --first-pair N     number the pairs from N (default 1), their openings too:
                     a match played in parts, the parts pooled with --pool
  --tc BASE+INC      seconds per side and per move (default 10+0.1)
  --parallel N       games at a time (default: the processors divided by the
                     larger Threads of the two sides, at least 1)
  --sprt "E0 E1"     test Elo (A over B, logistic) E0 against E1 with
                     alpha = beta = 0.05; the match stops at a verdict
  --max-plies N      a game still going after N plies is a draw (default 400)
  --margin-ms N      how far a move may overrun its clock before it loses on
                     time (default 200)
  --out BASE         write BASE.pgn and BASE.txt (default build/ab/ab)
  --quiet            no line per pair, only faults and the summary
  --chess960         Chess960: each pair from a random start position (by
                     --first-pair, the same for both games), both sides with
                     UCI_Chess960; chessops checks the moves (the referee's
                     --chess960)
  --pool FILE...     no games: the pooled summary of the matches whose .txt
                     files are named (their "pairs:" lines summed)

The suite has ${OPENINGS.length} lines; pairs beyond them play the lines again with one more
random ply per round (at most 4; both games of a pair the same).  A fault (an
illegal move, a loss on time, a crash or a hang) loses that game for the side
that made it and makes the exit status 1.`;

class UsageError extends Error {}

function parseArgs(argv) {
    const opts = {
        sides: [0, 1].map(() => ({ engine: null, args: [], name: null, options: [] })),
        games: 400, baseMs: 10000, incMs: 100, parallel: null, sprt: null, maxPlies: 400, marginMs: 200,
        out: "build/ab/ab", quiet: false, firstPair: 1, pool: null, chess960: false,
    };
    const number = (name, text, min) => {
        const n = Number(text);
        if (text === undefined || !Number.isFinite(n) || n < min) throw new UsageError(`${name} wants a number >= ${min}`);
        return n;
    };
    for (let i = 0; i < argv.length; i++) {
        const a = argv[i];
        const value = () => {
            if (i + 1 >= argv.length) throw new UsageError(`${a} needs a value`);
            return argv[++i];
        };
        const side = /-([ab])$/.test(a) ? opts.sides[a.endsWith("a") ? 0 : 1] : null;
        switch (a.replace(/-[ab]$/, "")) {
            case "--help": console.log(HELP); process.exit(0); break;
            case "--engine": if (!side) throw new UsageError(`unknown option ${a}`); side.engine = value(); break;
            case "--arg": if (!side) throw new UsageError(`unknown option ${a}`); side.args.push(value()); break;
            case "--name": if (!side) throw new UsageError(`unknown option ${a}`); side.name = value(); break;
            case "--option": {
                if (!side) throw new UsageError(`unknown option ${a}`);
                const m = /^([^=]+)=(.*)$/.exec(value());
                if (!m) throw new UsageError(`${a} wants NAME=VALUE`);
                side.options.push([m[1], m[2]]);
                break;
            }
            case "--games": opts.games = Math.floor(number(a, value(), 1)); break;
            case "--first-pair": opts.firstPair = Math.floor(number(a, value(), 1)); break;
            case "--pool": opts.pool = argv.slice(i + 1); i = argv.length; break;
            case "--tc": {
                const m = /^(\d+(?:\.\d+)?)\+(\d+(?:\.\d+)?)$/.exec(value());
                if (!m || Number(m[1]) <= 0) throw new UsageError("--tc wants BASE+INC in seconds, e.g. 10+0.1");
                opts.baseMs = Math.round(Number(m[1]) * 1000);
                opts.incMs = Math.round(Number(m[2]) * 1000);
                break;
            }
            case "--parallel": opts.parallel = Math.floor(number(a, value(), 1)); break;
            case "--sprt": {
                const e = value().split(/[\s,]+/).filter(Boolean).map(Number);
                if (e.length !== 2 || !e.every(Number.isFinite) || e[0] >= e[1]) throw new UsageError('--sprt wants "E0 E1" with E0 < E1');
                opts.sprt = e;
                break;
            }
            case "--max-plies": opts.maxPlies = Math.floor(number(a, value(), 1)); break;
            case "--margin-ms": opts.marginMs = number(a, value(), 0); break;
            case "--out": opts.out = value(); break;
            case "--quiet": opts.quiet = true; break;
            case "--chess960": opts.chess960 = true; break;
            default: throw new UsageError(`unknown option ${a}`);
        }
    }
    if (opts.pool) {
        if (!opts.pool.length) throw new UsageError("--pool wants the .txt files of the matches");
        return opts;
    }
    for (const [k, s] of opts.sides.entries()) {
        if (!s.engine) throw new UsageError(`no --engine-${"ab"[k]}`);
        s.name = s.name || s.engine;
    }
    if (opts.parallel === null) {
        const threads = opts.sides.map((s) => Number((s.options.find(([n]) => n === "Threads") || [0, 1])[1]) || 1);
        opts.parallel = Math.max(1, Math.floor(os.availableParallelism() / Math.max(...threads)));
    }
    return opts;
}

// The opening of a pair: the suite's lines in turn; from the second round on,
// each line gets as many random plies as rounds before it (at most 4), the
// same ones on every run.
function pairOpening(pair) {
    const base = OPENINGS[pair % OPENINGS.length];
    const extra = Math.min(Math.floor(pair / OPENINGS.length), 4);
    if (!extra) return base;
    const chess = new Chess();
    const moves = base.moves.split(" ");
    for (const m of moves) chess.move({ from: m.slice(0, 2), to: m.slice(2, 4), promotion: m[4] });
    const random = mulberry32(0x9e3779b9 * (pair + 1));
    for (let k = 0; k < extra; k++) {
        const legal = chess.moves({ verbose: true });
        const m = legal[Math.floor(random() * legal.length)];
        chess.move(m);
        moves.push(m.lan);
        if (chess.isGameOver()) break;
    }
    return { name: `${base.name} + ${extra} random`, moves: moves.join(" ") };
}

// playGame takes its opening from the referee's own list, by the game's
// number, and gives engine 1 (A) white when that number is even.  The list is
// made the one line of this game just before the call: playGame reads it
// before it first waits, so games under way are not affected; random plies of
// its own are off (maxRandomPlies 0).
function playOn(opening, index, gameOpts, counts) {
    referee.OPENINGS.splice(0, referee.OPENINGS.length, opening);
    return referee.playGame(index, gameOpts, counts);
}

// A's points in a game.
function pointsOfA(game) {
    const aWhite = game.white === 1;
    return { "1-0": aWhite ? 1 : 0, "0-1": aWhite ? 0 : 1, "1/2-1/2": 0.5 }[game.result];
}

const sideName = (text) => text.replace(/engine ([12]) \(/g, (_, e) => `${e === "1" ? "A" : "B"} (`);

async function main() {
    let opts;
    try {
        opts = parseArgs(process.argv.slice(2));
    } catch (err) {
        if (!(err instanceof UsageError)) throw err;
        console.error(`ab: ${err.message}\n${HELP}`);
        process.exit(2);
    }
    if (opts.pool) return pool(opts.pool);
    checkOpenings(Chess);
    const tc = `${opts.baseMs / 1000}+${opts.incMs / 1000}`;
    const pairs = Math.ceil(opts.games / 2);
    const parallel = Math.min(opts.parallel, 2 * pairs);
    const gameOpts = {
        commands: opts.sides.map((s) => [s.engine, ...s.args]), engineOptions: opts.sides.map((s) => s.options), setoptions: [],
        chess960: opts.chess960, seed: opts.firstPair,
        baseMs: opts.baseMs, incMs: opts.incMs, maxPlies: opts.maxPlies, marginMs: opts.marginMs, startupMs: 60000,
        answerMs: 20000, maxRandomPlies: 0,
    };
    if (opts.chess960) await referee.loadChessops();
    const describe = (s) => s.name + (s.options.length ? ` [${s.options.map(([n, v]) => `${n}=${v}`).join(" ")}]` : "") +
        ` (${[s.engine, ...s.args].join(" ")})`;
    const header = [`ab: A = ${describe(opts.sides[0])}`, `ab: B = ${describe(opts.sides[1])}`,
        `ab: up to ${pairs} pairs${opts.firstPair > 1 ? ` from pair ${opts.firstPair}` : ""} at ${tc} s, ${parallel} game(s) at a time, ${OPENINGS.length} opening lines` +
        (opts.sprt ? `, SPRT elo0 ${opts.sprt[0]} elo1 ${opts.sprt[1]}` : "")];
    console.log(header.join("\n"));

    const counts = { moves: 0, illegal: 0, timeLosses: 0, crashes: 0, nearMisses: 0, worstOverrun: 0 };
    const faults = { A: { illegal: 0, time: 0, crash: 0 }, B: { illegal: 0, time: 0, crash: 0 } };
    const penta = [0, 0, 0, 0, 0];
    const wdl = { won: 0, drawn: 0, lost: 0 };
    const games = [];
    const openings = [];
    let finishedPairs = 0, next = 0;
    let decided = null; // the SPRT's verdict, with the pairs and the LLR it came at
    const started = Date.now();

    const progress = () => {
        const s = stats.summarize(penta);
        let text = `score ${s.score.toFixed(3)}, Elo ${stats.formatElo(s.elo)} [${stats.formatElo(s.low)}, ${stats.formatElo(s.high)}]`;
        if (opts.sprt) text += `, LLR ${stats.sprt(penta, ...opts.sprt).llr.toFixed(2)}`;
        return text;
    };
    // The summary so far; written after every pair too, so that a match cut
    // short (a session that ends) leaves its pairs for --pool.
    const summary = () => {
        const s = stats.summarize(penta);
        const played = 2 * finishedPairs;
        const lines = [
            `games ${played} (${finishedPairs} pairs), A won ${wdl.won}, drawn ${wdl.drawn}, lost ${wdl.lost}`,
            `pairs: ${stats.PAIR_NAMES.map((n, k) => `${n} ${penta[k]}`).join(", ")}`,
            `score ${s.score.toFixed(4)} (A ${(wdl.won + wdl.drawn / 2).toFixed(1)} of ${played})`,
            `Elo (A over B) ${stats.formatElo(s.elo)}, 95 % range [${stats.formatElo(s.low)}, ${stats.formatElo(s.high)}]`,
        ];
        if (opts.sprt) {
            // The verdict stands as reached; the pairs under way then are played
            // out and counted above, and their LLR is shown besides.
            const t = stats.sprt(penta, ...opts.sprt);
            const v = decided || { ...t, pairs: finishedPairs };
            lines.push(`SPRT elo0 ${opts.sprt[0]} elo1 ${opts.sprt[1]}, alpha = beta = 0.05: LLR ${v.llr.toFixed(2)}` +
                ` in [${v.lower.toFixed(2)}, ${v.upper.toFixed(2)}] after ${v.pairs} pairs: ${v.verdict}` +
                (v.pairs < finishedPairs ? ` (LLR ${t.llr.toFixed(2)} with the pairs under way then)` : ""));
        }
        const f = (kind) => `A ${faults.A[kind]}, B ${faults.B[kind]}`;
        lines.push(`illegal moves ${f("illegal")}; time losses ${f("time")}; crashes/timeouts ${f("crash")};` +
            ` moves over the clock within the ${opts.marginMs} ms margin ${counts.nearMisses}` +
            (counts.nearMisses ? ` (at most ${counts.worstOverrun.toFixed(0)} ms)` : ""));
        lines.push(`${counts.moves} moves, ${((Date.now() - started) / 1000).toFixed(1)} s; games in ${opts.out}.pgn`);
        return lines;
    };
    const finishGame = (index) => {
        const game = games[index];
        if (game.fault) {
            const side = game.fault.engine && game.fault.engine.label.startsWith("engine 2") ? "B" : "A";
            faults[side][game.fault.kind]++;
            console.log(`FAULT game ${index + 1} (${game.opening}): ${sideName(game.fault.message)}`);
            for (const s of game.faultState || []) if (s) console.log(s);
        }
        const pair = index >> 1;
        const both = [games[2 * pair], games[2 * pair + 1]];
        if (!both[0] || !both[1]) return;
        const points = both.map(pointsOfA);
        for (const p of points) wdl[p === 1 ? "won" : p === 0 ? "lost" : "drawn"]++;
        const k = stats.pairClass(points[0], points[1]);
        penta[k]++;
        finishedPairs++;
        if (!opts.quiet) {
            const played = both.map((g) => `${g.white === 1 ? "A" : "B"} white ${g.result} (${g.reason}, ${g.plies} plies)`);
            console.log(`pair ${pair + opts.firstPair} (${openings[pair].name}): ${played.join(", ")}: ${stats.PAIR_NAMES[k]};` +
                ` pairs ${finishedPairs}, ${progress()}`);
        }
        fs.mkdirSync(path.dirname(opts.out), { recursive: true });
        fs.writeFileSync(`${opts.out}.txt`, [...header, ...summary(), "(match in progress)"].join("\n") + "\n");
        const t = opts.sprt && stats.sprt(penta, ...opts.sprt);
        if (t && !decided && t.verdict !== "continuing") decided = { ...t, pairs: finishedPairs };
    };
    const worker = async () => {
        // Games go in pair order; after a verdict, only the second games of
        // pairs already begun are started.
        while (next < 2 * pairs && !(decided && next % 2 === 0)) {
            const index = next++;
            const pair = index >> 1;
            openings[pair] = openings[pair] || pairOpening(pair + opts.firstPair - 1);
            games[index] = await playOn(openings[pair], index, gameOpts, counts);
            finishGame(index);
        }
    };
    await Promise.all(Array.from({ length: parallel }, worker));

    console.log(summary().join("\n"));

    fs.mkdirSync(path.dirname(opts.out), { recursive: true });
    const name = (k) => describe(opts.sides[k]).replace(/"/g, "'");
    const pgn = games.filter(Boolean).map((g) => g.pgn
        .replace(/^\[Event "[^"]*"\]$/m, `[Event "Pellark A/B ${tc}"]`)
        .replace(/^\[(White|Black) "engine ([12]): .*"\]$/gm, (_, c, e) => `[${c} "${"AB"[e - 1]}: ${name(e - 1)}"]`));
    fs.writeFileSync(`${opts.out}.pgn`, pgn.join("\n\n") + "\n");
    fs.writeFileSync(`${opts.out}.txt`, [...header, ...summary()].join("\n") + "\n");
    const anyFault = Object.values(faults).some((x) => x.illegal || x.time || x.crash);
    process.exitCode = anyFault ? 1 : 0;
}

// The summary of several parts of one match, from the pentanomial counts that
// each part's summary file gives.
function pool(files) {
    const penta = [0, 0, 0, 0, 0];
    for (const file of files) {
        const m = /^pairs: (.*)$/m.exec(fs.readFileSync(file, "utf8"));
        if (!m) throw new Error(`${file} has no "pairs:" line`);
        const counts = new Map(m[1].split(", ").map((c) => { const [n, v] = c.split(" "); return [n, Number(v)]; }));
        stats.PAIR_NAMES.forEach((n, k) => { penta[k] += counts.get(n) || 0; });
        console.log(`ab: ${file}: ${m[1]}`);
    }
    const s = stats.summarize(penta);
    const n = penta.reduce((a, b) => a + b, 0);
    console.log([`pooled: games ${2 * n} (${n} pairs)`,
        `pairs: ${stats.PAIR_NAMES.map((name, k) => `${name} ${penta[k]}`).join(", ")}`,
        `score ${s.score.toFixed(4)}`,
        `Elo (A over B) ${stats.formatElo(s.elo)}, 95 % range [${stats.formatElo(s.low)}, ${stats.formatElo(s.high)}]`].join("\n"));
}

main().catch((err) => {
    console.error(`ab: ${err.stack || err}`);
    process.exit(3);
});
