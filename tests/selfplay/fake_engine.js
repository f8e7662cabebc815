#!/usr/bin/env node
// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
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
//   early     answers its Nth "go ponder" at once, without waiting for
//             "ponderhit" or "stop"
//   miss      plays well but names as its ponder move a reply that the
//             other side (playing as this one does) will not play
//
// With "setoption name Ponder value true" it answers "bestmove M ponder P",
// P being the reply it would play itself, and ponders as a GUI expects: on
// "go ponder" it waits for "ponderhit" (then moves) or "stop" (then answers at
// once).  It checks what it is sent, and writes on stderr (a fault to the
// referee) when "go ponder" does not come for the position after its move and
// its ponder move, when "ponderhit" or "go" comes while it is not or still
// pondering, when "stop" comes though the reply was the one it pondered on,
// or when "quit" comes while it ponders.
"use strict";

const { Chess } = require("chess.js");

const mode = process.argv[2] || "good";
const when = Number(process.argv[3] || 1);
let goes = 0;
let ponders = 0;
let game = new Chess();
let pending = "";
let ponderOption = false;
let position = [];    // the moves of the last "position"
let moved = null;     // the moves of the position it last moved in, with its move and its ponder move
let pondering = null; // the moves of the position it ponders on
let stopped = null;   // the reply it had pondered on, after "stop", until the next "go"

function send(line) {
    process.stdout.write(line + "\n");
}

function legalMove() {
    const moves = game.moves({ verbose: true });
    // The first move in a fixed order keeps the games repeatable.
    return moves.length ? moves[0].lan : "0000";
}

function complain(what) {
    process.stderr.write(`fake_engine: ${what}\n`);
}

// "bestmove M", with "ponder P" when pondering is on and there is a reply.
function answer() {
    const move = legalMove();
    if (!ponderOption || move === "0000") return send(`bestmove ${move}`);
    const after = new Chess(game.fen());
    after.move({ from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] });
    const replies = after.moves({ verbose: true });
    if (!replies.length) return send(`bestmove ${move}`);
    const reply = replies[mode === "miss" ? replies.length - 1 : 0].lan;
    moved = [...position, move, reply];
    return send(`bestmove ${move} ponder ${reply}`);
}

function onPonder() {
    ponders++;
    if (!ponderOption) complain("\"go ponder\" with the Ponder option off");
    if (!moved || moved.join(" ") !== position.join(" ")) complain(`"go ponder" on ${position.join(" ")}, not after its move and ponder move`);
    pondering = position;
    if (mode === "early" && ponders === when) {
        pondering = null;
        answer();
    }
}

function onGo(line) {
    if (/^go\s+ponder(\s|$)/.test(line)) return onPonder();
    if (pondering) complain("\"go\" while pondering");
    if (stopped && position[position.length - 1] === stopped) complain(`"stop" though the reply was ${stopped}, the one pondered on`);
    stopped = null;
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
    return answer();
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
        case "setoption":
            if (/^setoption name Ponder value true$/.test(line.trim())) ponderOption = true;
            return;
        case "ucinewgame": game = new Chess(); return;
        case "position": {
            game = new Chess();
            const at = words.indexOf("moves");
            position = at >= 0 ? words.slice(at + 1) : [];
            for (const m of position) game.move({ from: m.slice(0, 2), to: m.slice(2, 4), promotion: m[4] });
            return;
        }
        case "go": return onGo(line);
        case "ponderhit":
            if (!pondering) return complain("\"ponderhit\" while not pondering");
            pondering = null;
            return answer();
        case "stop":
            if (!pondering) return undefined;
            stopped = pondering[pondering.length - 1];
            pondering = null;
            return answer();
        case "quit":
            if (pondering) complain("\"quit\" while pondering");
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
