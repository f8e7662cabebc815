#!/usr/bin/env node
// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the long-game conversation: tests/e2e/cases/long-game.moves, a legal
// game of 4,000 plies from the start position, and
// tests/e2e/cases/long-game.txt, which plays it the way a GUI does (the whole
// game on one "position" line before every move) and then checks the position
// it reached.  After a fixed opening in which both sides castle, one to each
// side, moves are drawn at random from a fixed seed, so the output is the same
// on every run; captures and promotions come up often enough to appear in the
// list, and pieces are left at the end.  No move mates or stalemates: every
// position of the game has a legal answer.  Draws by repetition or the fifty
// moves do not end it (the engine still takes moves in a drawn position).
//
//   npm ci --prefix tests/selfplay      (chess.js, for the legal moves)
//   node tests/e2e/make_long_game.js
"use strict";

const fs = require("fs");
const path = require("path");
const { Chess } = require(path.join(__dirname, "..", "selfplay", "node_modules", "chess.js"));
const { mulberry32 } = require(path.join(__dirname, "..", "selfplay", "random"));

const PLIES = 4000;
const OPENING = "e2e4 e7e5 g1f3 b8c6 f1c4 d7d6 e1g1 c8g4 d2d3 d8d7 b1c3 e8c8".split(" ");
const casesDir = path.join(__dirname, "cases");

const random = mulberry32(0x10e9a3e5);
const pick = (list) => list[Math.floor(random() * list.length)];

// Captures are taken only now and then, so that pieces last to the end of the
// game; promotions, castling and en passant whenever they are drawn.
function chooseMove(game) {
    const legal = game.moves({ verbose: true });
    const special = legal.filter((m) => m.promotion || /[kqe]/.test(m.flags));
    const quiet = legal.filter((m) => !m.captured);
    let candidates = legal;
    if (special.length && random() < 0.5) candidates = special;
    else if (quiet.length && random() < 0.98) candidates = quiet;
    // Moves after which the other side has no move at all are left out.
    const order = candidates.map((m) => [random(), m]).sort((a, b) => a[0] - b[0]).map((p) => p[1]);
    for (const m of order.concat(legal)) {
        game.move(m);
        const answers = game.moves().length;
        game.undo();
        if (answers) return m;
    }
    throw new Error("no move keeps the game going");
}

const game = new Chess();
const moves = [];
const kinds = { promotions: 0, castles: 0, enPassant: 0, captures: 0 };
let lastDoubleStep = null;
for (let i = 0; i < PLIES; i++) {
    const m = i < OPENING.length ? game.move(OPENING[i]) : chooseMove(game);
    if (i >= OPENING.length) game.move(m);
    moves.push(m.lan);
    kinds.promotions += m.promotion ? 1 : 0;
    kinds.castles += /[kq]/.test(m.flags) ? 1 : 0;
    kinds.enPassant += m.flags.includes("e") ? 1 : 0;
    kinds.captures += m.captured ? 1 : 0;
    lastDoubleStep = m.flags.includes("b") ? m : null;
}

// The board as the engine's "eval" prints it: '*' marks the square a pawn's
// double step has just passed over, whether or not it can be taken there.
const board = game.board();
const epSquare = lastDoubleStep ? lastDoubleStep.from[0] + (Number(lastDoubleStep.from[1]) + Number(lastDoubleStep.to[1])) / 2 : null;
const rows = board.map((rank, r) =>
    rank
        .map((sq, f) => {
            const name = "abcdefgh"[f] + String(8 - r);
            if (sq) return " " + (sq.color === "w" ? sq.type.toUpperCase() : sq.type);
            return name === epSquare ? " *" : " .";
        })
        .join("")
);

let perft2 = 0;
for (const m of game.moves({ verbose: true })) {
    game.move(m);
    perft2 += game.moves().length;
    game.undo();
}

const longest = "position startpos moves ".length + moves.join(" ").length;
fs.writeFileSync(path.join(casesDir, "long-game.moves"), moves.join(" ") + "\n");
fs.writeFileSync(
    path.join(casesDir, "long-game.txt"),
    [
        "# Written by tests/e2e/make_long_game.js; regenerate rather than edit.",
        `# A game of ${PLIES} plies played the way a GUI plays it: before every move the`,
        `# whole game so far goes on one "position" line (the last one ${longest} characters`,
        `# long), then "go".  Every position answers with a move, and the game ends in`,
        `# the position it reached.  Among its moves: ${kinds.captures} captures (${kinds.enPassant} en passant),`,
        `# ${kinds.promotions} promotions, ${kinds.castles} castlings.`,
        "include banner.inc",
        "> setoption name Verbose value false",
        "game long-game.moves go depth 1",
        "> eval",
        ...rows.map((row) => "< " + row),
        "skip",
        "> isready",
        "< readyok",
        "> perft 2",
        "skip",
        `< perft(2) = ${perft2}`,
        "> quit",
        "exit 0",
        "",
    ].join("\n")
);
console.log(`${moves.length} plies, longest line ${longest} characters, perft(2) = ${perft2}; final FEN ${game.fen()}`);
