// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The page: a game against the engine or an analysis of one.  Everything the
// page knows lives in the model (model.js); this module draws it, turns the
// user's clicks into model changes and asks the engine what the model needs.
import { Chessground } from "@lichess-org/chessground";
import { chessgroundDests } from "chessops/compat";
import { EngineSession } from "./session.js";
import { depthShown, formatScore, whiteShare, whiteView } from "./uci.js";
import { EvalGraph } from "./graph.js";
import { parseSan } from "chessops/san";
import { OpeningsFile, decodeOpenings, openingAlong } from "./openings.js";
import { Model, FullStrength, INITIAL_FEN, DrawAcceptCp, DrawAcceptFromMove, readFen, moveOf, uciOf, engineOptions, chess960Fen, chess960Number, Chess960Count, castlingByDestination } from "./model.js";

const SweepMs = 250; // per position when the whole game is analysed
const StoreKey = "pellark.game.v1";

const $ = (id) => document.getElementById(id);

// The engine is ./engine.js; a test may name another module of this site.
function engineUrl() {
    const own = new URL("./engine.js", import.meta.url).href;
    const asked = new URLSearchParams(location.search).get("engine");
    if (!asked)
        return own;
    const url = new URL(asked, location.href);
    if (url.origin !== location.origin) {
        queueMicrotask(() => say("engine-url", `engine=${asked} is not on this site; using engine.js`));
        return own;
    }
    return url.href;
}

// --- messages: each has a cause, and goes when its cause does -------------------

const messages = new Map(); // cause -> {text, kind}
function say(cause, text, kind = "fault") {
    messages.set(cause, { text, kind });
    drawMessages();
}
function unsay(...causes) {
    let changed = false;
    for (const c of causes)
        changed = messages.delete(c) || changed;
    if (changed)
        drawMessages();
}
function drawMessages() {
    $("messages").replaceChildren(...[...messages.values()].map(({ text, kind }) => {
        const div = document.createElement("div");
        div.className = kind;
        div.textContent = text;
        return div;
    }));
}

// --- the state --------------------------------------------------------------------

let M = restore() ?? new Model();
const metrics = { firstMoveMs: null };
let sweep = null;      // {index} into the main line while the whole game is analysed
let searchStats = null; // {depth, nps, nodes} of the analysis shown
let editing = null;     // the board editor's state while it is open
let openings = null;    // the table of opening names, once it has come

function restore() {
    try {
        const text = localStorage.getItem(StoreKey);
        return text ? Model.fromJSON(JSON.parse(text)) : null;
    } catch {
        return null;
    }
}
function save() {
    try {
        localStorage.setItem(StoreKey, JSON.stringify(M.toJSON()));
    } catch {
        // private windows refuse storage: the page works without it
    }
}

// --- the engine -------------------------------------------------------------------

function setOptions(purpose) {
    const o = engineOptions(M.settings, purpose);
    // An engine starts in standard chess: Chess960 is switched off only
    // where it was switched on.
    if (!o.UCI_Chess960 && session.options.get("UCI_Chess960") === "true")
        o.UCI_Chess960 = false;
    for (const [name, value] of Object.entries(o))
        session.setOption(name, value);
}

function searchReq(path, go, purpose, budgetMs) {
    const moves = path.slice(1).map((n) => n.uci);
    return {
        startFen: path[0].fen === INITIAL_FEN ? null : path[0].fen,
        moves,
        positionFen: path[path.length - 1].fen,
        node: path[path.length - 1],
        chess960: M.settings.chess960,
        go, purpose, budgetMs,
    };
}

// Whatever the page should do next in the mode it is in.
function next() {
    render();
    save();
    if (editing)
        return session.cancel();
    if (M.settings.mode === "analyse")
        return analyse();
    if (!M.atGameEnd() || M.outcome() || M.turn() === M.human)
        return session.cancel();
    let go, budget;
    const c = M.clock;
    if (c) {
        const now = performance.now();
        const w = M.timeLeft("w", now), b = M.timeLeft("b", now);
        go = `go wtime ${Math.max(1, Math.round(w))} btime ${Math.max(1, Math.round(b))} winc ${c.inc} binc ${c.inc}`;
        budget = (M.turn() === "w" ? w : b) + c.inc;
    } else {
        go = `go movetime ${M.settings.movetime}`;
        budget = M.settings.movetime;
    }
    setOptions("play");
    session.search(searchReq(M.path, go, "play", budget));
}

