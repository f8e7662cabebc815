// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The page in headless Chromium against the engine module (or, while that is
// not built, tests/browser/fake-engine.js: PELLARK_WEB_ENGINE=fake|real, by
// default real when web/engine.js and build/wasm/pellark.wasm exist).  Every
// move the page shows is replayed here with chessops; screenshots, the
// accessibility findings and the page's sizes and timings go to build/browser/.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { cpSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";
import puppeteer from "puppeteer-core";
import { readFen, moveOf, uciOf, fenOf, INITIAL_FEN } from "../../web/model.js";

const Repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const Out = path.join(Repo, "build", "browser");
const Chromium = process.env.CHROMIUM ?? "/usr/bin/chromium";
const SizeBudget = 600 * 1024; // what the page loads, decoded
const WireBudget = 250 * 1024; // what a first visit transfers
const realThere = existsSync(path.join(Repo, "web/engine.js")) && existsSync(path.join(Repo, "build/wasm/pellark.wasm"));
const engineKind = process.env.PELLARK_WEB_ENGINE ?? (realThere ? "real" : "fake");
const Wait = 60000;

let server, plainServer, browser, page, base;
const loaded = new Map(); // url -> bytes
const report = { engine: engineKind };
const consoleTrouble = []; // warnings and errors the page printed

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

// The moves replayed from fen: each must be legal.  Returns the position.
function replay(moves, fen = INITIAL_FEN) {
    const pos = readFen(fen).pos;
    for (const uci of moves) {
        const m = moveOf(pos, uci);
        assert.ok(m, `${uci} is not legal in ${fenOf(pos)} (moves ${moves.join(" ")})`);
        pos.play(m);
    }
    return pos;
}

// A small deterministic generator for the user's moves.
function lcg(seed) {
    let x = seed >>> 0;
    return () => (x = (x * 1664525 + 1013904223) >>> 0) / 2 ** 32;
}

function legalMoves(pos) {
    const out = [];
    for (const [from, tos] of pos.allDests())
        for (const to of tos) {
            const promo = pos.board.get(from).role === "pawn" && (to >> 3) % 7 === 0;
            for (const promotion of promo ? ["queen", "knight"] : [undefined])
                out.push({ from, to, promotion });
        }
    return out;
}

// The user's move: the one that keeps the most material after the engine's
// best capture in reply, never one that allows mate at once, ties broken at
// random; enough for a game that lasts.
const Value = { pawn: 1, knight: 3, bishop: 3, rook: 5, queen: 9, king: 0 };
function material(pos, side) {
    let n = 0;
    for (const sq of pos.board.occupied)
        n += (pos.board.get(sq).color === side ? 1 : -1) * Value[pos.board.get(sq).role];
    return n;
}
function pickMove(pos, rand) {
    const me = pos.turn;
    let best = [], bestScore = -Infinity;
    for (const m of legalMoves(pos)) {
        const c = pos.clone();
        c.play(m);
        let worst = c.isCheckmate() ? 1000 : material(c, me);
        for (const r of legalMoves(c)) {
            const d = c.clone();
            d.play(r);
            worst = Math.min(worst, d.isCheckmate() ? -1000 : material(d, me));
        }
        if (worst > bestScore)
            [best, bestScore] = [[m], worst];
        else if (worst === bestScore)
            best.push(m);
    }
    return uciOf(pos, best[Math.floor(rand() * best.length)]);
}

// The centre of a square on the screen, from the board's box and the way it
// faces; looked up afresh each time, as the board may have turned.
async function squareAt(square, p = page) {
    return p.evaluate(async (sq) => {
        const board = document.querySelector("#board cg-board");
        const [x0, y0] = [scrollX, scrollY];
        board.scrollIntoView({ block: "nearest", inline: "nearest" });
        // The board learns of a scroll from its event, a frame later.
        if (scrollX !== x0 || scrollY !== y0)
            await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        const b = board.getBoundingClientRect();
        const white = document.querySelector("#board").classList.contains("orientation-white");
        const file = sq.charCodeAt(0) - 97, rank = Number(sq[1]) - 1;
        const col = white ? file : 7 - file, row = white ? 7 - rank : rank;
        return { x: b.x + (col + 0.5) * b.width / 8, y: b.y + (row + 0.5) * b.height / 8 };
    }, square);
}

// A move made by dragging the piece, with the button held.
async function dragMove(from, to, p = page) {
    await boardStill(p);
    const a = await squareAt(from, p), b = await squareAt(to, p);
    await p.mouse.move(a.x, a.y);
    await p.mouse.down();
    for (let i = 1; i <= 5; i++)
        await p.mouse.move(a.x + (b.x - a.x) * i / 5, a.y + (b.y - a.y) * i / 5);
    await p.mouse.up();
}

