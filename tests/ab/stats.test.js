// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The A/B match's statistics against values worked out by hand, and the
// opening suite's check.
//
//   node --test tests/ab/
"use strict";

const { describe, it } = require("node:test");
const assert = require("node:assert");
const path = require("node:path");
const { Chess } = require(require.resolve("chess.js", { paths: [path.join(__dirname, "..", "selfplay")] }));
const stats = require("./stats");
const { OPENINGS, checkOpenings } = require("./openings");

const near = (actual, expected, what) =>
    assert.ok(expected === actual || Math.abs(actual - expected) < 0.01, `${what}: ${actual}, expected ${expected}`);

// penta: [LL, LD, DD/WL, WD, WW].  The interval: score +- 1.96 sqrt(v / N),
// v the variance of one pair's score.
const SUMMARIES = [
    // Nothing but drawn pairs: no spread at all.
    { penta: [0, 0, 10, 0, 0], score: 0.5, elo: 0, low: 0, high: 0 },
    // Scores 0, 1/2, 1/2, 1: v = 1/8, 0.5 +- 0.3465.
    { penta: [1, 0, 2, 0, 1], score: 0.5, elo: 0, low: -296.58, high: 296.58 },
    // Scores 1/2, 1/2, 3/4, 3/4: v = 1/64, 0.625 +- 0.1225, not symmetric in Elo.
    { penta: [0, 0, 2, 2, 0], score: 0.625, elo: 88.74, low: 1.74, high: 188.54 },
    { penta: [0, 0, 0, 0, 3], score: 1, elo: Infinity, low: Infinity, high: Infinity },
    { penta: [2, 0, 0, 0, 0], score: 0, elo: -Infinity, low: -Infinity, high: -Infinity },
];

// elo0 0, elo1 10: s0 = 0.5, s1 = 0.514387; elo1 50: s1 = 0.571463.  The
// counts get half a pair each before the moments are taken.
const SPRTS = [
    // Mean 0.6975, v = 0.0860 over 202.5 pairs.
    { penta: [10, 20, 40, 60, 70], elo1: 10, llr: 6.449, verdict: "H1 accepted" },
    { penta: [70, 60, 40, 20, 10], elo1: 10, llr: -6.937, verdict: "H0 accepted" },
    // Mean 0.5, v = 1/8.
    { penta: [1, 1, 1, 1, 1], elo1: 10, llr: -0.006, verdict: "continuing" },
    // A first pair, or a few of one kind, decide nothing.
    { penta: [0, 0, 0, 0, 1], elo1: 50, llr: 0.191, verdict: "continuing" },
    { penta: [0, 0, 3, 0, 0], elo1: 50, llr: -0.247, verdict: "continuing" },
    { penta: [0, 0, 0, 0, 0], elo1: 50, llr: 0, verdict: "continuing" },
];

describe("A/B statistics", () => {
    it("classes a pair by A's points", () => {
        const cases = [[0, 0, 0], [0, 0.5, 1], [0.5, 0, 1], [1, 0, 2], [0.5, 0.5, 2], [1, 0.5, 3], [1, 1, 4]];
        for (const [a, b, k] of cases) assert.strictEqual(stats.pairClass(a, b), k, `${a} + ${b}`);
    });

    for (const c of SUMMARIES) {
        it(`summarizes ${c.penta.join(" ")}`, () => {
            const s = stats.summarize(c.penta);
            for (const key of ["score", "elo", "low", "high"]) near(s[key], c[key], key);
        });
    }

    for (const c of SPRTS) {
        it(`tests ${c.penta.join(" ")} for 0 against ${c.elo1} Elo`, () => {
            const t = stats.sprt(c.penta, 0, c.elo1);
            near(t.llr, c.llr, "LLR");
            assert.strictEqual(t.verdict, c.verdict);
            near(t.lower, -2.944, "lower bound");
            near(t.upper, 2.944, "upper bound");
        });
    }
});

describe("opening suite", () => {
    it("has enough lines, all legal and all distinct", () => {
        assert.ok(OPENINGS.length >= 40, `${OPENINGS.length} lines`);
        checkOpenings(Chess);
    });

    it("rejects an illegal line and a transposition", () => {
        assert.throws(() => checkOpenings(Chess, [{ name: "bad", moves: "e2e4 e7e5 e4e5" }]), /e4e5 is not legal/);
        assert.throws(() => checkOpenings(Chess, [{ name: "one", moves: "g1f3 g8f6 d2d4" },
            { name: "two", moves: "d2d4 g8f6 g1f3" }]), /"one" and "two" reach the same position/);
    });
});

// A match played in parts: the pooled summary is the summary of the summed
// pair counts, whatever the order of the parts.
describe("pooling the parts of a match", () => {
    const fs = require("node:fs");
    const os = require("node:os");
    const { execFileSync } = require("node:child_process");
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "ab-pool-"));
    const part = (name, counts) => {
        const file = path.join(dir, name);
        fs.writeFileSync(file, `games 0\npairs: ${stats.PAIR_NAMES.map((n, k) => `${n} ${counts[k]}`).join(", ")}\n`);
        return file;
    };
    const files = [part("one.txt", [1, 0, 2, 0, 1]), part("two.txt", [0, 2, 3, 1, 4])];
    it("sums the pentanomial counts and prints their Elo", () => {
        const out = execFileSync("node", [path.join(__dirname, "ab.js"), "--pool", ...files], { encoding: "utf8" });
        assert.match(out, /^pooled: games 28 \(14 pairs\)$/m);
        assert.match(out, /^pairs: LL 1, LD 2, DD\/WL 5, WD 1, WW 5$/m);
        const s = stats.summarize([1, 2, 5, 1, 5]);
        assert.match(out, new RegExp(`^Elo \\(A over B\\) \\${stats.formatElo(s.elo)}, 95 % range`, "m"));
    });
    it("refuses a file without pair counts", () => {
        const bad = path.join(dir, "bad.txt");
        fs.writeFileSync(bad, "nothing here\n");
        assert.throws(() => execFileSync("node", [path.join(__dirname, "ab.js"), "--pool", bad], { stdio: "pipe" }));
    });
});
