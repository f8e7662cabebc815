// SPDX-License-Identifier: GPL-3.0-or-later
// The page in headless Chromium against the engine module (or, while that is
// not built, tests/browser/fake-engine.js: PELLARK_WEB_ENGINE=fake|real, by
// default real when web/engine.js and build/wasm/pellark.wasm exist).  Every
// move the page shows is replayed here with chess.js; screenshots and the
// page's sizes and timings go to build/browser/.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";
import { Chess } from "chess.js";

const Repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const Out = path.join(Repo, "build", "browser");
const Chromium = process.env.CHROMIUM ?? "/usr/bin/chromium";
const SizeBudget = 600 * 1024; // what the page loads, before compression
const realThere = existsSync(path.join(Repo, "web/engine.js")) && existsSync(path.join(Repo, "build/wasm/pellark.wasm"));
const engineKind = process.env.PELLARK_WEB_ENGINE ?? (realThere ? "real" : "fake");
const Wait = 60000;

let server, plainServer, browser, page, base;
const loaded = new Map(); // url -> bytes
const report = { engine: engineKind };

function startServer(extraEnv = {}) {
    return new Promise((resolve, reject) => {
        const child = spawn(process.execPath, [path.join(Repo, "web/server.mjs")], {
            env: { ...process.env, PORT: "0", PELLARK_WEB_TESTS: "1", ...extraEnv },
            stdio: ["ignore", "pipe", "inherit"],
        });
        child.on("error", reject);
        child.on("exit", (code) => reject(new Error(`web/server.mjs exited with ${code}`)));
        child.stdout.setEncoding("utf8");
        child.stdout.on("data", (text) => {
            const m = /http:\/\/127\.0\.0\.1:\d+\//.exec(text);
            if (m)
                resolve({ child, url: m[0] });
        });
    });
}

// The page's state; undefined while it loads (or reloads itself).
const state = (p = page) => p.evaluate(() => window.pellarkTest?.state()).catch(() => undefined);
const logLength = () => page.evaluate(() => window.pellarkTest.logLength());
const logFrom = (n) => page.evaluate((n) => window.pellarkTest.log(n), n);

// Polls the page's state until pred holds; the last state is in the failure.
async function until(pred, what, ms = Wait, p = page) {
    const end = Date.now() + ms;
    let s;
    while (Date.now() < end) {
        s = await state(p);
        if (s && pred(s))
            return s;
        await new Promise((r) => setTimeout(r, 25));
    }
    assert.fail(`timed out waiting for ${what}; state ${JSON.stringify(s)}`);
}

// The moves replayed from fen: each must be legal.
function replay(moves, fen) {
    const c = new Chess(fen);
    for (const uci of moves) {
        const m = (() => {
            try {
                return c.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });
            } catch {
                return null;
            }
        })();
        assert.ok(m, `${uci} is not legal in ${c.fen()} (moves ${moves.join(" ")})`);
    }
    return c;
}

// A small deterministic generator for the user's moves.
function lcg(seed) {
    let x = seed >>> 0;
    return () => (x = (x * 1664525 + 1013904223) >>> 0) / 2 ** 32;
}

// The user's move: the one that keeps the most material after the engine's
// best capture in reply, never one that allows mate at once, ties broken at
// random; enough for a game that lasts.
const Value = { p: 1, n: 3, b: 3, r: 5, q: 9, k: 0 };
function material(chess, side) {
    let n = 0;
    for (const row of chess.board())
        for (const sq of row)
            if (sq)
                n += (sq.color === side ? 1 : -1) * Value[sq.type];
    return n;
}
function pickMove(chess, rand) {
    const me = chess.turn();
    let best = [], bestScore = -Infinity;
    for (const m of chess.moves({ verbose: true })) {
        const c = new Chess(chess.fen());
        c.move(m);
        let worst = c.isCheckmate() ? 1000 : material(c, me);
        for (const r of c.moves({ verbose: true })) {
            const d = new Chess(c.fen());
            d.move(r);
            worst = Math.min(worst, d.isCheckmate() ? -1000 : material(d, me));
        }
        if (worst > bestScore)
            [best, bestScore] = [[m], worst];
        else if (worst === bestScore)
            best.push(m);
    }
    const m = best[Math.floor(rand() * best.length)];
    return m.from + m.to + (m.promotion ?? "");
}