function analyse() {
    searchStats = null;
    const line = M.mainLine();
    while (sweep && (sweep.index >= line.length || M.outcome(line.slice(0, sweep.index + 1)))) {
        if (++sweep.index >= line.length)
            sweep = null;
    }
    if (sweep) {
        setOptions("sweep");
        session.search(searchReq(line.slice(0, sweep.index + 1), `go movetime ${SweepMs}`, "sweep", SweepMs));
        return render();
    }
    if (M.outcome() || !M.settings.analysing) {
        session.cancel();
        return render();
    }
    setOptions("analyse");
    const depth = M.settings.depth;
    session.search(searchReq(M.path, depth ? `go depth ${depth}` : "go infinite", "analyse"));
    render();
}

const hooks = {
    onReady() {
        loadOpenings();
    },
    onStatus(text) {
        $("engine-status").textContent = `engine: ${text}`;
    },
    onFault(text) {
        say("engine", text);
    },
    onInfo(s, info) {
        if (!info.pv.length || !info.score)
            return;
        const white = whiteView(info.score, s.positionFen.split(" ")[1]);
        if (info.multipv === 1 && !info.score.bound)
            s.node.eval = white;
        if (s.purpose === "analyse" && M.settings.mode === "analyse" && s.node === M.current && info.multipv <= M.settings.lines) {
            // The lines arrive one at a time, so a move that just changed
            // rank would be shown twice: its older line goes.
            M.lines = M.lines.map((l) => (l && l.pv[0] === info.pv[0] ? undefined : l));
            M.lines[info.multipv - 1] = { depth: info.depth, white, pv: info.pv, san: info.san };
            searchStats = { depth: info.depth, nps: info.nps, nodes: info.nodes };
        }
        scheduleRender();
    },
    onBestmove(s, uci) {
        unsay("engine");
        if (s.purpose === "sweep") {
            if (sweep)
                sweep.index++;
            if (M.settings.mode === "analyse")
                analyse();
            save();
            return;
        }
        if (s.purpose === "analyse") {
            render();
            return;
        }
        if (s.purpose !== "play" || M.settings.mode !== "play" || M.mainLine().at(-1) !== s.node || M.outcome(M.mainLine()))
            return;
        metrics.firstMoveMs ??= s.answeredAt - s.sentAt;
        const mover = M.turn(s.node);
        M.goTo(M.mainLine()); // the engine's move brings a browsing user back to the game
        const child = M.play(uci);
        if (!child)
            return;
        child.eval ??= s.node.eval; // the score of the move it chose
        M.charge(mover, performance.now());
        next();
    },
};

const session = new EngineSession({
    engineUrl: engineUrl(),
    moduleUrl: new URL("pellark.wasm", import.meta.url).href,
    hooks,
});

// --- the user ---------------------------------------------------------------------

// A move from the board, the move field or a test; false if not the user's.
function userMove(uci) {
    if (!M.userMayMove())
        return false;
    const mover = M.turn();
    const atEnd = M.atGameEnd();
    if (!M.play(uci))
        return false;
    if (M.settings.mode === "play" || atEnd)
        M.charge(mover, performance.now());
    sweep = null;
    unsay("setup", "pgn", "move-input");
    next();
    return true;
}

// New game: the classical start, or the Chess960 start position chosen by
// number or drawn at random.
function startNewGame() {
    if (M.settings.variant !== "chess960") {
        M.settings.chess960 = false;
        newGame(INITIAL_FEN);
        return;
    }
    const text = M.settings.c960.trim();
    const n = text === "" ? Math.floor(Math.random() * Chess960Count) : Number(text);
    if (!Number.isInteger(n) || n < 0 || n >= Chess960Count) {
        say("variant", `Not started: a Chess960 start position is numbered 0 to ${Chess960Count - 1} (518 is the classical one); leave it empty for one at random.`);
        return;
    }
    unsay("variant");
    M.settings.chess960 = true;
    newGame(chess960Fen(n));
}

function newGame(fen) {
    sweep = null;
    session.cancel();
    session.command("ucinewgame");
    M.newGame(fen);
    const side = M.settings.mode === "play" ? M.human : M.settings.orientation;
    M.settings.orientation = side;
    unsay("setup", "pgn", "draw");
    next();
}