async function clickSquare(square, p = page) {
    const { x, y } = await squareAt(square, p);
    await p.mouse.click(x, y);
}

// A move made as a user makes it: a click on the piece, a click on where it
// goes (a tap each, with touch).
async function boardMove(uci, { touch = false, p = page } = {}) {
    await boardStill(p);
    for (const sq of [uci.slice(0, 2), uci.slice(2, 4)]) {
        const { x, y } = await squareAt(sq, p);
        if (touch)
            await p.touchscreen.tap(x, y);
        else
            await p.mouse.click(x, y);
    }
    if (uci[4]) {
        await p.waitForSelector(`#promotion:not([hidden]) button[data-piece="${uci[4]}"]`);
        await p.click(`#promotion button[data-piece="${uci[4]}"]`);
    }
}

// The board takes clicks once its pieces have stopped sliding.
async function boardStill(p = page) {
    await p.waitForFunction(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() =>
        resolve(!document.querySelector("#board piece.anim, #board piece.fading"))))), { polling: 50, timeout: Wait });
}

// What the screen shows, read from the page's own elements.
const screen = (p = page) => p.evaluate(() => ({
    moves: [...document.querySelectorAll("#moves > button.move")].map((b) => b.textContent),
    variations: [...document.querySelectorAll("#moves > .variation")].map((v) => v.textContent),
    variant: document.querySelector("#variant").value,
    current: document.querySelector("#moves button.current")?.textContent ?? null,
    status: document.querySelector("#game-status").textContent,
    result: document.querySelector("#result").hidden ? null : document.querySelector("#result").textContent,
    fen: document.querySelector("#fen-shown").value,
    lines: [...document.querySelectorAll("#lines li")].map((li) => ({ score: li.querySelector(".score").textContent, text: li.textContent })),
    searchInfo: document.querySelector("#search-info").textContent,
    bar: document.querySelector("#evalbar-text").textContent,
    opening: document.querySelector("#opening").textContent,
    messages: [...document.querySelectorAll("#messages div")].map((d) => d.textContent),
    mode: document.querySelector("input[name=mode]:checked").value,
    takeBack: !document.querySelector("#take-back").disabled,
}));

async function untilScreen(pred, what, ms = Wait, p = page) {
    const end = Date.now() + ms;
    let s;
    while (Date.now() < end) {
        s = await screen(p).catch(() => undefined);
        if (s && pred(s))
            return s;
        await new Promise((r) => setTimeout(r, 25));
    }
    assert.fail(`timed out waiting for ${what}; the screen ${JSON.stringify(s)}`);
}

async function setFen(fen) {
    await page.$eval("#fen", (e) => { e.value = ""; });
    await page.type("#fen", fen);
    await page.click("#set-fen");
}