// Looked up and measured in one evaluation: the board redraws its squares
// when it turns, and the graph its points on every engine line.
async function clickSquare(square) {
    const box = await page.evaluate((sq) => {
        const b = document.querySelector(`#board rect.square[data-square="${sq}"]`).getBoundingClientRect();
        return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
    }, square);
    await page.mouse.click(box.x, box.y);
}

async function setControls({ level, colour, clock, movetime }) {
    await page.select("#level", level);
    await page.select("#colour", colour);
    await page.select("#clock", clock);
    await page.select("#movetime", movetime);
}

async function setMode(mode) {
    await page.click(`input[name=mode][value=${mode}]`);
    await until((s) => s.mode === mode, `mode ${mode}`);
}

// The entries of the engine log from n on that match re, with their index.
function find(log, re, fromIndex = 0) {
    for (let i = fromIndex; i < log.length; i++)
        if (re.test(log[i]))
            return i;
    return -1;
}

before(async () => {
    if (engineKind === "real")
        assert.ok(realThere, "PELLARK_WEB_ENGINE=real but web/engine.js or build/wasm/pellark.wasm is missing");
    mkdirSync(Out, { recursive: true });
    ({ child: server, url: base } = await startServer());
    const root = process.getuid?.() === 0;
    browser = await puppeteer.launch({
        executablePath: Chromium,
        headless: true,
        args: [...(root ? ["--no-sandbox"] : []), "--window-size=1280,900"],
    });
    page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 900 });
    page.on("pageerror", (err) => console.error("page error:", err.message));
    page.on("response", async (res) => {
        try {
            loaded.set(res.url(), (await res.buffer()).length);
        } catch {
            // a redirect or a response without a body
        }
    });
    const url = base + (engineKind === "fake" ? "?engine=/tests/browser/fake-engine.js" : "");
    console.log(`browser test: engine ${engineKind}, ${url}`);
    await page.goto(url, { waitUntil: "load" });
});

after(async () => {
    await browser?.close();
    for (const child of [server, plainServer]) {
        child?.removeAllListeners("exit");
        child?.kill();
    }
    if (page)
        writeFileSync(path.join(Out, "report.json"), JSON.stringify(report, null, 2) + "\n");
});

test("the page is cross-origin isolated, the engine says uciok, and what it loads fits the budget", async () => {
    const s = await until((s) => s.ready, "uciok and readyok");
    assert.equal(s.crossOriginIsolated, true);
    assert.equal(await page.evaluate(() => self.crossOriginIsolated), true);
    report.uciokMsAfterNavigation = Math.round(s.uciokMs);
    const sizes = [...loaded].map(([url, bytes]) => [new URL(url).pathname, bytes]).sort((a, b) => b[1] - a[1]);
    report.loadedBytes = sizes.reduce((n, [, b]) => n + b, 0);
    report.loaded = Object.fromEntries(sizes);
    assert.ok(report.loadedBytes < SizeBudget, `the page loads ${report.loadedBytes} bytes: ${JSON.stringify(sizes)}`);
    if (engineKind === "real")
        assert.ok(sizes.some(([p]) => p === "/pellark.wasm"), "the engine module was not loaded");
});