// The opening names come after the engine is ready: they are not needed
// for the first move, and the engine's module should not wait behind them.
let openingsAsked = false;
async function loadOpenings() {
    if (openingsAsked)
        return;
    openingsAsked = true;
    try {
        const res = await fetch(new URL(OpeningsFile, import.meta.url));
        if (!res.ok)
            throw new Error(`${OpeningsFile}: ${res.status}`);
        openings = decodeOpenings(await res.text());
        unsay("openings");
    } catch (err) {
        say("openings", `No opening names: ${err.message} (npm ci --prefix web writes ${OpeningsFile}).`, "note");
    }
    render();
}

let openingShown = { node: null, table: null, hit: null };
function drawOpening() {
    if (M.settings.chess960) {
        const n = chess960Number(M.startFen);
        $("opening").textContent = n === null ? "Chess960" : `Chess960 start position ${n}`;
        $("opening").title = "the variant of the game shown";
        return;
    }
    const o = openingShown;
    if (o.node !== M.current || o.table !== openings)
        openingShown = { node: M.current, table: openings, hit: openings && openingAlong(openings, M.path.map((n) => n.fen)) };
    const hit = editing ? null : openingShown.hit;
    $("opening").textContent = hit ? `${hit.eco} ${hit.name}` : "";
    $("opening").title = hit ? "the opening of the position shown" : "";
}

function setUp(text) {
    const chess960 = M.settings.variant === "chess960";
    const read = readFen(text, { chess960 });
    if (read.error) {
        const as960 = !chess960 && !readFen(text, { chess960: true }).error;
        say("setup", `Not set up: ${read.error}${as960 ? " (for Chess960 choose that variant first)" : ""}.`);
        return false;
    }
    M.settings.chess960 = chess960;
    newGame(read.fen);
    return true;
}

function loadPgn(text) {
    try {
        const trouble = M.loadPgn(text);
        M.settings.variant = M.settings.chess960 ? "chess960" : "standard";
        sweep = null;
        session.cancel();
        session.command("ucinewgame");
        unsay("pgn", "setup");
        if (trouble)
            say("pgn", `Read up to a move that cannot be played: ${trouble}.`);
        next();
    } catch (err) {
        say("pgn", `PGN not read: ${err.message}.`);
    }
}

function setMode(mode) {
    if (mode === M.settings.mode)
        return;
    M.settings.mode = mode;
    sweep = null;
    M.lines = [];
    if (mode === "play") {
        M.goTo(M.mainLine());
        if (M.clock && M.clock.since !== null)
            M.clock.since = performance.now();
    }
    next();
}

function goTo(path) {
    if (!path)
        return;
    M.goTo(path);
    sweep = null;
    next();
}

function step(delta) {
    if (M.step(delta)) {
        sweep = null;
        next();
    }
}

// --- drawing ----------------------------------------------------------------------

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

const colourName = (s) => (s === "w" ? "white" : "black");

function drawBoard() {
    if (editing)
        return;
    const node = M.current;
    const pos = M.position();
    const mayMove = M.userMayMove();
    const lastMove = node.uci ? [node.uci.slice(0, 2), node.uci.slice(2, 4)] : undefined;
    cg.set({
        fen: node.fen.split(" ")[0],
        orientation: colourName(M.settings.orientation),
        turnColor: pos.turn,
        check: pos.isCheck() ? pos.turn : false,
        lastMove,
        movable: {
            free: false,
            color: mayMove ? pos.turn : undefined,
            dests: mayMove ? boardDests(pos) : new Map(),
            showDests: true,
        },
    });
    const best = M.settings.mode === "analyse" && M.lines[0];
    cg.setAutoShapes(best ? [{ orig: best.pv[0].slice(0, 2), dest: best.pv[0].slice(2, 4), brush: "paleBlue" }] : []);
}

// Where the user may put each piece: chessground's targets from chessops,
// and in Chess960 also the square the castling king ends on.
function boardDests(pos) {
    const dests = chessgroundDests(pos, { chess960: M.settings.chess960 });
    if (M.settings.chess960) {
        for (const key of castlingByDestination(pos).keys()) {
            const [from, to] = [key.slice(0, 2), key.slice(2, 4)];
            dests.set(from, [...(dests.get(from) ?? []), to]);
        }
    }
    return dests;
}

