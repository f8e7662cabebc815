// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The referee's own tests: a stand-in engine (fake_engine.js) that misbehaves
// in one way per case, and what the referee must make of it.
//
//   node --test tests/selfplay/
"use strict";

const { describe, it } = require("node:test");
const assert = require("node:assert");
const { execFile } = require("node:child_process");
const path = require("node:path");

const referee = path.join(__dirname, "referee.js");
const fake = path.join(__dirname, "fake_engine.js");

// Short games on a short clock.  The time-outs leave a stand-in engine, a
// Node.js process, ample time to start and answer on a loaded machine, yet end
// the hanging cases within seconds.
const BASE = ["--games", "1", "--tc", "0.5+0.01", "--max-plies", "12", "--margin-ms", "300", "--startup-s", "30",
    "--answer-s", "3"];

function runReferee(args) {
    return new Promise((resolve) => {
        execFile(process.execPath, [referee, ...BASE, ...args], { timeout: 120000 }, (err, stdout, stderr) => {
            resolve({ code: err ? err.code : 0, stdout, stderr });
        });
    });
}

function counts(stdout) {
    const m = /games (\d+), moves (\d+), illegal moves (\d+), time losses (\d+), crashes\/timeouts (\d+), protocol errors (\d+)/
        .exec(stdout);
    assert.ok(m, `no summary in:\n${stdout}`);
    const [games, moves, illegal, time, crash, protocol] = m.slice(1).map(Number);
    return { games, moves, illegal, time, crash, protocol };
}

// With --ponder: [hits, attempts] of engines 1 and 2.
function ponderCounts(stdout) {
    const m = /ponder hits .*; engine 1 (\d+) of (\d+).*, engine 2 (\d+) of (\d+)/.exec(stdout);
    assert.ok(m, `no ponder summary in:\n${stdout}`);
    const n = m.slice(1).map(Number);
    return [n.slice(0, 2), n.slice(2, 4)];
}

//   mode: how the second engine misbehaves (the first one always plays well)
//   at: at which of its "go" commands
//   fault: which count must be 1 (none: the run passes)
//   text: what the failure report must say
//   ponder: with --ponder, per engine, whether every pondering was a hit
//     ("all": "ponderhit" each time) or some were not ("misses": "stop" and a
//     new "go"); the stand-in engine checks what it is sent while it ponders
const PONDER = ["--ponder"];
const CASES = [
    { mode: "good", fault: null },
    { mode: "illegal", at: 2, fault: "illegal", text: /engine 2 \(black\) played "bestmove [a-h][1-8][a-h][1-8]", not a legal move/ },
    { mode: "garbage", fault: "illegal", text: /played "bestmove", not a legal move/ },
    { mode: "slow", at: 3, fault: "time", text: /engine 2 \(black\) used \d+ ms with \d+ ms on its clock/ },
    { mode: "hang", at: 2, fault: "crash", text: /engine 2 \(black\) did not answer with "bestmove"/ },
    { mode: "crash", at: 2, fault: "crash", text: /engine 2 \(black\) exited before "quit" \(status 3\)/ },
    { mode: "abort", fault: "crash", text: /engine 2 \(black\) exited before "quit" \(signal SIGABRT\)/ },
    { mode: "badexit", fault: "crash", text: /engine 2 \(black\) exited with status 1 after "quit"/ },
    { mode: "stderr", at: 2, fault: "crash", text: /engine 2 \(black\) wrote on stderr/ },
    { mode: "noquit", fault: "crash", text: /engine 2 \(black\) did not exit within 3000 ms of "quit"/ },
    // The shorter start-up time-out ends this case sooner; a Node.js process
    // still starts well within it.
    { mode: "deaf", fault: "crash", text: /engine 2 \(black\) did not answer with "uciok" within 8000 ms/,
        args: ["--startup-s", "8"] },
    { mode: "good", args: PONDER, fault: null, ponder: ["all", "all"] },
    { mode: "miss", args: PONDER, fault: null, ponder: ["all", "misses"] },
    { mode: "early", args: PONDER, fault: "protocol",
        text: /engine 2 \(black\) sent "bestmove \S+ ponder \S+" while pondering, before "ponderhit" or "stop": go ponder wtime/ },
];

// A few at a time, so that a small machine is not swamped with processes.
describe("referee", { concurrency: 4 }, () => {
    for (const c of CASES) {
        it(`${c.mode}${c.args === PONDER ? " pondering" : ""}${c.fault ? ` is a ${c.fault} failure` : " passes"}`, async () => {
            const r = await runReferee([...(c.args || []), "--", process.execPath, fake, "good", "--", process.execPath,
                fake, c.mode, String(c.at || 1)]);
            const n = counts(r.stdout);
            const expected = { illegal: 0, time: 0, crash: 0, protocol: 0 };
            if (c.fault) expected[c.fault] = 1;
            assert.deepStrictEqual({ illegal: n.illegal, time: n.time, crash: n.crash, protocol: n.protocol }, expected,
                r.stdout + r.stderr);
            assert.strictEqual(n.games, 1);
            assert.strictEqual(r.code, c.fault ? 1 : 0, r.stdout + r.stderr);
            if (c.text) assert.match(r.stdout, c.text);
            assert.match(r.stdout, c.fault ? /selfplay: 0 passed, 1 failed/ : /selfplay: 1 passed, 0 failed/);
            (c.ponder || []).forEach((want, e) => {
                const [hits, attempts] = ponderCounts(r.stdout)[e];
                assert.ok(want === "all" ? attempts > 0 && hits === attempts : hits < attempts, `engine ${e + 1}: ${r.stdout}`);
            });
        });
    }

    it("plays every game to its end and alternates the colours", async () => {
        const r = await runReferee(["--games", "3", "--", process.execPath, fake, "good"]);
        assert.strictEqual(r.code, 0, r.stdout + r.stderr);
        const n = counts(r.stdout);
        assert.strictEqual(n.games, 3);
        // 12 plies per game, of which the opening line played some.
        assert.ok(n.moves > 0 && n.moves <= 3 * 12, r.stdout);
        assert.match(r.stdout, /game 1: Ruy Lopez, engine 1 white/);
        assert.match(r.stdout, /game 2: Sicilian, engine 2 white/);
        assert.match(r.stdout, /game 3: French, engine 1 white/);
        assert.match(r.stdout, /adjudicated after 12 plies/);
    });

    it("refuses a command line without an engine", async () => {
        const r = await runReferee([]);
        assert.strictEqual(r.code, 2);
        assert.match(r.stderr, /no engine command/);
    });
});
