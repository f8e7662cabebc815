// SPDX-License-Identifier: GPL-3.0-or-later
// The page: a game against the engine or an analysis of one.  The game is a
// start position and a list of moves; everything on screen is drawn from it
// and from the engine's latest words about the position shown.
import { Chess, DEFAULT_POSITION } from "chess.js";
import { Chessboard, COLOR, INPUT_EVENT_TYPE, BORDER_TYPE } from "cm-chessboard/src/Chessboard.js";
import { Arrows, ARROW_TYPE } from "cm-chessboard/src/extensions/arrows/Arrows.js";
import { Markers, MARKER_TYPE } from "cm-chessboard/src/extensions/markers/Markers.js";
import { PromotionDialog, PROMOTION_DIALOG_RESULT_TYPE } from "cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js";
import { EngineSession, legalMove } from "./session.js";
import { formatScore, whiteShare, whiteView } from "./uci.js";
import { EvalGraph } from "./graph.js";

const FullStrength = 2100;
const AnalysisLines = 3;
const SweepMs = 250; // per position when the whole game is analysed

const $ = (id) => document.getElementById(id);

// The engine is ./engine.js; a test may name another module of this site.
function engineUrl() {
    const own = new URL("./engine.js", import.meta.url).href;
    const asked = new URLSearchParams(location.search).get("engine");
    if (!asked)
        return own;
    const url = new URL(asked, location.href);
    if (url.origin !== location.origin) {
        queueMicrotask(() => message(`engine=${asked} is not on this site; using engine.js`));
        return own;
    }
    return url.href;
}

const G = {
    mode: "play",        // "play" | "analyse"
    startFen: DEFAULT_POSITION,
    moves: [],           // {uci, san}
    fens: [DEFAULT_POSITION], // fens[i]: the position after i moves
    evals: [],           // evals[i]: white-view score of fens[i], or undefined
    clocks: [],          // clocks[i]: {w, b} ms left when fens[i] arose
    ply: 0,              // the position shown
    human: "w",
    level: 1350,
    movetime: 1000,
    clock: null,         // {base, inc} in ms
    left: null,          // {w, b} ms, while a clock runs
    turnStarted: 0,
    flagged: null,       // "w" | "b" once a flag fell
    lines: [],           // the analysis lines of the position shown
    sweep: null,         // {ply} while the whole game is analysed
    metrics: { firstMoveMs: null },
};

// --- the game --------------------------------------------------------------

// The game up to ply as chess.js sees it, history included, so that
// repetitions count.
function gameAt(ply) {
    const c = new Chess(G.startFen);
    for (let i = 0; i < ply; i++)
        c.move(G.moves[i].san);
    return c;
}

const turnAt = (ply) => G.fens[ply].split(" ")[1];
const lastPly = () => G.moves.length;

// Why the game is over at ply, or null.  Asked on every clock tick, so the
// answer is kept for the game as it stands.
let overMemo = { key: null, value: null };
function overAt(ply) {
    if (ply === lastPly() && G.flagged)
        return `${G.flagged === "w" ? "White" : "Black"} lost on time`;
    const key = `${G.startFen}|${G.moves.slice(0, ply).map((m) => m.uci).join(" ")}`;
    if (overMemo.key !== key)
        overMemo = { key, value: rulesOver(gameAt(ply)) };
    return overMemo.value;
}

function rulesOver(c) {
    if (c.isCheckmate())
        return `${c.turn() === "w" ? "Black" : "White"} won by checkmate`;
    if (c.isStalemate())
        return "draw by stalemate";
    if (c.isInsufficientMaterial())
        return "draw: insufficient material";
    if (c.isThreefoldRepetition())
        return "draw by repetition";
    if (c.isDraw())
        return "draw by the fifty-move rule";
    return null;
}

function result() {
    const over = overAt(lastPly());
    if (!over)
        return "*";
    if (over.startsWith("draw"))
        return "1/2-1/2";
    return over.startsWith("White won") || over.startsWith("Black lost") ? "1-0" : "0-1";
}

// Plays uci at the position shown, dropping any moves after it.
function applyMove(uci) {
    const c = gameAt(G.ply);
    const m = legalMove(c, uci);
    if (!m)
        return false;
    G.moves.length = G.ply;
    G.fens.length = G.evals.length = G.clocks.length = G.ply + 1;
    G.moves.push({ uci, san: m.san });
    G.fens.push(c.fen());
    G.ply++;
    G.lines = [];
    return true;
}