function evalShown() {
    const node = M.current;
    if (node.eval)
        return node.eval;
    const over = M.outcome();
    if (over)
        return over.result === "1-0" ? { mate: 0, whiteMates: true } : over.result === "0-1" ? { mate: 0, whiteMates: false } : { cp: 0 };
    return null;
}

function drawEvalBar() {
    const e = editing ? null : evalShown();
    const share = e ? whiteShare(e) : 0.5;
    const bar = $("evalbar");
    bar.classList.toggle("flipped", M.settings.orientation === "b");
    $("evalbar-white").style.height = `${(share * 100).toFixed(1)}%`;
    const text = e ? (e.mate === 0 ? (M.outcome()?.reason.includes("checkmate") ? "mate" : formatScore(e)) : formatScore(e)) : "\u2013";
    $("evalbar-text").textContent = text;
    bar.setAttribute("aria-label", `evaluation ${text}`);
    bar.classList.toggle("white-ahead", share >= 0.5);
}

function render() {
    drawBoard();
    const over = M.outcome();
    const play = M.settings.mode === "play";
    const gameOver = M.gameOutcome();
    $("game-status").textContent = over ? over.reason
        : !M.onMainLine() ? "in a variation"
        : !M.atGameEnd() ? `move ${M.ply} of ${M.mainLine().length - 1}`
        : play ? (M.turn() === M.human ? "your move" : "Pellark to move")
        : `${M.turn() === "w" ? "White" : "Black"} to move`;
    const banner = $("result");
    banner.hidden = !gameOver;
    banner.textContent = gameOver ? `${gameOver.result.replace("1/2-1/2", "\u00bd-\u00bd")} \u00b7 ${gameOver.reason}` : "";

    $("take-back").disabled = !play || !!gameOver || M.mainLine().length < 2;
    $("resign").disabled = !play || !!gameOver;
    $("offer-draw").disabled = !play || !!gameOver;
    $("play-settings").hidden = !play;
    $("analysis-panel").hidden = play;
    $("movetime-label").hidden = M.settings.level < FullStrength || !!M.settings.clock;
    $("level-pace").hidden = M.settings.level >= FullStrength || !!M.settings.clock;
    $("go-stop").textContent = M.settings.analysing ? "Stop" : "Go";
    $("go-stop").setAttribute("aria-pressed", String(M.settings.analysing));
    for (const r of document.querySelectorAll("input[name=mode]"))
        r.checked = r.value === M.settings.mode;
    $("level").value = String(M.settings.level);
    $("colour").value = M.settings.colour;
    $("clock").value = M.settings.clock;
    $("movetime").value = String(M.settings.movetime);
    $("lines-count").value = String(M.settings.lines);
    $("depth").value = String(M.settings.depth);
    $("variant").value = M.settings.variant;
    $("c960-label").hidden = M.settings.variant !== "chess960";
    if (document.activeElement !== $("c960-number"))
        $("c960-number").value = M.settings.c960;

    drawEvalBar();
    drawLines();
    drawOpening();
    drawMoves();
    drawVariationTools();
    graph.draw(M.mainLine().map((n) => n.eval ?? undefined), M.mainLine().length - 1, M.onMainLine() ? M.ply : -1);
    drawClocks();
    $("fen-shown").value = M.current.fen;
    $("analyse-game").textContent = sweep ? `Analysing move ${sweep.index} of ${M.mainLine().length - 1}\u2026` : "Analyse whole game";
}

// SAN with move numbers from the position of node: "12. Nf3 e5" or "12... e5 13. Nf3".
function numbered(fen, san) {
    let n = Number(fen.split(" ")[5]);
    let white = fen.split(" ")[1] === "w";
    const out = [];
    san.forEach((s, i) => {
        out.push(white ? `${n}. ${s}` : i === 0 ? `${n}... ${s}` : s);
        if (!white)
            n++;
        white = !white;
    });
    return out.join(" ");
}