let gameMoves;
test("a game of 20 moves against the fastest level: every move legal, every engine move its bestmove", async () => {
    await setControls({ level: "1350", colour: "w", clock: "", movetime: "100" });
    await page.click("#new-game");
    await until((s) => s.canMove && s.moves.length === 0, "a new game");
    const rand = lcg(20261226);
    let engineMoves = 0, games = 0, mark = await logLength();
    // The first move through the board itself, once the new position has
    // been drawn (the pieces slide for 150 ms).
    await new Promise((r) => setTimeout(r, 500));
    await clickSquare("e2");
    await clickSquare("e4");
    let s = await until((s) => s.moves.length >= 1, "the clicked move e2e4");
    assert.equal(s.moves[0], "e2e4");
    while (engineMoves < 20) {
        s = await until((s) => s.canMove || s.over, "the engine's reply");
        const c = replay(s.moves, new Chess().fen());
        assert.equal(s.fen, c.fen());
        // The page played exactly what the engine answered, in order.
        const log = await logFrom(mark);
        const answered = log.filter((l) => l.startsWith("< bestmove")).map((l) => l.split(" ")[2]);
        const played = s.moves.filter((_, i) => i % 2 === 1);
        assert.deepEqual(played, answered);
        if (s.over) {
            assert.ok(c.isGameOver(), `the page says "${s.over}" but chess.js does not`);
            engineMoves += played.length;
            games++;
            mark = await logLength();
            await page.click("#new-game");
            await until((s) => s.canMove && s.moves.length === 0, "a new game");
            continue;
        }
        if (played.length + engineMoves >= 20) {
            engineMoves += played.length;
            break;
        }
        const uci = pickMove(c, rand);
        assert.equal(await page.evaluate((m) => window.pellarkTest.userMove(m), uci), true, `userMove ${uci}`);
        await until((st) => st.moves.length > s.moves.length || st.over, "the user's move");
    }
    s = await state();
    gameMoves = s.moves;
    report.firstMoveMs = Math.round(s.firstMoveMs);
    report.gamesFor20EngineMoves = games + 1;

    // The PGN reads back as the same game.
    const pgn = await page.evaluate(() => window.pellarkTest.pgn());
    const back = new Chess();
    back.loadPgn(pgn);
    assert.deepEqual(back.history({ verbose: true }).map((m) => m.lan), s.moves);

    // Take back: the user's last move and the reply go; it is the user's move.
    await page.click("#take-back");
    s = await until((st) => st.canMove && st.moves.length === gameMoves.length - 2, "take back");
    assert.deepEqual(s.moves, gameMoves.slice(0, -2));
    gameMoves = s.moves;
    await new Promise((r) => setTimeout(r, 400)); // the pieces done sliding
    await page.screenshot({ path: path.join(Out, "page.png") });
    await (await page.$("#board-row")).screenshot({ path: path.join(Out, "board.png") });
});