function newGame(fen = G.startFen) {
    G.sweep = null;
    session.cancel();
    session.command("ucinewgame");
    G.startFen = fen;
    G.moves = [];
    G.fens = [fen];
    G.evals = [];
    G.lines = [];
    G.ply = 0;
    G.flagged = null;
    const colour = $("colour").value;
    G.human = colour === "random" ? (Math.random() < 0.5 ? "w" : "b") : colour;
    G.level = Number($("level").value);
    G.movetime = Number($("movetime").value);
    const tc = $("clock").value;
    if (tc) {
        const [min, inc] = tc.split("+").map(Number);
        G.clock = { base: min * 60000, inc: inc * 1000 };
        G.left = { w: G.clock.base, b: G.clock.base };
    } else {
        G.clock = G.left = null;
    }
    G.clocks = [G.left && { ...G.left }];
    G.turnStarted = performance.now();
    const side = G.human === "w" ? COLOR.white : COLOR.black;
    if (board.getOrientation() !== side)
        board.setOrientation(side);
    strengthOptions();
    next();
}

// --- the clock ----------------------------------------------------------------

// The time the side to move has used on this move.
const spent = () => performance.now() - G.turnStarted;

// The clock runs in a game in play, also while the user looks back at
// earlier moves.
function clockRunning() {
    return G.mode === "play" && G.left && !G.flagged && !overAt(lastPly());
}

// The mover's time is charged when its move is made.
function chargeMove(mover) {
    if (!G.left)
        return;
    G.left[mover] = Math.max(0, G.left[mover] - spent()) + G.clock.inc;
    G.turnStarted = performance.now();
    G.clocks[G.ply] = { ...G.left };
}

function tickClock() {
    if (clockRunning()) {
        const turn = turnAt(lastPly());
        if (G.left[turn] - spent() <= 0) {
            G.left[turn] = 0;
            G.flagged = turn;
            session.cancel();
            render();
            return;
        }
    }
    drawClocks();
}

function fmtClock(ms) {
    const s = Math.max(0, Math.ceil(ms / 1000));
    return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}

function drawClocks() {
    const top = $("clock-top"), bottom = $("clock-bottom");
    const bottomColour = board.getOrientation() === COLOR.white ? "w" : "b";
    for (const [elt, side] of [[bottom, bottomColour], [top, bottomColour === "w" ? "b" : "w"]]) {
        if (!G.left) {
            elt.textContent = "";
            elt.className = "clock";
            continue;
        }
        const running = clockRunning() && turnAt(lastPly()) === side;
        const ms = G.left[side] - (running ? spent() : 0);
        elt.textContent = `${side === "w" ? "White" : "Black"} ${fmtClock(ms)}`;
        elt.className = "clock" + (running ? " running" : "") + (G.flagged === side ? " flagged" : "");
    }
}

// --- the engine ---------------------------------------------------------------

function strengthOptions() {
    session.setOption("MultiPV", 1);
    session.setOption("UCI_LimitStrength", G.level < FullStrength);
    session.setOption("UCI_Elo", Math.min(G.level, FullStrength));
}

function searchReq(ply, go, purpose, budgetMs) {
    return {
        startFen: G.startFen === DEFAULT_POSITION ? null : G.startFen,
        moves: G.moves.slice(0, ply).map((m) => m.uci),
        positionFen: G.fens[ply],
        go, purpose, ply, budgetMs,
    };
}

// Whatever the page should do next in the mode it is in.
function next() {
    render();
    if (G.mode === "analyse") {
        analyse();
        return;
    }
    if (G.ply !== lastPly() || overAt(G.ply) || turnAt(G.ply) === G.human)
        return;
    let go, budget;
    if (G.left) {
        const { w, b } = G.left, inc = G.clock.inc;
        go = `go wtime ${Math.round(w)} btime ${Math.round(b)} winc ${inc} binc ${inc}`;
        budget = G.left[turnAt(G.ply)] + inc;
    } else {
        go = `go movetime ${G.movetime}`;
        budget = G.movetime;
    }
    G.turnStarted = performance.now();
    session.search(searchReq(G.ply, go, "play", budget));
}

function analyse() {
    G.lines = [];
    render();
    // The sweep steps over finished positions: there is nothing to search.
    while (G.sweep && overAt(G.sweep.ply)) {
        if (++G.sweep.ply > lastPly())
            G.sweep = null;
    }
    if (G.sweep) {
        session.search(searchReq(G.sweep.ply, `go movetime ${SweepMs}`, "sweep", SweepMs));
        return;
    }
    if (overAt(G.ply)) {
        session.cancel();
        return;
    }
    session.search(searchReq(G.ply, "go infinite", "analyse"));
}