function drawLines() {
    const ol = $("lines");
    const over = M.outcome();
    const info = $("search-info");
    if (editing) {
        ol.replaceChildren();
        info.textContent = "The board editor is open: no analysis.";
        return;
    }
    if (over) {
        ol.replaceChildren();
        info.textContent = over.reason.includes("checkmate") ? "Checkmate: no moves to analyse." : over.reason.includes("stalemate") ? "Stalemate: no moves to analyse." : `${over.reason}.`;
        return;
    }
    const turn = M.turn();
    const best = M.lines[0];
    info.textContent = searchStats
        ? `depth ${best ? depthShown(searchStats.depth, best.white, turn) : searchStats.depth}${searchStats.nps ? ` \u00b7 ${Math.round(searchStats.nps / 1000)} kN/s` : ""}${M.settings.analysing ? "" : " \u00b7 stopped"}`
        : M.settings.analysing ? "analysing\u2026" : "stopped";
    ol.replaceChildren(...M.lines.filter(Boolean).map((line) => {
        const li = document.createElement("li");
        li.dataset.pv = line.pv.join(" ");
        li.innerHTML = `<span class="score"></span> <span class="depth"></span> <span class="pv"></span>`;
        li.querySelector(".score").textContent = formatScore(line.white);
        li.querySelector(".depth").textContent = `d${depthShown(line.depth, line.white, turn)}`;
        li.querySelector(".pv").textContent = numbered(M.current.fen, line.san);
        return li;
    }));
}

// The move list: the main line, with each variation in brackets after the
// move it replaces.  Every move is a button that shows its position.
function drawMoves() {
    const box = $("moves");
    const current = M.current;
    const shown = new Set(M.path);
    const moveButton = (parent, node, forceNumber) => {
        const b = document.createElement("button");
        b.type = "button";
        b.className = "move" + (node === current ? " current" : "") + (shown.has(node) ? " on-path" : "");
        const [, turn, , , , full] = parent.fen.split(" ");
        b.textContent = turn === "w" ? `${full}. ${node.san}` : forceNumber ? `${full}... ${node.san}` : node.san;
        b.dataset.id = node.id;
        if (node === current)
            b.setAttribute("aria-current", "true");
        return b;
    };
    const line = (parent, first, out, forceNumber) => {
        let node = first, before = parent, force = forceNumber;
        for (;;) {
            out.append(moveButton(before, node, force));
            force = false;
            for (const v of before.children.slice(1).filter(() => before.children[0] === node)) {
                const span = document.createElement("span");
                span.className = "variation";
                line(before, v, span, true);
                out.append(span);
                force = true;
            }
            if (!node.children.length)
                break;
            before = node;
            node = node.children[0];
        }
    };
    box.replaceChildren();
    if (M.root.children.length)
        line(M.root, M.root.children[0], box, true);
    const cur = box.querySelector(".current");
    if (cur) {
        const list = box.getBoundingClientRect(), at = cur.getBoundingClientRect();
        if (at.top < list.top || at.bottom > list.bottom)
            box.scrollTop += at.top - list.top - list.height / 2;
    }
}

function drawVariationTools() {
    const inVariation = M.ply > 0 && !M.onMainLine();
    const node = M.current;
    const parent = M.path[M.path.length - 2];
    $("promote").disabled = !inVariation || !parent || parent.children.indexOf(node) === 0 && M.onMainLine();
    $("delete-move").disabled = M.ply === 0 || M.settings.mode === "play";
    $("variation-tools").hidden = M.settings.mode === "play";
}

function fmtClock(ms) {
    const s = Math.max(0, Math.ceil(ms / 1000));
    return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}

function drawClocks() {
    const bottomSide = M.settings.orientation;
    const now = performance.now();
    for (const [elt, s] of [[$("clock-bottom"), bottomSide], [$("clock-top"), bottomSide === "w" ? "b" : "w"]]) {
        if (!M.clock) {
            elt.textContent = "";
            elt.className = "clock";
            continue;
        }
        const running = M.clockRunning() && M.turn(M.mainLine().at(-1)) === s;
        elt.textContent = `${s === "w" ? "White" : "Black"} ${fmtClock(M.timeLeft(s, now))}`;
        elt.className = "clock" + (running ? " running" : "") + (M.clock.flagged === s ? " flagged" : "");
    }
}

function tickClock() {
    if (M.settings.mode === "play" && M.checkFlag(performance.now())) {
        session.cancel();
        next();
        return;
    }
    if (M.clock)
        drawClocks();
}

// --- promotion --------------------------------------------------------------------

