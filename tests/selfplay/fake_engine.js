#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in engine for the referee's own tests: it speaks enough UCI to play
// (legal moves chosen with chess.js) and misbehaves in the way its first
// argument names, at its Nth "go" (second argument, default 1):
//
//   good      plays legal moves and exits with status 0 on "quit"
//   illegal   answers with a move that is not legal
//   garbage   answers "bestmove" with no move at all
//   slow      sleeps past its clock before answering
//   hang      never answers "bestmove"
//   crash     exits with status 3 instead of answering
//   abort     kills itself with SIGABRT instead of answering
//   badexit   plays well but exits with status 1 on "quit"
//   stderr    plays well but writes a line on stderr
//   noquit    plays well but ignores "quit" and stays
//   deaf      never answers "uci"
"use strict";

const { Chess } = require("chess.js");

const mode = process.argv[2] || "good";
const when = Number(process.argv[3] || 1);
let goes = 0;
let game = new Chess();
let pending = "";

function send(line) {
    process.stdout.write(line + "\n");
}

function legalMove() {
    const moves = game.moves({ verbose: true });
    // The first move in a fixed order keeps the games repeatable.
    return moves.length ? moves[0].lan : "0000";
}

function onGo(line) {
    goes++;
    const misbehave = goes === when;
    const clock = Number((game.turn() === "w" ? /wtime (\d+)/ : /btime (\d+)/).exec(line)?.[1] || 0);
    if (misbehave) {
        switch (mode) {
            case "illegal": {
                // A move of a piece that is not there: always illegal.
                const occupied = new Set(game.board().flat().filter(Boolean).map((p) => p.square));
                const empty = ["a1", "b1", "c1", "d1", "e1", "f1", "g1", "h1", "a3", "a4", "a5", "a6", "h3", "h4", "h5", "h6"]
                    .find((sq) => !occupied.has(sq));
                return send(`bestmove ${empty}${empty === "a3" ? "a2" : "a3"}`);
            }
            case "garbage": return send("bestmove");
            // Well past the clock and the referee's margin (300 ms in the
            // tests), well before its time-out for an engine that hangs.
            case "slow": return setTimeout(() => send(`bestmove ${legalMove()}`), clock + 1000);
            case "hang": return undefined;
            case "crash": return process.exit(3);
            case "abort": return process.kill(process.pid, "SIGABRT");
            default: break;
        }
    }
    if (mode === "stderr" && misbehave) process.stderr.write("fake_engine: something went wrong\n");
    send(`info depth 1 score cp 0 time 0`);
    return send(`bestmove ${legalMove()}`);
}

function onLine(line) {
    const words = line.trim().split(/\s+/);
    switch (words[0]) {
        case "uci":
            if (mode === "deaf") return;
            send("id name fake_engine");
            send("uciok");
            return;
        case "isready": return send("readyok");
        case "ucinewgame": game = new Chess(); return;
        case "position": {
            game = new Chess();
            const at = words.indexOf("moves");
            if (at >= 0) for (const m of words.slice(at + 1)) game.move({ from: m.slice(0, 2), to: m.slice(2, 4), promotion: m[4] });
            return;
        }
        case "go": return onGo(line);
        case "quit":
            if (mode === "noquit") return;
            process.exit(mode === "badexit" ? 1 : 0);
            return;
        default: return;
    }
}

if (mode === "noquit") setInterval(() => {}, 1000);

process.stdin.setEncoding("utf8");
process.stdin.on("data", (chunk) => {
    pending += chunk;
    let nl;
    while ((nl = pending.indexOf("\n")) >= 0) {
        const line = pending.slice(0, nl);
        pending = pending.slice(nl + 1);
        onLine(line);
    }
});
// With "noquit" the end of input does not end it either.
process.stdin.on("end", () => {
    if (mode !== "noquit") process.exit(0);
});