const hooks = {
    onReady() {},
    onStatus(text) {
        $("engine-status").textContent = `engine: ${text}`;
    },
    onFault(text) {
        message(text);
    },
    onInfo(s, info) {
        if (!info.pv.length)
            return;
        const white = info.score && whiteView(info.score, turnAt(s.ply));
        if (white && info.multipv === 1 && !info.score.bound && s.ply < G.fens.length && G.fens[s.ply] === s.positionFen)
            G.evals[s.ply] = white;
        if (s.purpose === "analyse" && G.mode === "analyse" && s.ply === G.ply && info.multipv <= AnalysisLines && white) {
            // The lines arrive one at a time, so a move that just changed
            // rank would be shown twice: its older line goes.
            G.lines = G.lines.map((l) => (l && l.pv[0] === info.pv[0] ? undefined : l));
            G.lines[info.multipv - 1] = { depth: info.depth, white, pv: info.pv, san: info.san };
        }
        scheduleRender();
    },
    onBestmove(s, uci) {
        if (s.purpose === "sweep") {
            if (G.sweep && G.sweep.ply === s.ply) {
                G.sweep.ply++;
                if (G.sweep.ply > lastPly())
                    G.sweep = null;
            }
            if (G.mode === "analyse")
                analyse();
            return;
        }
        if (s.purpose !== "play" || G.mode !== "play" || lastPly() !== s.ply || G.fens[s.ply] !== s.positionFen)
            return;
        G.metrics.firstMoveMs ??= s.answeredAt - s.sentAt;
        G.ply = s.ply; // the engine's move brings a browsing user back to the game
        const mover = turnAt(G.ply);
        applyMove(uci);
        chargeMove(mover);
        next();
    },
};

const session = new EngineSession({
    engineUrl: engineUrl(),
    moduleUrl: new URL("pellark.wasm", import.meta.url).href,
    hooks,
});

// --- the user -----------------------------------------------------------------

function canMove() {
    if (overAt(G.ply))
        return false;
    if (G.mode === "analyse")
        return true;
    return G.ply === lastPly() && turnAt(G.ply) === G.human;
}

// A move from the board, or from a test; false if not the user's to make.
function userMove(uci) {
    if (!canMove())
        return false;
    const mover = turnAt(G.ply);
    if (!applyMove(uci))
        return false;
    if (G.mode === "play")
        chargeMove(mover);
    G.sweep = null;
    next();
    return true;
}

function onBoardInput(ev) {
    switch (ev.type) {
    case INPUT_EVENT_TYPE.moveInputStarted: {
        const piece = gameAt(G.ply).get(ev.squareFrom);
        return canMove() && !!piece && piece.color === turnAt(G.ply);
    }
    case INPUT_EVENT_TYPE.validateMoveInput: {
        const c = gameAt(G.ply);
        const moves = c.moves({ square: ev.squareFrom, verbose: true }).filter((m) => m.to === ev.squareTo);
        if (!moves.length)
            return false;
        if (moves[0].promotion) {
            board.showPromotionDialog(ev.squareTo, c.turn(), (r) => {
                if (r.type === PROMOTION_DIALOG_RESULT_TYPE.pieceSelected)
                    userMove(ev.squareFrom + ev.squareTo + r.piece.charAt(1));
                else
                    render();
            });
            return true;
        }
        userMove(ev.squareFrom + ev.squareTo);
        return true;
    }
    case INPUT_EVENT_TYPE.moveInputCanceled:
        render();
        return true;
    default:
        return true;
    }
}

function goTo(ply) {
    ply = Math.max(0, Math.min(lastPly(), ply));
    if (ply === G.ply)
        return;
    G.ply = ply;
    G.sweep = null;
    if (G.mode === "analyse")
        analyse();
    else
        render();
}

function takeBack() {
    if (G.mode !== "play" || lastPly() === 0)
        return;
    session.cancel();
    // Back to the last position where it was the user's move.
    let target = lastPly() - 1;
    while (target > 0 && turnAt(target) !== G.human)
        target--;
    G.moves.length = target;
    G.fens.length = G.evals.length = G.clocks.length = target + 1;
    G.ply = target;
    G.flagged = null;
    if (G.clock) {
        G.left = { ...G.clocks[target] };
        G.turnStarted = performance.now();
    }
    next();
}

function setMode(mode) {
    if (mode === G.mode)
        return;
    G.mode = mode;
    G.sweep = null;
    G.lines = [];
    session.cancel();
    if (mode === "analyse") {
        session.setOption("UCI_LimitStrength", false);
        session.setOption("MultiPV", AnalysisLines);
    } else {
        strengthOptions();
        G.ply = lastPly();
        G.turnStarted = performance.now();
    }
    next();
}