function askPromotion(from, to, turn) {
    const box = $("promotion");
    box.replaceChildren(...["q", "r", "b", "n"].map((p) => {
        const b = document.createElement("button");
        b.type = "button";
        b.dataset.piece = p;
        b.className = "cg-wrap";
        const names = { q: "queen", r: "rook", b: "bishop", n: "knight" };
        b.setAttribute("aria-label", `promote to ${names[p]}`);
        b.innerHTML = `<piece class="${names[p]} ${turn}"></piece>`;
        b.onclick = () => {
            box.hidden = true;
            userMove(from + to + p);
        };
        return b;
    }), Object.assign(document.createElement("button"), { type: "button", textContent: "cancel", onclick: () => { box.hidden = true; render(); } }));
    box.hidden = false;
    box.querySelector("button").focus();
}

function onBoardMove(orig, dest) {
    const pos = M.position();
    const castling = M.settings.chess960 && castlingByDestination(pos).get(orig + dest);
    if (castling) {
        if (!userMove(castling))
            render();
        return;
    }
    const piece = pos.board.get(moveOf(pos, orig + dest)?.from ?? -1);
    if (piece?.role === "pawn" && (dest[1] === "8" || dest[1] === "1")) {
        askPromotion(orig, dest, piece.color);
        return;
    }
    if (!userMove(orig + dest))
        render();
}

// --- the board editor -------------------------------------------------------------

const Spare = ["king", "queen", "rook", "bishop", "knight", "pawn"];

function openEditor() {
    sweep = null;
    session.cancel();
    const pos = M.position();
    editing = { piece: null };
    cg.set({
        fen: M.current.fen.split(" ")[0],
        lastMove: undefined,
        check: false,
        movable: { free: true, color: "both", dests: new Map() },
        draggable: { deleteOnDropOff: true },
        events: { select: editorSelect },
    });
    cg.setAutoShapes([]);
    $("editor-turn").value = pos.turn === "white" ? "w" : "b";
    const rights = M.current.fen.split(" ")[2];
    for (const c of "KQkq")
        $(`castle-${c}`).checked = rights.includes(c);
    const palette = $("palette");
    palette.replaceChildren(...["white", "black"].flatMap((color) => Spare.map((role) => {
        const b = document.createElement("button");
        b.type = "button";
        b.className = "spare cg-wrap";
        b.dataset.piece = `${color} ${role}`;
        b.setAttribute("aria-label", `place a ${color} ${role}`);
        b.setAttribute("aria-pressed", "false");
        b.innerHTML = `<piece class="${role} ${color}"></piece>`;
        b.onclick = () => {
            editing.piece = editing.piece === b.dataset.piece ? null : b.dataset.piece;
            for (const x of palette.children)
                x.setAttribute("aria-pressed", String(x.dataset.piece === editing.piece));
        };
        return b;
    })), Object.assign(document.createElement("button"), {
        type: "button", className: "spare eraser", textContent: "\u2715", ariaLabel: "remove pieces",
        onclick: (ev) => {
            editing.piece = editing.piece === "erase" ? null : "erase";
            for (const x of palette.children)
                x.setAttribute("aria-pressed", String(x === ev.currentTarget && editing.piece === "erase"));
        },
    }));
    palette.lastChild.dataset.piece = "erase";
    $("editor").hidden = false;
    $("editor-open").disabled = true;
    document.body.classList.add("editing");
    editorFen();
    render();
}

function editorSelect(key) {
    if (!editing?.piece)
        return;
    if (editing.piece === "erase") {
        cg.setPieces(new Map([[key, undefined]]));
    } else {
        const [color, role] = editing.piece.split(" ");
        cg.setPieces(new Map([[key, { color, role }]]));
    }
    cg.selectSquare(null);
    editorFen();
}

// The editor's position as a FEN, with what is wrong with it if anything.
function editorFen() {
    const board = cg.getFen();
    const rights = [..."KQkq"].filter((c) => $(`castle-${c}`).checked).join("") || "-";
    const fen = `${board} ${$("editor-turn").value} ${rights} - 0 1`;
    const read = readFen(fen, { chess960: M.settings.chess960 });
    $("editor-fen").value = read.fen ?? fen;
    $("editor-problem").textContent = read.error ? `Not playable: ${read.error}.` : "A legal position.";
    $("editor-done").disabled = !!read.error;
    return read;
}

