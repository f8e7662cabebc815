// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// web/uci.js: engine lines as the page reads them; the score turns to
// White's view, and a malformed line is nothing rather than a wrong number.
import { test } from "node:test";
import assert from "node:assert/strict";
import { formatScore, parseBestmove, parseInfo, whiteView } from "../../web/uci.js";

test("info lines: the fields the page uses, and nothing from a malformed line", () => {
    const cases = [
        ["info depth 9 seldepth 14 multipv 2 score cp -31 nodes 1200 nps 5000 time 240 pv e2e4 e7e5 g1f3",
            { depth: 9, multipv: 2, score: { cp: -31 }, pv: ["e2e4", "e7e5", "g1f3"] }],
        ["info depth 12 score mate -3 upperbound pv e1e2",
            { depth: 12, multipv: 1, score: { mate: -3, bound: "upper" }, pv: ["e1e2"] }],
        ["info depth 5 currmove e2e4 currmovenumber 1 score cp 10 hashfull 3 pv a7a8q b8a8",
            { depth: 5, multipv: 1, score: { cp: 10 }, pv: ["a7a8q", "b8a8"] }],
        ["info depth 7 score cp 20 pv e2e4 garbage e7e5", { depth: 7, multipv: 1, score: { cp: 20 }, pv: ["e2e4"] }],
        ["info string hello depth 3", null],
        ["info depth x score cp 1 pv e2e4", null],
        ["info depth 3 score cp pv e2e4", null],
        ["info depth 3 score centipawns 4", null],
        ["info nodes 100", null],
        ["info depth 3 multipv 0 score cp 1", null],
        ["bestmove e2e4", null],
    ];
    for (const [line, want] of cases) {
        const got = parseInfo(line);
        if (want === null) {
            assert.equal(got, null, line);
            continue;
        }
        for (const [k, v] of Object.entries(want))
            assert.deepEqual(got[k], v, `${line}: ${k}`);
    }
});

test("bestmove: the move, or null for anything that is not one", () => {
    const cases = [
        ["bestmove e2e4 ponder e7e5", "e2e4", "e7e5"],
        ["bestmove e7e8q", "e7e8q", null],
        ["bestmove (none)", null, null],
        ["bestmove 0000", null, null],
        ["bestmove", null, null],
        ["bestmove e2e9", null, null],
        ["bestmove e7e8k", null, null],
    ];
    for (const [line, move, ponder] of cases) {
        const bm = parseBestmove(line);
        assert.equal(bm.move, move, line);
        assert.equal(bm.ponder, ponder, line);
    }
    assert.equal(parseBestmove("info depth 1"), null);
});

test("scores from the side to move's view shown from White's, mates as #N and #-N", () => {
    const cases = [
        [{ cp: 35 }, "w", "+0.35"],
        [{ cp: 35 }, "b", "-0.35"],
        [{ cp: -120 }, "b", "+1.20"],
        [{ cp: 0 }, "b", "0.00"],
        [{ cp: 5 }, "w", "+0.05"],
        [{ mate: 3 }, "w", "#3"],
        [{ mate: 3 }, "b", "#-3"],
        [{ mate: -2 }, "w", "#-2"],
        [{ mate: -2 }, "b", "#2"],
        [{ mate: 0 }, "w", "#-0"],
        [{ mate: 0 }, "b", "#0"],
    ];
    for (const [score, turn, text] of cases)
        assert.equal(formatScore(whiteView(score, turn)), text, `${JSON.stringify(score)} ${turn}`);
});