function setUp() {
    const fen = $("fen").value.trim();
    try {
        new Chess(fen);
    } catch (err) {
        message(`not a position that can be played: ${err.message}`);
        return;
    }
    newGame(fen);
}

function pgn() {
    const c = gameAt(lastPly());
    const d = new Date();
    const engineName = `Pellark${G.level < FullStrength ? " " + G.level : ""}`;
    c.setHeader("Event", G.mode === "analyse" ? "Analysis" : "Game against Pellark");
    c.setHeader("Site", location.host || "browser");
    c.setHeader("Date", `${d.getFullYear()}.${String(d.getMonth() + 1).padStart(2, "0")}.${String(d.getDate()).padStart(2, "0")}`);
    c.setHeader("White", G.human === "w" ? "You" : engineName);
    c.setHeader("Black", G.human === "b" ? "You" : engineName);
    c.setHeader("Result", result());
    if (G.startFen !== DEFAULT_POSITION) {
        c.setHeader("SetUp", "1");
        c.setHeader("FEN", G.startFen);
    }
    let text = c.pgn();
    // chess.js leaves the result off the movetext; a PGN reader wants it.
    if (!/(\*|1-0|0-1|1\/2-1\/2)\s*$/.test(text))
        text += (G.moves.length ? " " : "\n") + result();
    return text + "\n";
}

async function copyPgn() {
    try {
        await navigator.clipboard.writeText(pgn());
        message("PGN copied", "note");
    } catch {
        message("the browser refused the clipboard; use Download PGN");
    }
}

function downloadPgn() {
    const a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob([pgn()], { type: "application/x-chess-pgn" }));
    a.download = "pellark.pgn";
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

function message(text, kind = "fault") {
    const box = $("messages");
    const div = document.createElement("div");
    div.className = kind;
    div.textContent = text;
    box.prepend(div);
    while (box.children.length > 5)
        box.lastChild.remove();
}

// --- drawing ------------------------------------------------------------------

let renderQueued = false;
function scheduleRender() {
    if (!renderQueued) {
        renderQueued = true;
        requestAnimationFrame(() => {
            renderQueued = false;
            render();
        });
    }
}

function render() {
    const fen = G.fens[G.ply];
    board.setPosition(fen, true);
    board.removeMarkers();
    if (G.ply > 0) {
        const m = G.moves[G.ply - 1].uci;
        board.addMarker(MARKER_TYPE.square, m.slice(0, 2));
        board.addMarker(MARKER_TYPE.square, m.slice(2, 4));
    }
    board.removeArrows();
    const best = G.mode === "analyse" && G.lines[0];
    if (best)
        board.addArrow(ARROW_TYPE.default, best.pv[0].slice(0, 2), best.pv[0].slice(2, 4));

    const over = overAt(G.ply);
    $("game-status").textContent = over ?? (G.ply < lastPly() ? `move ${G.ply} of ${lastPly()}`
        : G.mode === "play" ? (turnAt(G.ply) === G.human ? "your move" : "Pellark to move") : "");
    $("take-back").disabled = G.mode !== "play";
    $("analysis-panel").hidden = G.mode !== "analyse";

    const eval_ = G.evals[G.ply];
    $("evalbar-white").style.height = `${((eval_ ? whiteShare(eval_) : 0.5) * 100).toFixed(1)}%`;
    $("evalbar-text").textContent = eval_ ? formatScore(eval_) : "";

    drawLines();
    drawMoves();
    graph.draw(G.evals, lastPly(), G.ply);
    drawClocks();
    $("analyse-game").textContent = G.sweep ? `Analysing move ${G.sweep.ply} of ${lastPly()}\u2026` : "Analyse whole game";
}

// SAN with move numbers from the position at ply: "12. Nf3 e5" or "12... e5 13. Nf3".
function numbered(ply, san) {
    let n = Number(G.fens[ply].split(" ")[5]);
    let white = turnAt(ply) === "w";
    const out = [];
    san.forEach((s, i) => {
        if (white)
            out.push(`${n}. ${s}`);
        else
            out.push(i === 0 ? `${n}... ${s}` : s);
        if (!white)
            n++;
        white = !white;
    });
    return out.join(" ");
}