function closeEditor(apply) {
    const read = apply ? editorFen() : null;
    if (apply && read.error)
        return;
    editing = null;
    $("editor").hidden = true;
    $("editor-open").disabled = false;
    document.body.classList.remove("editing");
    cg.set({ movable: { free: false }, draggable: { deleteOnDropOff: false }, events: { select: undefined } });
    if (apply)
        newGame(read.fen);
    else
        next();
}

// --- start ------------------------------------------------------------------------

const cg = Chessground($("board"), {
    fen: M.current.fen.split(" ")[0],
    orientation: colourName(M.settings.orientation),
    coordinates: true,
    animation: { enabled: true, duration: 150 },
    highlight: { lastMove: true, check: true },
    premovable: { enabled: false },
    movable: { free: false, showDests: true, events: { after: onBoardMove } },
    drawable: { enabled: true },
});
const graph = new EvalGraph($("graph"), (ply) => {
    const line = M.mainLine();
    goTo(line.slice(0, Math.max(0, Math.min(line.length - 1, ply)) + 1));
});

$("moves").addEventListener("click", (ev) => {
    const id = ev.target.closest("button.move")?.dataset.id;
    if (id !== undefined)
        goTo(M.pathTo(M.nodeById(Number(id))));
});
$("nav-first").onclick = () => step(-Infinity);
$("nav-prev").onclick = () => step(-1);
$("nav-next").onclick = () => step(1);
$("nav-last").onclick = () => step(Infinity);
$("flip").onclick = () => {
    M.settings.orientation = M.settings.orientation === "w" ? "b" : "w";
    render();
    save();
};
$("new-game").onclick = startNewGame;
$("take-back").onclick = () => {
    session.cancel();
    if (M.takeBack())
        next();
};
$("resign").onclick = () => {
    if (M.resign()) {
        session.cancel();
        next();
    }
};
$("offer-draw").onclick = () => {
    const yes = M.offerDraw();
    if (yes === null)
        return;
    if (yes) {
        session.cancel();
        unsay("draw");
        next();
    } else {
        say("draw", `Pellark declines the draw: it takes one from move ${DrawAcceptFromMove} on when its score is within ${(DrawAcceptCp / 100).toFixed(2)} of level.`, "note");
    }
};
$("set-fen").onclick = () => setUp($("fen").value);
$("fen").addEventListener("keydown", (ev) => {
    if (ev.key === "Enter")
        setUp($("fen").value);
});
$("copy-fen").onclick = async () => {
    try {
        await navigator.clipboard.writeText(M.current.fen);
        say("copy", "FEN copied", "note");
    } catch {
        $("fen-shown").select();
        say("copy", "the browser refused the clipboard: the FEN is selected, copy it with Ctrl+C", "note");
    }
    setTimeout(() => unsay("copy"), 3000);
};
$("copy-pgn").onclick = async () => {
    try {
        await navigator.clipboard.writeText(pgnText());
        say("copy", "PGN copied", "note");
    } catch {
        say("copy", "the browser refused the clipboard; use Download PGN", "note");
    }
    setTimeout(() => unsay("copy"), 3000);
};
$("download-pgn").onclick = () => {
    const a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob([pgnText()], { type: "application/x-chess-pgn" }));
    a.download = "pellark.pgn";
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
};
$("load-pgn").onclick = () => loadPgn($("pgn-in").value);
$("pgn-file").onchange = async (ev) => {
    const file = ev.target.files[0];
    if (file)
        loadPgn(await file.text());
    ev.target.value = "";
};
$("restart-engine").onclick = () => {
    unsay("engine");
    session.restart();
};
$("analyse-game").onclick = () => {
    sweep = sweep ? null : { index: 0 };
    analyse();
};
$("go-stop").onclick = () => {
    M.settings.analysing = !M.settings.analysing;
    if (M.settings.analysing)
        analyse();
    else {
        session.cancel();
        render();
    }
    save();
};
$("promote").onclick = () => {
    // The variation the shown move belongs to rises one place at the point
    // where it leaves the main line.
    const path = M.path;
    let i = path.length - 1;
    while (i > 0 && path[i - 1].children[0] === path[i])
        i--;
    if (i > 0 && M.promote(path[i]))
        next();
};
$("delete-move").onclick = () => {
    if (M.remove(M.current))
        next();
};
for (const r of document.querySelectorAll("input[name=mode]"))
    r.onchange = () => setMode(r.value);
