// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The Chess960 games of the referee: the start positions by number, castling
// as the king taking its own rook, and the draws the referee ends games on.
"use strict";

const { test } = require("node:test");
const assert = require("node:assert");
const { loadChessops, backRank, startFen, Game960 } = require("./chess960");

test("start positions follow the standard numbering", () => {
    assert.strictEqual(backRank(518), "RNBQKBNR");
    assert.strictEqual(backRank(0), "BBQNNRKR");
    assert.strictEqual(backRank(959), "RKRNNQBB");
    const ranks = new Set(Array.from({ length: 960 }, (_, n) => backRank(n)));
    assert.strictEqual(ranks.size, 960);
    assert.strictEqual(startFen(0, true), "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1");
    assert.throws(() => backRank(960), RangeError);
});

test("castling is the king taking its own rook", async () => {
    await loadChessops();
    // White: king g1, rooks b1 and h1, nothing between king and rooks.
    const game = new Game960("1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w KQkq - 0 1");
    const lans = game.moves().map((m) => m.lan);
    assert.ok(lans.includes("g1h1") && lans.includes("g1b1"), lans.join(" "));
    assert.ok(!lans.includes("g1c1"));
    game.move("g1b1");
    assert.strictEqual(game.fen().split(" ")[0], "1r4kr/pppppppp/8/8/8/8/PPPPPPPP/2KR3R");
    assert.throws(() => game.move("g8c8"));
    assert.match(game.pgn(), /\[Variant "Chess960"\][\s\S]*1\. O-O-O \*$/);
});

test("a position seen three times ends the game", async () => {
    await loadChessops();
    const game = new Game960(startFen(518));
    for (const m of ["g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"]) game.move(m);
    assert.ok(!game.isGameOver());
    game.move("f6g8");
    assert.ok(game.isThreefoldRepetition() && game.isGameOver());
});