function drawLines() {
    const ol = $("lines");
    ol.replaceChildren();
    for (const line of G.lines) {
        if (!line)
            continue;
        const li = document.createElement("li");
        li.dataset.pv = line.pv.join(" ");
        li.innerHTML = `<span class="score"></span><span class="depth"></span><span class="pv"></span>`;
        li.querySelector(".score").textContent = formatScore(line.white);
        li.querySelector(".depth").textContent = `d${line.depth}`;
        li.querySelector(".pv").textContent = numbered(G.ply, line.san);
        ol.append(li);
    }
}

function drawMoves() {
    const ol = $("moves");
    ol.replaceChildren();
    G.moves.forEach((m, i) => {
        const ply = i + 1;
        const li = document.createElement("li");
        const span = document.createElement("span");
        const before = G.fens[i].split(" ");
        span.textContent = before[1] === "w" ? `${before[5]}. ${m.san}` : (i === 0 ? `${before[5]}... ${m.san}` : m.san);
        span.dataset.ply = ply;
        if (ply === G.ply)
            span.className = "current";
        li.append(span);
        ol.append(li);
    });
    // The list scrolls to the current move; the page itself stays put.
    const cur = ol.querySelector(".current");
    if (cur) {
        const list = ol.getBoundingClientRect(), at = cur.getBoundingClientRect();
        if (at.top < list.top || at.bottom > list.bottom)
            ol.scrollTop += at.top - list.top - list.height / 2;
    }
}

// --- start --------------------------------------------------------------------

const board = new Chessboard($("board"), {
    position: DEFAULT_POSITION,
    assetsUrl: new URL("./node_modules/cm-chessboard/assets/", import.meta.url).href,
    style: { borderType: BORDER_TYPE.thin, animationDuration: 150 },
    extensions: [{ class: Arrows }, { class: Markers }, { class: PromotionDialog }],
});
board.enableMoveInput(onBoardInput);
const graph = new EvalGraph($("graph"), goTo);

$("moves").addEventListener("click", (ev) => {
    const ply = ev.target.dataset?.ply;
    if (ply !== undefined)
        goTo(Number(ply));
});
$("nav-first").onclick = () => goTo(0);
$("nav-prev").onclick = () => goTo(G.ply - 1);
$("nav-next").onclick = () => goTo(G.ply + 1);
$("nav-last").onclick = () => goTo(lastPly());
$("flip").onclick = () => board.setOrientation(board.getOrientation() === COLOR.white ? COLOR.black : COLOR.white).then(drawClocks);
$("new-game").onclick = () => newGame(DEFAULT_POSITION);
$("take-back").onclick = takeBack;
$("set-fen").onclick = setUp;
$("copy-pgn").onclick = copyPgn;
$("download-pgn").onclick = downloadPgn;
$("restart-engine").onclick = () => session.restart();
$("analyse-game").onclick = () => {
    if (G.mode !== "analyse")
        return;
    G.sweep = G.sweep ? null : { ply: 0 };
    analyse();
};
for (const r of document.querySelectorAll("input[name=mode]"))
    r.onchange = () => setMode(r.value);
$("level").onchange = () => {
    G.level = Number($("level").value);
    if (G.mode === "play")
        strengthOptions();
};
$("movetime").onchange = () => { G.movetime = Number($("movetime").value); };
document.addEventListener("keydown", (ev) => {
    if (ev.target.tagName === "INPUT" || ev.target.tagName === "SELECT")
        return;
    if (ev.key === "ArrowLeft")
        goTo(G.ply - 1);
    else if (ev.key === "ArrowRight")
        goTo(G.ply + 1);
});
setInterval(tickClock, 100);

// What a test reads and the one thing it may say as the engine.
window.pellarkTest = {
    injectLine: (line) => session.handleLine(line),
    userMove,
    pgn,
    state: () => ({
        mode: G.mode,
        fen: G.fens[G.ply],
        ply: G.ply,
        moves: G.moves.map((m) => m.uci),
        human: G.human,
        over: overAt(G.ply),
        canMove: canMove(),
        busy: session.busy,
        ready: session.ready,
        restarts: session.restarts,
        lines: G.lines.filter(Boolean).map((l) => ({ depth: l.depth, score: formatScore(l.white), pv: l.pv })),
        evals: G.evals.map((e) => (e ? formatScore(e) : null)),
        uciokMs: session.firstUciokMs,
        firstMoveMs: G.metrics.firstMoveMs,
        crossOriginIsolated: self.crossOriginIsolated,
    }),
    // Engine traffic from entry number `from` on, as "> sent" and "< received".
    log: (from = 0) => session.log.slice(Math.max(0, from - session.logBase)).map((e) => `${e.dir} ${e.line}`),
    logLength: () => session.logBase + session.log.length,
};

newGame(DEFAULT_POSITION);
session.start();