const setting = (id, key, conv = Number) => {
    $(id).onchange = () => {
        M.settings[key] = conv($(id).value);
        next();
    };
};
setting("level", "level");
setting("colour", "colour", String);
setting("clock", "clock", String);
setting("movetime", "movetime");
setting("lines-count", "lines");
setting("depth", "depth");
setting("variant", "variant", String);
$("c960-number").oninput = () => {
    M.settings.c960 = $("c960-number").value;
    save();
};
$("editor-open").onclick = openEditor;
$("editor-done").onclick = () => closeEditor(true);
$("editor-cancel").onclick = () => closeEditor(false);
$("editor-clear").onclick = () => {
    cg.set({ fen: "8/8/8/8/8/8/8/8" });
    for (const c of "KQkq")
        $(`castle-${c}`).checked = false;
    editorFen();
};
$("editor-start").onclick = () => {
    cg.set({ fen: INITIAL_FEN.split(" ")[0] });
    for (const c of "KQkq")
        $(`castle-${c}`).checked = true;
    $("editor-turn").value = "w";
    editorFen();
};
for (const id of ["editor-turn", "castle-K", "castle-Q", "castle-k", "castle-q"])
    $(id).onchange = editorFen;
$("move-input").addEventListener("keydown", (ev) => {
    if (ev.key !== "Enter")
        return;
    const text = ev.target.value.trim();
    const pos = M.position();
    const uci = typedMove(pos, text);
    if (!uci || !userMove(uci)) {
        say("move-input", `"${text}" is not a move you can play here.`);
        return;
    }
    ev.target.value = "";
});

// A move typed as SAN ("Nf3", "exd5", "O-O") or UCI ("g1f3").
function typedMove(pos, text) {
    const m = moveOf(pos, text.toLowerCase()) ?? parseSan(pos, text.replace(/0/g, "O").replace(/[!?]+$/, ""));
    return m && pos.isLegal(m) ? uciOf(pos, m, M.settings.chess960) : null;
}

// Arrows, Home and End step through the line shown wherever the focus is,
// except where they type or choose.
document.addEventListener("keydown", (ev) => {
    const t = ev.target;
    const typing = t.tagName === "TEXTAREA" || t.tagName === "SELECT" || (t.tagName === "INPUT" && !["radio", "checkbox", "button", "file"].includes(t.type));
    if (typing || ev.altKey || ev.ctrlKey || ev.metaKey || editing)
        return;
    const delta = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -1, ArrowDown: 1, Home: -Infinity, End: Infinity }[ev.key];
    if (delta === undefined)
        return;
    ev.preventDefault();
    step(delta);
}, true);
setInterval(tickClock, 100);

function pgnText() {
    return M.pgn({ site: location.host || "browser" });
}

// What a test reads and the one thing it may say as the engine.
window.pellarkTest = {
    injectLine: (line) => session.handleLine(line),
    userMove,
    pgn: pgnText,
    state: () => ({
        mode: M.settings.mode,
        fen: M.current.fen,
        ply: M.ply,
        moves: M.mainLine().slice(1).map((n) => n.uci),
        path: M.path.slice(1).map((n) => n.uci),
        human: M.human,
        over: M.outcome()?.reason ?? null,
        canMove: M.userMayMove(),
        busy: session.busy,
        ready: session.ready,
        restarts: session.restarts,
        lines: M.lines.filter(Boolean).map((l) => ({ depth: l.depth, score: formatScore(l.white), pv: l.pv })),
        evals: M.mainLine().map((n) => (n.eval ? formatScore(n.eval) : null)),
        uciokMs: session.firstUciokMs,
        readyMs: session.firstReadyMs,
        firstMoveMs: metrics.firstMoveMs,
        crossOriginIsolated: self.crossOriginIsolated,
        openings: openings?.size ?? 0,
    }),
    // Engine traffic from entry number `from` on, as "> sent" and "< received".
    log: (from = 0) => session.log.slice(Math.max(0, from - session.logBase)).map((e) => `${e.dir} ${e.line}`),
    logLength: () => session.logBase + session.log.length,
};

next();
session.start();