async function setControls({ level, colour, clock, movetime }) {
    if (movetime) {
        await page.select("#level", "2100");
        await page.select("#clock", "");
        await page.select("#movetime", movetime);
    }
    await page.select("#level", level);
    await page.select("#colour", colour);
    await page.select("#clock", clock);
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
    page.on("pageerror", (err) => {
        console.error("page error:", err.message);
        consoleTrouble.push(`error: ${err.message}`);
    });
    page.on("console", (msg) => {
        if (msg.type() === "warn" || msg.type() === "error")
            consoleTrouble.push(`${msg.type()}: ${msg.text()}`);
    });
    // What crosses the wire, as the browser counts it (compressed).
    const cdp = await page.createCDPSession();
    await cdp.send("Network.enable");
    report.transferredBytes = 0;
    cdp.on("Network.loadingFinished", (e) => { report.transferredBytes += e.encodedDataLength; });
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

// The time to the engine's readyok goes to report.json: a figure, not a
// check that a loaded machine could fail.
test("the page is cross-origin isolated, the engine says uciok, and what it loads fits the budget", async () => {
    // The opening names come after readyok; they count too.
    const s = await until((s) => s.ready && s.openings > 0, "uciok, readyok and the opening names");
    assert.equal(s.crossOriginIsolated, true);
    assert.equal(await page.evaluate(() => self.crossOriginIsolated), true);
    report.uciokMsAfterNavigation = Math.round(s.uciokMs);
    report.readyMsAfterNavigation = Math.round(s.readyMs);
    report.firstVisitTransferredBytes = report.transferredBytes;
    assert.ok(report.transferredBytes < WireBudget, `the first visit transferred ${report.transferredBytes} bytes`);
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
        const c = replay(s.moves);
        assert.equal(s.fen, fenOf(c));
        // The page played exactly what the engine answered, in order.
        const log = await logFrom(mark);
        const answered = log.filter((l) => l.startsWith("< bestmove")).map((l) => l.split(" ")[2]);
        const played = s.moves.filter((_, i) => i % 2 === 1);
        assert.deepEqual(played, answered);
        if (s.over) {
            assert.ok(c.isEnd() || /repetition|fifty/.test(s.over), `the page says "${s.over}" but chessops does not`);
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
    const { Model } = await import("../../web/model.js");
    const back = new Model();
    back.loadPgn(pgn);
    assert.deepEqual(back.mainLine().slice(1).map((n) => n.uci), s.moves);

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
    await page.waitForFunction(() => document.querySelectorAll("#board svg line, #board svg path").length >= 1, { timeout: Wait });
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
    // The graph is drawn on the next frame after the last evaluation came.
    await page.waitForFunction(() => document.querySelectorAll("#graph circle[data-ply]").length
        === window.pellarkTest.state().evals.filter((e) => e !== null).length, { timeout: Wait });
    const plies = await page.$$eval("#graph circle[data-ply]", (c) => c.map((e) => Number(e.dataset.ply)));
    const target = plies.find((p) => p !== s0.ply && p > 0);
    // By position: the analysis redraws the graph many times a second.
    const box = await page.evaluate((ply) => {
        const b = document.querySelector(`#graph circle[data-ply="${ply}"]`).getBoundingClientRect();
        return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
    }, target);
    await page.mouse.click(box.x, box.y);
    const s = await until((st) => st.ply === target && st.lines.length === 3, `ply ${target}`);
    assert.equal(s.fen, fenOf(replay(s.moves.slice(0, target))));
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
        const mark = await logLength();
        await page.evaluate((l) => window.pellarkTest.injectLine(l), line);
        const after = await until((s) => s.restarts === before.restarts + 1 && s.ready
            && (mode === "play" ? s.canMove : s.lines.length === 3), `the restart after "${line}"`);
        const text = (await screen()).messages.join("|");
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
    const c = replay(s.moves);
    const uci = pickMove(c, lcg(7));
    assert.equal(await page.evaluate((m) => window.pellarkTest.userMove(m), uci), true);
    const after = await until((st) => st.moves.length === s.moves.length + 2 || st.over, "the engine's reply after the restart");
    replay(after.moves);
});

test("with a clock the engine gets wtime/btime/winc/binc, and its time goes down", async () => {
    if ((await state()).mode !== "play")
        await setMode("play");
    await setControls({ level: "1350", colour: "b", clock: "1+1", movetime: "100" });
    const mark = await logLength();
    await page.click("#new-game");
    let s = await until((s) => s.canMove && s.moves.length === 1, "the engine's first move as White");
    replay(s.moves);
    let log = await logFrom(mark);
    assert.ok(log.includes("> go wtime 60000 btime 60000 winc 1000 binc 1000"), log.join("\n"));
    const c = replay(s.moves);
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

// --- the faults a new user met, each as the user meets it ----------------------

async function freshGame({ mode = "play", colour = "w", clock = "", level = "1350" } = {}) {
    if ((await screen()).mode !== mode)
        await setMode(mode);
    if (mode === "play")
        await setControls({ level, colour, clock, movetime: "100" });
    await page.click("#new-game");
    return untilScreen((s) => s.moves.length === (colour === "b" && mode === "play" ? 1 : 0) && s.fen.includes(" 0 1") || s.moves.length === 1 && colour === "b", "a new game");
}

test("mates show as #N in the lines and the bar, and a mated position as checkmate", async () => {
    // Legal's mate: 1. Nf6+ gxf6 2. Bxf7#; the fake engine sees only mates in one.
    const [fen, mate, line] = engineKind === "real"
        ? ["r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10", "#2", ["d5f6", "g7f6", "c4f7"]]
        : ["r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 2 4", "#1", ["h5f7"]];
    await setMode("analyse");
    const markAtSetup = await logLength();
    await setFen(fen);
    let s = await untilScreen((s) => s.fen === fen && s.lines.length >= 1 && s.lines[0].score === mate && s.bar === mate, `${mate} in the first line and the bar`);
    assert.ok(s.lines.every((l) => /^([+-]\d+\.\d\d|0\.00|#-?\d+)$/.test(l.score)), JSON.stringify(s.lines));
    await boardStill();
    await page.screenshot({ path: path.join(Out, "analyse-mate.png") });
    // Once it has a forced mate the engine deepens to its limit: beside a
    // mate the depth a player reads is at most the mate's plies, however deep
    // the engine went (the real one reaches 127 after 1. Nf6+).
    const depthsBesideMates = async (mark) => {
        const end = Date.now() + Wait;
        while (!(await logFrom(mark)).some((l) => Number(/^< info .*depth (\d+)/.exec(l)?.[1]) > 4)) {
            assert.ok(Date.now() < end, "the engine did not go past the mate's depth");
            await new Promise((r) => setTimeout(r, 25));
        }
        const s = await untilScreen((s) => s.lines.length >= 1 && /^#/.test(s.lines[0].score), "a mate line");
        for (const l of s.lines.filter((l) => /^#/.test(l.score))) {
            const [, n, d] = /^#-?(\d+) d(\d+) /.exec(l.text) ?? [];
            assert.ok(d !== undefined && Number(d) <= 2 * Number(n), `the line reads "${l.text}"`);
        }
        const best = Number(/^#-?(\d+)/.exec(s.lines[0].score)[1]);
        assert.ok(Number(/depth (\d+)/.exec(s.searchInfo)?.[1]) <= 2 * best, s.searchInfo);
    };
    await depthsBesideMates(markAtSetup);
    for (const [i, uci] of line.entries()) {
        const mark = await logLength();
        await boardMove(uci);
        if (i < line.length - 1)
            await depthsBesideMates(mark);
    }
    s = await untilScreen((s) => /checkmate/i.test(s.status), "the mated position");
    assert.equal(s.lines.length, 0);
    assert.match(s.searchInfo, /Checkmate/);
    assert.doesNotMatch(s.searchInfo, /depth/);
    await boardStill();
    await page.screenshot({ path: path.join(Out, "analyse-mated.png") });
});

test("Set up and New game in Analyse keep the analysis: 3 lines at full strength", async () => {
    await setMode("analyse");
    for (const act of ["setup", "new"]) {
        const mark = await logLength();
        if (act === "setup")
            await setFen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
        else
            await page.click("#new-game");
        await untilScreen((s) => s.lines.length === 3, `3 lines after ${act}`);
        const log = await logFrom(mark);
        assert.ok(!log.includes("> setoption name MultiPV value 1"), log.join("\n"));
        assert.ok(!log.includes("> setoption name UCI_LimitStrength value true"), log.join("\n"));
    }
});

test("impossible set-ups are refused with the reason and never reach the engine; the message goes once fixed", async () => {
    await setMode("play");
    await setControls({ level: "1350", colour: "w", clock: "", movetime: "100" });
    await page.click("#new-game");
    const before = await untilScreen((s) => s.moves.length === 0, "a new game");
    const cases = [
        ["4k3/8/8/8/8/8/8/4R2K w - - 0 1", /not to move is in check/],
        ["4k3/8/8/8/8/8/8/4r2K b - - 0 1", /not to move is in check/],
        ["4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", /more than eight pawns/],
        ["8/8/8/8/8/8/8/Kk6 w - - 0 1", /next to each other/],
    ];
    const mark = await logLength();
    for (const [fen, why] of cases) {
        await setFen(fen);
        const s = await untilScreen((s) => s.messages.some((m) => why.test(m)), `the reason for ${fen}`);
        assert.equal(s.fen, before.fen);
        assert.equal(s.messages.length, 1, "one message about the set-up, not a pile");
    }
    const log = await logFrom(mark);
    assert.ok(!log.some((l) => l.startsWith("> position fen")), log.join("\n"));
    await setFen("4k3/8/8/8/8/8/4P3/4K2R w K - 0 1");
    await untilScreen((s) => s.messages.length === 0 && s.fen === "4k3/8/8/8/8/8/4P3/4K2R w K - 0 1", "the message gone with a good set-up");
});

test("a 4-field FEN gets its counters: the move list and the PGN read right", async () => {
    await setMode("play");
    await setFen("r1bqkbnr/pppppppp/2n5/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq -");
    await untilScreen((s) => s.fen === "r1bqkbnr/pppppppp/2n5/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 1", "the full FEN shown");
    await boardMove("e2e4");
    const s = await untilScreen((s) => s.moves.length === 2, "the engine's reply");
    assert.equal(s.moves[0], "1. e4");
    assert.match(s.moves[1], /^[a-hNBRQKO][a-h1-8x=+#O-]*$/, "Black's reply after 1. e4");
    assert.ok(!s.moves.join(" ").includes("undefined"));
    const pgn = await page.evaluate(() => window.pellarkTest.pgn());
    assert.match(pgn, /\[FEN "r1bqkbnr\/pppppppp\/2n5\/8\/8\/5N2\/PPPPPPPP\/RNBQKB1R w KQkq - 0 1"\]/);
});

test("arrows, Home and End step through the moves wherever the focus is, the mode radio too", async () => {
    await setMode("analyse");
    await page.click("#new-game");
    await untilScreen((s) => s.moves.length === 0, "an empty board");
    for (const uci of ["e2e4", "e7e5", "g1f3", "b8c6"])
        await boardMove(uci);
    await untilScreen((s) => s.moves.length === 4, "four moves");
    await page.focus("input[name=mode][value=analyse]");
    await page.keyboard.press("ArrowLeft");
    let s = await untilScreen((s) => s.current === "2. Nf3", "one step back");
    assert.equal(s.mode, "analyse");
    await page.keyboard.press("Home");
    s = await untilScreen((s) => s.current === null && s.fen === INITIAL_FEN, "the start");
    await page.keyboard.press("End");
    s = await untilScreen((s) => s.current === "Nc6", "the end");
    assert.equal(s.mode, "analyse");
});

test("in Analyse a move at an earlier position starts a variation; nothing is dropped", async () => {
    const s0 = await screen();
    assert.deepEqual(s0.moves, ["1. e4", "e5", "2. Nf3", "Nc6"]);
    for (let i = 0; i < 3; i++)
        await page.click("#nav-prev");
    await untilScreen((s) => s.current === "1. e4", "three moves back");
    await boardMove("c7c5");
    let s = await untilScreen((s) => s.variations.length === 1, "the variation");
    assert.deepEqual(s.moves, ["1. e4", "e5", "2. Nf3", "Nc6"]);
    assert.match(s.variations[0], /1\.\.\. c5/);
    await boardMove("g1f3");
    s = await untilScreen((s) => /Nf3/.test(s.variations[0] ?? ""), "the variation goes on");
    await untilScreen((s) => s.lines.length === 3, "the variation analysed");
    await boardStill();
    await page.screenshot({ path: path.join(Out, "analyse-variation.png") });
    await page.click("#promote");
    s = await untilScreen((s) => s.moves[1] === "c5", "the variation promoted");
    assert.match(s.variations[0], /e5/);
});

test("the opening's name follows the position shown: 1. e4 c5 by mouse is the Sicilian", async () => {
    await setMode("analyse");
    await page.click("#new-game");
    await untilScreen((s) => s.moves.length === 0 && s.opening === "", "a new game without a name");
    await boardMove("e2e4");
    await untilScreen((s) => s.opening === "B00 King's Pawn Game", "1. e4 named");
    await boardMove("c7c5");
    await untilScreen((s) => s.opening === "B20 Sicilian Defense", "1... c5 named");
    await page.click("#nav-prev");
    await untilScreen((s) => s.opening === "B00 King's Pawn Game", "the name of the position shown");
});

test("Play: the bar has a number on the user's move and turns with the board; the clock waits for White's first move; move time where it counts", async () => {
    await setMode("play");
    await setControls({ level: "1350", colour: "b", clock: "3+2", movetime: "100" });
    await page.click("#new-game");
    let s = await untilScreen((s) => s.moves.length === 1, "the engine's first move");
    assert.match(s.bar, /^([+-]\d+\.\d\d|0\.00|#-?\d+)$/, "a number on the bar at the user's move");
    // The board faces the user (Black): White's share of the bar is at the top.
    const barFaces = () => page.evaluate(() => {
        const bar = document.querySelector("#evalbar").getBoundingClientRect(), white = document.querySelector("#evalbar-white").getBoundingClientRect();
        return Math.abs(white.top - bar.top) < 1 ? "top" : "bottom";
    });
    assert.equal(await barFaces(), "top");
    await page.click("#flip");
    await page.waitForFunction(() => document.querySelector("#board").classList.contains("orientation-white"));
    assert.equal(await barFaces(), "bottom");
    await page.click("#flip");
    const fontPx = await page.$eval("#evalbar-text", (e) => parseFloat(getComputedStyle(e).fontSize));
    assert.ok(fontPx >= 12, `the bar's number is ${fontPx} px`);

    await page.select("#colour", "w");
    await page.click("#new-game");
    s = await untilScreen((s) => s.moves.length === 0, "a game as White with a clock");
    const clockText = () => page.$eval("#clock-bottom", (e) => e.textContent);
    assert.equal(await clockText(), "White 3:00");
    await page.waitForFunction(() => !!document.querySelector("#movetime-label[hidden]"));
    await new Promise((r) => setTimeout(r, 1200)); // a clock that ran would show 2:58 by now
    assert.equal(await clockText(), "White 3:00", "the clock waits for White's first move");
    await page.select("#clock", "");
    await page.select("#level", "2100");
    await page.waitForFunction(() => !document.querySelector("#movetime-label").hidden);
    await page.select("#level", "1350");
});

test("the flag against a lone king is a draw, and take-back cannot revive a game lost on time", async () => {
    await setMode("play");
    await setControls({ level: "1350", colour: "w", clock: "1+1", movetime: "100" });
    await setFen("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
    await boardMove("a1a7");
    await untilScreen((s) => s.moves.length === 2, "the engine's reply");
    // White's flag falls; the lone black king cannot mate.
    const s = await untilScreen((s) => s.result !== null, "the flag", 75000);
    assert.match(s.result, /½-½/);
    assert.match(s.result, /flag fell.*cannot mate/);
    assert.equal(s.takeBack, false);
    await page.click("#take-back").catch(() => {});
    const after = await screen();
    assert.deepEqual(after.moves, s.moves);
    assert.equal(after.result, s.result);
    await page.select("#clock", "");
});

test("resign and a declined draw offer, each with what the page says", async () => {
    await setMode("play");
    await setControls({ level: "1350", colour: "w", clock: "", movetime: "100" });
    await page.click("#new-game");
    await untilScreen((s) => s.moves.length === 0 && s.result === null, "a new game");
    await boardMove("e2e4", { touch: true });
    await untilScreen((s) => s.moves.length === 2, "a tapped move and the reply");
    await page.click("#offer-draw");
    let s = await untilScreen((s) => s.messages.some((m) => /declines the draw.*move 20/.test(m)), "the draw declined, with the rule");
    await page.click("#resign");
    s = await untilScreen((s) => s.result !== null, "the result banner");
    assert.match(s.result, /0-1 · Black won: White resigned/);
    await page.click("#new-game");
    s = await untilScreen((s) => s.result === null && s.messages.length === 0, "the banner and the note gone with a new game");
});

test("PGN in: headers, a variation, comments, evaluations; out again; the game survives a reload", async () => {
    await setMode("analyse");
    const text = `[Event "Club"]\n[White "A"]\n[Black "B"]\n[Result "*"]\n\n1. e4 { [%eval 0.25] } e5 ( 1... c5 { Sicilian } ) 2. Nf3 $1 *\n`;
    await page.$eval("#pgn-in", (e, t) => { e.value = t; }, text);
    await page.click("#load-pgn");
    let s = await untilScreen((s) => s.moves.length === 3 && s.variations.length === 1, "the PGN read");
    assert.match(s.variations[0], /c5/);
    const out = await page.evaluate(() => window.pellarkTest.pgn());
    assert.match(out, /\[White "A"\]/);
    assert.match(out, /\( 1\.\.\. c5 \{ Sicilian \} \)/);
    await page.reload({ waitUntil: "load" });
    s = await untilScreen((s) => s.moves.length === 3 && s.variations.length === 1 && s.mode === "analyse", "the game after a reload");
    await untilScreen((s) => s.lines.length === 3, "the analysis after a reload");
});

test("the board editor writes the FEN and refuses what cannot be played", async () => {
    await setMode("analyse");
    await page.click("#editor-open");
    await page.waitForSelector("#editor:not([hidden])");
    await untilScreen((s) => /editor is open/.test(s.searchInfo) && s.lines.length === 0 && s.bar === "\u2013", "no analysis of another position while editing");
    await page.click("#editor-clear");
    const place = async (piece, sq) => {
        await page.click(`#palette button[data-piece="${piece}"]`);
        await clickSquare(sq);
    };
    await place("white king", "e1");
    await page.waitForFunction(() => /one king/.test(document.querySelector("#editor-problem").textContent));
    assert.equal(await page.$eval("#editor-done", (e) => e.disabled), true);
    await place("black king", "e8");
    await place("white rook", "h1");
    await page.click("#castle-K");
    await page.select("#editor-turn", "w");
    await page.waitForFunction(() => document.querySelector("#editor-fen").value === "4k3/8/8/8/8/8/8/4K2R w K - 0 1"
        && /legal position/.test(document.querySelector("#editor-problem").textContent));
    await page.screenshot({ path: path.join(Out, "editor.png") });
    await page.click("#editor-done");
    await untilScreen((s) => s.fen === "4k3/8/8/8/8/8/8/4K2R w K - 0 1" && s.lines.length >= 1, "the edited position analysed");
});

async function startChess960(number) {
    await page.select("#variant", "chess960");
    await page.waitForSelector("#c960-label:not([hidden])");
    await page.click("#c960-number");
    await page.keyboard.down("Control");
    await page.keyboard.press("a");
    await page.keyboard.up("Control");
    await page.keyboard.press("Backspace");
    if (number !== "")
        await page.type("#c960-number", String(number));
    await page.click("#new-game");
}

test("Chess960: start positions by number or at random; castling by dragging the king to its square or onto its rook; PGN out and in", async () => {
    const { chess960Fen } = await import("../../web/model.js");
    await setMode("analyse");
    const first = await logLength();
    for (const [n, rank] of [[0, "BBQNNRKR"], [518, "RNBQKBNR"], [959, "RKRNNQBB"]]) {
        await startChess960(n);
        const s = await untilScreen((s) => s.fen.endsWith(`/${rank} w KQkq - 0 1`) && s.opening === `Chess960 start position ${n}`, `position ${n}`);
        assert.equal(s.fen, chess960Fen(n));
    }
    await startChess960("");
    let s = await untilScreen((s) => /^Chess960 start position \d+$/.test(s.opening) && s.moves.length === 0, "a position at random");
    assert.equal(s.fen, chess960Fen(Number(/\d+$/.exec(s.opening)[0])));
    await startChess960(1000);
    await untilScreen((s) => s.messages.some((m) => /numbered 0 to 959/.test(m)), "a number out of range refused");

    // QNRBKNBR: the knight and bishop out of the way, then White drops the
    // king on g1 and Black drops theirs on the rook on h8.
    const mark = await logLength();
    await startChess960(205);
    s = await untilScreen((s) => s.fen === "qnrbknbr/pppppppp/8/8/8/8/PPPPPPPP/QNRBKNBR w KQkq - 0 1" && s.messages.length === 0, "position 205");
    for (const uci of ["f1g3", "f8g6", "h2h3", "h7h6", "g1h2", "g8h7"])
        await boardMove(uci);
    await untilScreen((s) => s.moves.length === 6 && s.lines.length === 3, "six moves, analysed");
    await dragMove("e1", "g1");
    s = await untilScreen((s) => s.moves.length === 7, "White castled");
    assert.equal(s.moves[6], "4. O-O");
    assert.equal(s.fen, "qnrbk2r/pppppppb/6np/8/8/6NP/PPPPPPPB/QNRB1RK1 b kq - 3 4");
    await dragMove("e8", "h8");
    s = await untilScreen((s) => s.moves.length === 8 && s.lines.length === 3, "Black castled, analysed");
    assert.equal(s.moves[7], "O-O");
    assert.deepEqual(s.messages, [], "every reply of the engine playable");
    await boardStill();
    await page.screenshot({ path: path.join(Out, "chess960.png") });
    const st = await state();
    assert.deepEqual(st.moves.slice(6), ["e1h1", "e8h8"]);
    for (const l of st.lines)
        replay(l.pv, st.fen);
    const log = await logFrom(mark);
    assert.ok((await logFrom(first)).includes("> setoption name UCI_Chess960 value true"));
    assert.ok(log.some((l) => /^> position fen qnrbknbr\/pppppppp\/8\/8\/8\/8\/PPPPPPPP\/QNRBKNBR w KQkq - 0 1 moves .* e1h1 e8h8$/.test(l)), "castling sent as the king taking its rook");

    const pgn = await page.evaluate(() => window.pellarkTest.pgn());
    assert.match(pgn, /\[Variant "Chess960"\]/);
    assert.match(pgn, /\[SetUp "1"\]\n\[FEN "qnrbknbr\/pppppppp\/8\/8\/8\/8\/PPPPPPPP\/QNRBKNBR w KQkq - 0 1"\]/);
    assert.match(pgn, /4\. O-O( \{[^}]*\})? O-O /);
    await page.select("#variant", "standard");
    await page.click("#new-game");
    await untilScreen((s) => s.fen === INITIAL_FEN && s.variant === "standard", "a standard game");
    await page.$eval("#pgn-in", (e, t) => { e.value = t; }, pgn);
    await page.click("#load-pgn");
    s = await untilScreen((s) => s.moves.length === 8 && s.variant === "chess960" && s.lines.length === 3, "the Chess960 PGN read back");
    assert.deepEqual((await state()).moves, st.moves);
    await page.select("#variant", "standard");
    await page.click("#new-game");
    await untilScreen((s) => s.fen === INITIAL_FEN && s.variant === "standard", "a standard game again");
});

test("Chess960 against the engine: it reads and plays castling as the king taking its rook, for either side", async () => {
    await setMode("play");
    await setControls({ level: "2100", colour: "w", clock: "", movetime: "100" });
    await page.select("#variant", "chess960");
    // Castling is the only mate: O-O-O puts the rook on the open d-file.
    const cases = [
        ["2rkr3/2p1p3/8/8/8/8/PPP5/RK6 w Q - 0 1", "b", "b1a1", /White won by checkmate/],
        ["rk6/ppp5/8/8/8/8/2P1P3/2RKR3 b q - 0 1", "w", "b8a8", /Black won by checkmate/],
    ];
    for (const [fen, colour, castling, result] of cases) {
        await page.select("#colour", colour);
        const mark = await logLength();
        await setFen(fen);
        const s = await untilScreen((s) => s.result !== null, `the engine's castling in ${fen}`);
        assert.match(s.result, result);
        assert.match(s.moves.at(-1), /^(1\. |1\.\.\. )?O-O-O#$/);
        assert.deepEqual((await state()).moves, [castling]);
        const log = await logFrom(mark);
        assert.ok(log.includes(`< bestmove ${castling}`) || log.some((l) => l.startsWith(`< bestmove ${castling} `)), log.join("\n"));
    }
    // Back to standard chess: the option goes off, castling is e1g1 again.
    const mark = await logLength();
    await page.select("#variant", "standard");
    await setFen("4k3/8/8/8/8/8/4P3/4K2R w K - 0 1");
    await untilScreen((s) => s.fen === "4k3/8/8/8/8/8/4P3/4K2R w K - 0 1", "a standard set-up");
    await dragMove("e1", "g1");
    await until((s) => s.moves.length === 2, "the engine's reply");
    const log = await logFrom(mark);
    assert.ok(log.includes("> setoption name UCI_Chess960 value false"), log.join("\n"));
    assert.ok(log.some((l) => /^> position fen 4k3\/8\/8\/8\/8\/8\/4P3\/4K2R w K - 0 1 moves e1g1/.test(l)), log.join("\n"));
});

test("no serious or critical accessibility finding in Play, Analyse and the editor", async () => {
    const require = createRequire(import.meta.url);
    const axeSource = (await import("node:fs")).readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
    report.axe = {};
    for (const view of ["play", "analyse", "editor"]) {
        await setMode(view === "play" ? "play" : "analyse");
        if (view === "editor") {
            await page.click("#editor-open");
            await page.waitForSelector("#editor:not([hidden])");
        }
        if (!(await page.evaluate(() => !!window.axe)))
            await page.evaluate(axeSource);
        const found = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ["violations"] })).violations
            .map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.length, where: v.nodes.slice(0, 3).map((n) => n.target.join(" ")) })));
        report.axe[view] = found;
        const bad = found.filter((v) => v.impact === "serious" || v.impact === "critical");
        assert.deepEqual(bad, [], `${view}: ${JSON.stringify(bad)}`);
        if (view === "editor")
            await page.click("#editor-cancel");
        if (view === "play")
            await page.screenshot({ path: path.join(Out, "play.png") });
    }
});

test("on a phone: the board fits, every control is a 44 px target, a tap moves a piece", async () => {
    const phone = await browser.newPage();
    try {
        await phone.emulate({ viewport: { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true }, userAgent: "Mozilla/5.0 (Linux; Android 14) Mobile" });
        await phone.goto(base + (engineKind === "fake" ? "?engine=/tests/browser/fake-engine.js" : ""), { waitUntil: "load" });
        await until((s) => s.ready, "the engine on the phone", Wait, phone);
        await phone.select("#variant", "chess960"); // its start position's field shows
        // A radio or a check box is hit through its label.
        const small = await phone.evaluate(() => [...document.querySelectorAll("button, select, input, textarea, .file-button")]
            .filter((e) => e.offsetParent !== null && e.type !== "file")
            .map((e) => (["radio", "checkbox"].includes(e.type) ? e.closest("label") : e))
            .map((e) => ({ what: e.id || e.textContent.trim().slice(0, 16), ...(({ width, height }) => ({ width, height }))(e.getBoundingClientRect()) }))
            .filter((b) => b.height < 44 || b.width < 44));
        assert.deepEqual(small, [], "targets under 44 px");
        await phone.select("#variant", "standard");
        const board = await phone.$eval("#board", (e) => e.getBoundingClientRect().width);
        assert.ok(board >= 300 && board <= 390, `the board is ${board} px wide`);
        await phone.screenshot({ path: path.join(Out, "phone.png") });
    } finally {
        await phone.close();
    }
});

test("no warnings or errors in the console through all of the above", () => {
    assert.deepEqual(consoleTrouble, []);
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

test("on a fresh clone without web/node_modules the page says what is missing and what to run", async () => {
    // The page as a clone has it before npm ci: web/ alone, beside the module.
    const tree = mkdtempSync(path.join(tmpdir(), "pellark-web-"));
    try {
        cpSync(path.join(Repo, "web"), path.join(tree, "web"), { recursive: true, filter: (f) => !f.includes("node_modules") });
        if (existsSync(path.join(Repo, "build/wasm/pellark.wasm")))
            cpSync(path.join(Repo, "build/wasm/pellark.wasm"), path.join(tree, "web/pellark.wasm"));
        const child = spawn(process.execPath, [path.join(tree, "web/server.mjs")], { env: { ...process.env, PORT: "0" }, stdio: ["ignore", "pipe", "pipe"] });
        let said = "";
        child.stderr.setEncoding("utf8");
        child.stderr.on("data", (t) => { said += t; });
        const url = await new Promise((resolve) => child.stdout.on("data", (t) => {
            const m = /http:\/\/127\.0\.0\.1:\d+\//.exec(String(t));
            if (m)
                resolve(m[0]);
        }));
        const bare = await browser.newPage();
        try {
            assert.match(said, /missing the board and rules packages \(web\/node_modules\): run npm ci --prefix web/);
            await bare.goto(url, { waitUntil: "load" });
            await bare.waitForFunction(() => !document.querySelector("#load-problem").hidden, { timeout: Wait });
            const text = await bare.$eval("#load-problem", (e) => e.textContent);
            assert.match(text, /node_modules/);
            assert.match(text, /npm ci --prefix web/);
            assert.doesNotMatch(await bare.$eval("#engine-status", (e) => e.textContent), /loading/);
        } finally {
            await bare.close();
            child.kill();
        }
    } finally {
        rmSync(tree, { recursive: true, force: true });
    }
});