test("analysis shows 3 lines of legal moves, and a move during go infinite stops it before the next search", async () => {
    await setMode("analyse");
    let s = await until((s) => s.lines.length === 3 && s.lines.every((l) => l.depth >= 2), "3 analysis lines");
    const checkLines = (s) => {
        for (const l of s.lines) {
            assert.ok(l.pv.length >= 1);
            replay(l.pv, s.fen);
            assert.match(l.score, /^([+-]\d+\.\d\d|0\.00|#-?\d+)$/);
        }
        assert.equal(new Set(s.lines.map((l) => l.pv[0])).size, 3, "three different first moves");
    };
    checkLines(s);
    await page.waitForFunction(() => document.querySelectorAll("#lines li").length === 3, { timeout: Wait });
    assert.ok(await page.$$eval("#board .arrows > *", (a) => a.length) >= 1, "the best-move arrow");
    let log = await logFrom(0);
    const go = log.filter((l) => l.startsWith("> go")).pop();
    assert.equal(go, "> go infinite");
    assert.ok(log.includes("> setoption name MultiPV value 3"));

    const mark = await logLength();
    const move = s.lines[0].pv[0];
    const ply = s.ply;
    assert.equal(await page.evaluate((m) => window.pellarkTest.userMove(m), move), true);
    s = await until((st) => st.ply === ply + 1 && st.lines.length === 3, "analysis of the new position");
    checkLines(s);
    log = await logFrom(mark);
    const stop = find(log, /^> stop$/);
    const bestmove = find(log, /^< bestmove /, stop);
    const position = find(log, /^> position /);
    const goAgain = find(log, /^> go infinite$/);
    assert.ok(stop >= 0 && stop < bestmove && bestmove < position && position < goAgain, log.slice(0, 12).join("\n"));
    assert.match(log[position], new RegExp(`moves .*${move}$`));
});

test("the whole game analysed fills the graph, and clicking it goes to that move", async () => {
    await page.click("#analyse-game");
    const s0 = await until((s) => s.evals.length === s.moves.length + 1 && s.evals.every((e, i) => e !== null || (i === s.moves.length && s.over))
        && s.lines.length === 3, "an evaluation of every position", 120000);
    const plies = await page.$$eval("#graph circle[data-ply]", (c) => c.map((e) => Number(e.dataset.ply)));
    assert.equal(plies.length, s0.evals.filter((e) => e !== null).length);
    const target = plies.find((p) => p !== s0.ply && p > 0);
    // By position: the analysis redraws the graph many times a second.
    const box = await page.evaluate((ply) => {
        const b = document.querySelector(`#graph circle[data-ply="${ply}"]`).getBoundingClientRect();
        return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
    }, target);
    await page.mouse.click(box.x, box.y);
    const s = await until((st) => st.ply === target && st.lines.length === 3, `ply ${target}`);
    assert.equal(s.fen, replay(s.moves.slice(0, target), new Chess().fen()).fen());
    for (const l of s.lines)
        replay(l.pv, s.fen);
    await (await page.$("#graph")).screenshot({ path: path.join(Out, "graph.png") });
    await page.click("#nav-last");
    await until((st) => st.ply === st.moves.length && st.lines.length === 3, "back to the last move");
});

test("a reply the page cannot play is reported, the worker restarted with its options, the game kept", async () => {
    const cases = [
        { mode: "analyse", line: "bestmove a1a1" },      // not a legal move
        { mode: "analyse", line: "bestmove ~~garbage" }, // not a move at all
        { mode: "play", line: "bestmove e2e4" },         // nobody asked
    ];
    for (const { mode, line } of cases) {
        if ((await state()).mode !== mode)
            await setMode(mode);
        const before = await until((s) => s.ready && (mode === "play" ? s.canMove : s.lines.length === 3), `${mode} settled`);
        const messages = await page.$$eval("#messages div", (d) => d.length);
        const mark = await logLength();
        await page.evaluate((l) => window.pellarkTest.injectLine(l), line);
        const after = await until((s) => s.restarts === before.restarts + 1 && s.ready
            && (mode === "play" ? s.canMove : s.lines.length === 3), `the restart after "${line}"`);
        const text = await page.$eval("#messages div", (d) => d.textContent);
        assert.ok((await page.$$eval("#messages div", (d) => d.length)) > messages || messages === 5);
        assert.ok(text.includes(line), `message "${text}" names "${line}"`);
        assert.deepEqual(after.moves, before.moves);
        assert.equal(after.fen, before.fen);
        const log = await logFrom(mark);
        const uci = find(log, /^> uci$/);
        const multipv = find(log, new RegExp(`^> setoption name MultiPV value ${mode === "analyse" ? 3 : 1}$`), uci);
        assert.ok(uci >= 0 && multipv > uci, log.slice(0, 12).join("\n"));
        if (mode === "analyse")
            assert.ok(find(log, /^> go infinite$/, multipv) > multipv);
    }
    // The game goes on with the new worker.
    const s = await state();
    const c = replay(s.moves, new Chess().fen());
    const uci = pickMove(c, lcg(7));
    assert.equal(await page.evaluate((m) => window.pellarkTest.userMove(m), uci), true);
    const after = await until((st) => st.moves.length === s.moves.length + 2 || st.over, "the engine's reply after the restart");
    replay(after.moves, new Chess().fen());
});

test("with a clock the engine gets wtime/btime/winc/binc, and its time goes down", async () => {
    if ((await state()).mode !== "play")
        await setMode("play");
    await setControls({ level: "1350", colour: "b", clock: "1+1", movetime: "100" });
    const mark = await logLength();
    await page.click("#new-game");
    let s = await until((s) => s.canMove && s.moves.length === 1, "the engine's first move as White");
    replay(s.moves, new Chess().fen());
    let log = await logFrom(mark);
    assert.ok(log.includes("> go wtime 60000 btime 60000 winc 1000 binc 1000"), log.join("\n"));
    const c = replay(s.moves, new Chess().fen());
    await page.evaluate((m) => window.pellarkTest.userMove(m), pickMove(c, lcg(3)));
    s = await until((st) => st.canMove && st.moves.length === 3, "the engine's second move");
    log = await logFrom(mark);
    const [, w, b] = /^> go wtime (\d+) btime (\d+) winc 1000 binc 1000$/.exec(log.filter((l) => l.startsWith("> go")).pop());
    assert.ok(Number(w) < 61000 && Number(w) > 30000, `wtime ${w}`);
    assert.ok(Number(b) <= 61000 && Number(b) > 30000, `btime ${b}`);
    await page.select("#clock", "");
});

test("set up from FEN: a position starts a game, a bad one leaves the game as it was", async () => {
    const cases = [
        { fen: "4k3/8/8/8/8/8/4P3/4K2R w K - 0 1", ok: true },
        { fen: "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 2 2", ok: true },
        { fen: "not a position", ok: false },
        { fen: "8/8/8/8/8/8/8/8 w - - 0 1", ok: false },  // no kings
    ];
    if ((await state()).mode !== "play")
        await setMode("play");
    await setControls({ level: "1350", colour: "w", clock: "", movetime: "100" });
    for (const { fen, ok } of cases) {
        const before = await until((s) => s.ready && !s.busy || s.canMove, "a settled page");
        await page.$eval("#fen", (e, f) => { e.value = f; }, fen);
        const messages = await page.$$eval("#messages div", (d) => d.map((x) => x.textContent).join("|"));
        await page.click("#set-fen");
        if (ok) {
            // White to move: the user's; Black to move: the engine answers first.
            const s = await until((st) => st.canMove && st.moves.length === (fen.includes(" b ") ? 1 : 0), `the game from ${fen}`);
            replay(s.moves, fen);
            const pgn = await page.evaluate(() => window.pellarkTest.pgn());
            assert.ok(pgn.includes(`[FEN "${fen}"]`), pgn);
        } else {
            await page.waitForFunction((m) => [...document.querySelectorAll("#messages div")].map((x) => x.textContent).join("|") !== m, {}, messages);
            const s = await state();
            assert.deepEqual(s.moves, before.moves);
            assert.equal(s.fen, before.fen);
        }
    }
});

test("served without the isolation headers, as a static host would, the page isolates itself through its service worker", async () => {
    let url;
    ({ child: plainServer, url } = await startServer({ PELLARK_WEB_PLAIN: "1" }));
    assert.equal((await fetch(url)).headers.get("cross-origin-embedder-policy"), null, "the server sent the headers itself");
    const plain = await browser.newPage();
    try {
        await plain.goto(url + (engineKind === "fake" ? "?engine=/tests/browser/fake-engine.js" : ""), { waitUntil: "load" });
        const s = await until((s) => s.ready, "the engine, after the reload through coi-sw.js", Wait, plain);
        assert.equal(s.crossOriginIsolated, true);
        assert.equal(await plain.evaluate(() => !!navigator.serviceWorker.controller), true);
    } finally {
        await plain.close();
    }
});
