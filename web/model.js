// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The page's state in one place: the game as a tree of moves, the position
// shown, the clock and the settings.  No DOM and no engine here: the view
// draws from this, the session feeds it, and node:test drives it under Node.
// The rules are chessops' (standard chess and Chess960 alike).
import { Chess, normalizeMove, castlingSide, isStandardMaterialSide } from "chessops/chess";
import { parseFen, makeFen, INITIAL_FEN } from "chessops/fen";
import { makeSan, parseSan } from "chessops/san";
import { parseUci, makeUci, makeSquare, opposite, squareFile, squareRank } from "chessops/util";
import { parsePgn, makePgn, startingPosition, parseComment, makeComment, Node as PgnNode, ChildNode } from "chessops/pgn";
import { kingAttacks } from "chessops/attacks";
import { SquareSet } from "chessops/squareSet";
import { MateValue } from "./uci.js";

export { INITIAL_FEN };
export const FullStrength = 2100;
export const Levels = [1350, 1600, 1900, FullStrength];

// A draw offer is taken when the engine's own latest score is this close to
// level and the game has gone on this long.
export const DrawAcceptCp = 30;
export const DrawAcceptFromMove = 20;

const side = (color) => (color === "white" ? "w" : "b");
const colour = (s) => (s === "w" ? "white" : "black");
const Name = { w: "White", b: "Black" };

// --- positions ------------------------------------------------------------------

const SetupFaults = {
    ERR_EMPTY: "the board is empty",
    ERR_KINGS: "each side needs exactly one king",
    ERR_OPPOSITE_CHECK: "the side not to move is in check (its king could be captured)",
    ERR_PAWNS_ON_BACKRANK: "a pawn stands on the first or last rank",
    ERR_VARIANT: "not a variant this page plays",
    ERR_FEN: "not a FEN: it needs the pieces, the side to move, castling and en passant",
    ERR_BOARD: "the pieces field is wrong (eight ranks of eight squares, pieces KQRBNP/kqrbnp)",
    ERR_TURN: "the side to move must be w or b",
    ERR_CASTLING: "the castling field is wrong",
    ERR_EP_SQUARE: "the en-passant field is not a square",
    ERR_HALFMOVES: "the halfmove counter is not a number",
    ERR_FULLMOVES: "the move number is not a number",
};

// The position a FEN describes if chess allows it: {pos, fen} with the
// counters filled in, or {error} saying what is wrong.  What chessops lets
// pass quietly (rights it drops, counts no game can reach) is refused too, so
// that the engine is never asked about an impossible board.
export function readFen(text, { chess960 = false } = {}) {
    const fields = text.trim().split(/\s+/);
    if (fields.length < 4 || fields.length > 6)
        return { error: SetupFaults.ERR_FEN };
    const setup = parseFen(fields.join(" "));
    if (setup.isErr)
        return { error: SetupFaults[setup.error.message] ?? setup.error.message };
    return positionOf(setup.value, chess960);
}

export function positionOf(setup, chess960 = false) {
    const wk = setup.board.kingOf("white"), bk = setup.board.kingOf("black");
    if (wk !== undefined && bk !== undefined && setup.board.king.size() === 2 && kingAttacks(wk).has(bk))
        return { error: "the kings stand next to each other" };
    const made = Chess.fromSetup(setup);
    if (made.isErr)
        return { error: SetupFaults[made.error.message] ?? made.error.message };
    const pos = made.value;
    for (const s of ["w", "b"]) {
        const c = colour(s);
        if (pos.board.pieces(c, "pawn").size() > 8)
            return { error: `${Name[s]} has more than eight pawns` };
        if (pos.board[c].size() > 16)
            return { error: `${Name[s]} has more than sixteen pieces` };
        if (!isStandardMaterialSide(pos.board, c))
            return { error: `${Name[s]} has more promoted pieces than missing pawns` };
    }
    if (!pos.castles.castlingRights.equals(setup.castlingRights))
        return { error: "a castling right without its king and rook on their squares" };
    if (!chess960 && !standardCastling(pos))
        return { error: "castling from squares other than the king on e1/e8 and rooks in the corners" };
    if (setup.epSquare !== undefined && pos.epSquare === undefined)
        return { error: "the en-passant square cannot be: no pawn just moved two squares past it" };
    if (pos.isCheck() && pos.kingAttackers(pos.board.kingOf(pos.turn), opposite(pos.turn), pos.board.occupied).size() > 2)
        return { error: "the king is in check from more than two pieces" };
    return { pos, fen: makeFen(pos.toSetup()) };
}

function standardCastling(pos) {
    for (const c of ["white", "black"]) {
        for (const wing of ["a", "h"]) {
            const rook = pos.castles.rook[c][wing];
            if (rook === undefined)
                continue;
            const rank = c === "white" ? 0 : 7;
            if (rook !== rank * 8 + (wing === "a" ? 0 : 7) || pos.board.kingOf(c) !== rank * 8 + 4)
                return false;
        }
    }
    return true;
}

// --- Chess960 -------------------------------------------------------------------

// The placements of the two knights among the five squares the bishops and
// the queen leave, in the order of the standard numbering.
const KnightPairs = [[0, 1], [0, 2], [0, 3], [0, 4], [1, 2], [1, 3], [1, 4], [2, 3], [2, 4], [3, 4]];
export const Chess960Count = 960;
export const Chess960Classical = 518;

// White's first rank of Chess960 start position n (0-959), in the standard
// numbering: n mod 4 puts the light-squared bishop on b, d, f or h, the next
// base-4 digit the dark-squared one on a, c, e or g, the base-6 digit after
// that the queen on that empty square, what is left (0-9) the knights, and
// rook, king, rook fill the three squares that remain, in that order.
export function chess960Rank(n) {
    if (!Number.isInteger(n) || n < 0 || n >= Chess960Count)
        throw new Error(`a Chess960 position is numbered 0 to ${Chess960Count - 1}, not ${n}`);
    const rank = Array(8).fill(null);
    rank[2 * (n % 4) + 1] = "B";
    n = Math.floor(n / 4);
    rank[2 * (n % 4)] = "B";
    n = Math.floor(n / 4);
    const empty = () => rank.flatMap((p, i) => (p ? [] : [i]));
    rank[empty()[n % 6]] = "Q";
    n = Math.floor(n / 6);
    const free = empty();
    for (const k of KnightPairs[n])
        rank[free[k]] = "N";
    const [r1, k, r2] = empty();
    [rank[r1], rank[k], rank[r2]] = ["R", "K", "R"];
    return rank.join("");
}

// The FEN of start position n, castling rights as the files of the rooks
// when a king and rook pair would be ambiguous, else KQkq.
export function chess960Fen(n) {
    const white = chess960Rank(n);
    const setup = parseFen(`${white.toLowerCase()}/pppppppp/8/8/8/8/PPPPPPPP/${white} w - - 0 1`).unwrap();
    setup.castlingRights = setup.board.rook.intersect(SquareSet.fromRank(0).union(SquareSet.fromRank(7)));
    return makeFen(setup);
}

// The number of the Chess960 start position a FEN shows, or null.
export function chess960Number(fen) {
    const fields = fen.split(" ");
    const white = fields[0].split("/")[7];
    if (fields[0] !== `${white.toLowerCase()}/pppppppp/8/8/8/8/PPPPPPPP/${white}` || fields[1] !== "w")
        return null;
    for (let n = 0; n < Chess960Count; n++)
        if (chess960Rank(n) === white)
            return chess960Fen(n) === fields.slice(0, 4).join(" ") + " 0 1" ? n : null;
    return null;
}

export const fenOf = (pos) => makeFen(pos.toSetup());
export const turnOf = (pos) => side(pos.turn);

// The legal move a UCI move names (castling as king two squares or king takes
// rook), or null.
export function moveOf(pos, uci) {
    const m = typeof uci === "string" ? parseUci(uci) : uci;
    if (!m)
        return null;
    const move = normalizeMove(pos, m);
    return pos.isLegal(move) ? move : null;
}

// The UCI a standard-chess engine expects: castling as the king's two steps;
// in Chess960 the king takes its own rook.
export function uciOf(pos, move, chess960 = false) {
    if (!chess960 && castlingSide(pos, move)) {
        const rank = squareRank(move.from);
        return makeSquare(move.from) + makeSquare(rank * 8 + (squareFile(move.to) < squareFile(move.from) ? 2 : 6));
    }
    return makeUci(move);
}

// Castling by the king's destination square where that is not also a plain
// king move: Map "king square + destination" -> the castling in UCI (king
// takes rook).  chessops names castling by the rook's square; in Chess960 a
// player also drops the king where it ends, g1 or c1 (g8, c8).
export function castlingByDestination(pos) {
    const out = new Map();
    const king = pos.board.kingOf(pos.turn);
    if (king === undefined)
        return out;
    const dests = pos.dests(king);
    const own = pos.board[pos.turn];
    for (const wing of ["a", "h"]) {
        const rook = pos.castles.rook[pos.turn][wing];
        if (rook === undefined || !dests.has(rook))
            continue;
        const target = squareRank(king) * 8 + (wing === "a" ? 2 : 6);
        if (target !== king && !(dests.has(target) && !own.has(target)))
            out.set(makeSquare(king) + makeSquare(target), makeSquare(king) + makeSquare(rook));
    }
    return out;
}

// The moves of a line as SAN from pos, cut at the first that is not legal:
// {uci, san} as far as the rules allow.
export function legalLine(pos, ucis, chess960 = false) {
    const p = pos.clone(), uci = [], san = [];
    for (const u of ucis) {
        const m = moveOf(p, u);
        if (!m)
            break;
        uci.push(uciOf(p, m, chess960));
        san.push(makeSan(p, m));
        p.play(m);
    }
    return { uci, san };
}

// --- scores ---------------------------------------------------------------------

// A score as the side `s` sees it, in centipawns; mates far beyond any.
export function cpFor(white, s) {
    const cp = white.mate !== undefined ? (white.whiteMates ? 1 : -1) * (MateValue - white.mate) : white.cp;
    return s === "w" ? cp : -cp;
}

// --- the tree -------------------------------------------------------------------

let nextId = 1;

// A node is a position with the move that led to it: {id, uci, san, fen,
// children, eval, clock, comment, nags}.  The root has no move.  children[0]
// is the main line, the others its variations.
function makeNode(fields) {
    return { id: nextId++, uci: null, san: null, children: [], eval: null, clock: null, comment: "", nags: [], ...fields };
}

// --- the model ------------------------------------------------------------------

export function defaultSettings() {
    // chess960: the game shown is Chess960; variant and c960 (a number, or
    // "" for one at random): what New game starts.
    return { mode: "play", level: 1350, colour: "w", clock: "", movetime: 1000, lines: 3, orientation: "w", depth: 0, analysing: true, chess960: false, variant: "standard", c960: "" };
}

export class Model {
    constructor(settings = defaultSettings()) {
        this.settings = { ...defaultSettings(), ...settings };
        this.newGame(INITIAL_FEN);
    }

    // --- the game as it stands

    newGame(fen = INITIAL_FEN, { human, headers } = {}) {
        const read = readFen(fen, { chess960: this.settings.chess960 });
        if (read.error)
            throw new Error(read.error);
        this.root = makeNode({ fen: read.fen });
        this.path = [this.root];
        const c = this.settings.colour;
        this.human = human ?? (c === "random" ? (Math.random() < 0.5 ? "w" : "b") : c);
        this.ended = null; // {result, reason} by resignation, agreement or flag
        this.headers = headers ?? new Map();
        this.clock = this.makeClock();
        this.drawOfferedAt = null;
        this.lines = [];
        return this;
    }

    get current() {
        return this.path[this.path.length - 1];
    }

    get ply() {
        return this.path.length - 1;
    }

    get startFen() {
        return this.root.fen;
    }

    position(node = this.current) {
        return readFen(node.fen, { chess960: this.settings.chess960 }).pos;
    }

    // The main line from the root: the game itself.
    mainLine() {
        const out = [this.root];
        while (out[out.length - 1].children.length)
            out.push(out[out.length - 1].children[0]);
        return out;
    }

    // The line shown: the path to the node shown and on along first children.
    shownLine() {
        const out = [...this.path];
        while (out[out.length - 1].children.length)
            out.push(out[out.length - 1].children[0]);
        return out;
    }

    onMainLine(path = this.path) {
        return path.every((n, i) => i === 0 || path[i - 1].children[0] === n);
    }

    atGameEnd() {
        return this.onMainLine() && this.current.children.length === 0;
    }

    // Why the game is over at the node shown (or at the path given): the
    // rules, else resignation, agreement or the flag at the game's end.
    outcome(path = this.path) {
        const node = path[path.length - 1];
        const pos = this.position(node);
        if (pos.isCheckmate())
            return { result: pos.turn === "white" ? "0-1" : "1-0", reason: `${pos.turn === "white" ? "Black" : "White"} won by checkmate` };
        if (pos.isStalemate())
            return { result: "1/2-1/2", reason: "draw by stalemate" };
        if (pos.isInsufficientMaterial())
            return { result: "1/2-1/2", reason: "draw: neither side can mate" };
        if (repetitions(path) >= 3)
            return { result: "1/2-1/2", reason: "draw by threefold repetition" };
        if (pos.halfmoves >= 100)
            return { result: "1/2-1/2", reason: "draw by the fifty-move rule" };
        if (this.ended && node.children.length === 0 && this.onMainLine(path))
            return this.ended;
        return null;
    }

    gameOutcome() {
        return this.outcome(this.mainLine());
    }

    result() {
        return this.gameOutcome()?.result ?? "*";
    }

    turn(node = this.current) {
        return node.fen.split(" ")[1];
    }

    // Whether the user may move on the board now.
    userMayMove() {
        if (this.outcome())
            return false;
        if (this.settings.mode === "analyse")
            return true;
        return this.atGameEnd() && this.turn() === this.human;
    }

    // Plays uci at the node shown.  A move the tree has already is followed;
    // a new one becomes the main line at the game's end, and a variation
    // anywhere else: nothing is ever dropped.  Returns the node, or null.
    play(uci) {
        const node = this.current;
        const pos = this.position(node);
        const move = moveOf(pos, uci);
        if (!move || this.outcome())
            return null;
        const u = uciOf(pos, move, this.settings.chess960);
        let child = node.children.find((c) => c.uci === u);
        if (!child) {
            const san = makeSan(pos, move);
            pos.play(move);
            child = makeNode({ uci: u, san, fen: fenOf(pos) });
            node.children.push(child);
        }
        this.path.push(child);
        this.lines = [];
        return child;
    }

    goTo(path) {
        this.path = path;
        this.lines = [];
    }

    // Steps along the line shown: -Infinity is the start, Infinity its end.
    step(delta) {
        const line = this.shownLine();
        const target = Math.max(0, Math.min(line.length - 1, this.ply + delta));
        if (target === this.ply)
            return false;
        this.goTo(line.slice(0, target + 1));
        return true;
    }

    pathTo(node) {
        const found = [];
        const walk = (n, acc) => {
            acc.push(n);
            if (n === node) {
                found.push(...acc);
                return true;
            }
            for (const c of n.children)
                if (walk(c, acc))
                    return true;
            acc.pop();
            return false;
        };
        walk(this.root, []);
        return found.length ? found : null;
    }

    nodeById(id) {
        let hit = null;
        const walk = (n) => {
            if (n.id === id)
                hit = n;
            n.children.forEach(walk);
        };
        walk(this.root);
        return hit;
    }

    // A variation moved up one place among its siblings (first place: the
    // main line there).
    promote(node) {
        const path = this.pathTo(node);
        if (!path || path.length < 2)
            return false;
        const sibs = path[path.length - 2].children;
        const i = sibs.indexOf(node);
        if (i <= 0)
            return false;
        [sibs[i - 1], sibs[i]] = [sibs[i], sibs[i - 1]];
        return true;
    }

    // A move and everything after it, removed on the user's word; the view
    // moves back to its parent if it was inside.
    remove(node) {
        const path = this.pathTo(node);
        if (!path || path.length < 2)
            return false;
        const parent = path[path.length - 2];
        parent.children = parent.children.filter((c) => c !== node);
        const at = this.path.indexOf(node);
        if (at > 0)
            this.goTo(this.path.slice(0, at));
        return true;
    }

    // --- play

    // Back to the user's last move before the end of the game, in Play; never
    // into a finished game.  The moves taken back leave the game (that is
    // what the user asked for) and the clocks go back with them.
    takeBack() {
        if (this.settings.mode !== "play" || this.gameOutcome())
            return false;
        const line = this.mainLine();
        let target = line.length - 2;
        while (target > 0 && this.turn(line[target]) !== this.human)
            target--;
        if (target < 0 || (target === 0 && this.turn(line[0]) !== this.human))
            return false;
        line[target].children.shift();
        this.goTo(line.slice(0, target + 1));
        this.clock = this.makeClock(line[target].clock);
        return true;
    }

    resign() {
        if (this.settings.mode !== "play" || this.gameOutcome())
            return false;
        const winner = this.human === "w" ? "b" : "w";
        this.ended = { result: winner === "w" ? "1-0" : "0-1", reason: `${Name[winner]} won: ${Name[this.human]} resigned` };
        return true;
    }

    // The engine's answer to a draw offer: yes when its own latest score is
    // near level and the game is old enough.
    offerDraw() {
        if (this.settings.mode !== "play" || this.gameOutcome())
            return null;
        const line = this.mainLine();
        const last = line[line.length - 1];
        const moveNo = Number(last.fen.split(" ")[5]);
        const engine = this.human === "w" ? "b" : "w";
        const scored = [...line].reverse().find((n) => n.eval);
        const accept = moveNo >= DrawAcceptFromMove && !!scored && Math.abs(cpFor(scored.eval, engine)) <= DrawAcceptCp;
        if (accept)
            this.ended = { result: "1/2-1/2", reason: "draw by agreement" };
        return accept;
    }

    // --- the clock: {base, inc, left: {w, b}, since} with `since` the time the
    // side to move started thinking, null while the clock stands.  It starts
    // with White's first move.

    makeClock(left) {
        const tc = this.settings.clock;
        if (!tc)
            return null;
        const [min, inc] = tc.split("+").map(Number);
        const base = min * 60000;
        return { base, inc: inc * 1000, left: left ? { ...left } : { w: base, b: base }, since: null, flagged: null };
    }

    clockRunning() {
        return !!this.clock && this.clock.since !== null && !this.gameOutcome();
    }

    // What the side to move has left at time now.
    timeLeft(s, now) {
        const c = this.clock;
        const tip = this.mainLine().at(-1);
        const running = this.clockRunning() && this.turn(tip) === s;
        return c.left[s] - (running ? now - c.since : 0);
    }

    // The mover's time is charged when the move is made at the game's end;
    // the first move of the game starts the clock without costing anything.
    charge(mover, now) {
        const c = this.clock;
        if (!c)
            return;
        if (c.since !== null)
            c.left[mover] = Math.max(0, c.left[mover] - (now - c.since)) + c.inc;
        c.since = now;
        this.current.clock = { ...c.left };
    }

    // The flag: the side on move ran out at now.  A side that cannot mate
    // by any series of moves does not win on time: that is a draw.
    checkFlag(now) {
        if (!this.clockRunning())
            return false;
        const tip = this.mainLine().at(-1);
        const s = this.turn(tip);
        if (this.timeLeft(s, now) > 0)
            return false;
        const c = this.clock;
        c.left[s] = 0;
        c.since = null;
        c.flagged = s;
        const winner = s === "w" ? "b" : "w";
        const pos = this.position(tip);
        this.ended = pos.hasInsufficientMaterial(colour(winner))
            ? { result: "1/2-1/2", reason: `draw: ${Name[s]}'s flag fell, but ${Name[winner]} cannot mate` }
            : { result: winner === "w" ? "1-0" : "0-1", reason: `${Name[winner]} won on time` };
        return true;
    }

    // --- PGN

    pgn({ site = "browser", date = new Date(), engineName = "Pellark" } = {}) {
        const h = new Map();
        const d = `${date.getFullYear()}.${String(date.getMonth() + 1).padStart(2, "0")}.${String(date.getDate()).padStart(2, "0")}`;
        const play = this.settings.mode === "play";
        const engine = `${engineName}${this.settings.level < FullStrength ? " " + this.settings.level : ""}`;
        h.set("Event", this.headers.get("Event") ?? (play ? "Game against Pellark" : "Analysis"));
        h.set("Site", this.headers.get("Site") ?? site);
        h.set("Date", this.headers.get("Date") ?? d);
        h.set("Round", this.headers.get("Round") ?? "-");
        h.set("White", this.headers.get("White") ?? (play ? (this.human === "w" ? "You" : engine) : "?"));
        h.set("Black", this.headers.get("Black") ?? (play ? (this.human === "b" ? "You" : engine) : "?"));
        h.set("Result", this.result());
        if (this.settings.chess960)
            h.set("Variant", "Chess960");
        if (this.startFen !== INITIAL_FEN || this.settings.chess960) {
            h.set("SetUp", "1");
            h.set("FEN", this.startFen);
        }
        if (this.clock)
            h.set("TimeControl", `${this.clock.base / 1000}+${this.clock.inc / 1000}`);
        else if (this.headers.has("TimeControl"))
            h.set("TimeControl", this.headers.get("TimeControl"));
        const out = this.gameOutcome();
        if (out)
            h.set("Termination", /time|flag/.test(out.reason) ? "time forfeit" : "normal");
        for (const [k, v] of this.headers)
            if (!h.has(k))
                h.set(k, v);
        const moves = new PgnNode();
        const copy = (from, to) => {
            for (const c of from.children) {
                const comment = makeComment({
                    text: c.comment || undefined,
                    evaluation: c.eval ? (c.eval.mate !== undefined ? { mate: c.eval.whiteMates ? c.eval.mate : -c.eval.mate } : { pawns: c.eval.cp / 100 }) : undefined,
                    clock: c.clock ? c.clock[c.fen.split(" ")[1] === "w" ? "b" : "w"] / 1000 : c.clockSeconds,
                });
                const child = new ChildNode({ san: c.san, comments: comment ? [comment] : undefined, nags: c.nags.length ? c.nags : undefined });
                to.children.push(child);
                copy(c, child);
            }
        };
        copy(this.root, moves);
        return makePgn({ headers: h, moves, comments: this.root.comment ? [this.root.comment] : [] });
    }

    // Reads the first game of a PGN text into the model; throws with what is
    // wrong.  Moves that cannot be played end their line, with the reason.
    loadPgn(text) {
        const games = parsePgn(text);
        if (!games.length)
            throw new Error("no game in this PGN");
        const game = games[0];
        const variant = game.headers.get("Variant");
        const chess960 = !!variant && /960|fischer/i.test(variant);
        if (variant && !chess960 && !/^(standard|chess|from position)$/i.test(variant))
            throw new Error(`the variant "${variant}" is not one this page plays`);
        const start = startingPosition(game.headers);
        if (start.isErr)
            throw new Error(`the PGN's start position: ${SetupFaults[start.error.message] ?? start.error.message}`);
        this.settings.chess960 = chess960;
        const read = positionOf(start.value.toSetup(), chess960);
        if (read.error)
            throw new Error(`the PGN's start position: ${read.error}`);
        const headers = new Map([...game.headers].filter(([k]) => !["Result", "SetUp", "FEN", "Variant"].includes(k)));
        this.newGame(read.fen, { human: this.human, headers });
        let bad = null;
        const copy = (from, to, pos) => {
            for (const c of from.children) {
                const move = parseSan(pos, c.data.san);
                if (!move) {
                    bad ??= `"${c.data.san}" cannot be played after ${fenOf(pos)}`;
                    continue;
                }
                const after = pos.clone();
                after.play(move);
                const node = makeNode({ uci: uciOf(pos, move, chess960), san: makeSan(pos, move), fen: fenOf(after), nags: c.data.nags ?? [] });
                const texts = [];
                for (const raw of c.data.comments ?? []) {
                    const parsed = parseComment(raw);
                    if (parsed.text)
                        texts.push(parsed.text);
                    if (parsed.evaluation)
                        node.eval = parsed.evaluation.mate !== undefined
                            ? { mate: Math.abs(parsed.evaluation.mate), whiteMates: parsed.evaluation.mate > 0 }
                            : { cp: Math.round(parsed.evaluation.pawns * 100) };
                    if (parsed.clock !== undefined)
                        node.clockSeconds = parsed.clock;
                }
                node.comment = texts.join(" ");
                to.children.push(node);
                copy(c, node, after);
            }
        };
        copy(game.moves, this.root, start.value);
        this.root.comment = (game.comments ?? []).map((t) => parseComment(t).text).filter(Boolean).join(" ");
        const end = this.mainLine();
        this.goTo(end);
        const res = game.headers.get("Result");
        if (res && res !== "*" && !this.outcome(end)) {
            const term = game.headers.get("Termination") ?? "";
            this.ended = { result: res, reason: res === "1/2-1/2" ? "draw (from the PGN)" : `${res === "1-0" ? "White" : "Black"} won (${term || "from the PGN"})` };
        }
        return bad;
    }

    // --- keeping it across a reload

    toJSON() {
        const strip = (n) => ({ uci: n.uci, san: n.san, fen: n.fen, eval: n.eval, clock: n.clock, clockSeconds: n.clockSeconds, comment: n.comment, nags: n.nags, children: n.children.map(strip) });
        const indices = this.path.slice(1).map((n, i) => this.path[i].children.indexOf(n));
        return { v: 1, settings: this.settings, human: this.human, ended: this.ended, headers: [...this.headers], clock: this.clock && { ...this.clock, since: null }, root: strip(this.root), path: indices };
    }

    static fromJSON(data) {
        if (data?.v !== 1)
            throw new Error("not a saved game");
        const m = new Model(data.settings);
        const build = (n) => makeNode({ ...n, children: n.children.map(build) });
        m.root = build(data.root);
        readFen(m.root.fen, { chess960: m.settings.chess960 }).pos ?? (() => { throw new Error("a saved start position that is not legal"); })();
        m.path = [m.root];
        for (const i of data.path) {
            const next = m.current.children[i];
            if (!next)
                break;
            m.path.push(next);
        }
        m.human = data.human;
        m.ended = data.ended;
        m.headers = new Map(data.headers);
        m.clock = data.clock && { ...data.clock, since: null }; // it stands until the next move
        return m;
    }
}

// How often the position at the end of path has stood at the same point of
// the game (pieces, side to move, castling, en passant) along it.
function repetitions(path) {
    const key = (n) => n.fen.split(" ").slice(0, 4).join(" ");
    const k = key(path[path.length - 1]);
    let n = 0;
    for (const node of path)
        if (key(node) === k)
            n++;
    return n;
}

// The engine's UCI options for a search of the given purpose.
// Every search sets them all, so that no earlier search's options linger.
export function engineOptions(settings, purpose) {
    const o = purpose === "play"
        ? { MultiPV: 1, UCI_LimitStrength: settings.level < FullStrength, UCI_Elo: Math.min(settings.level, FullStrength) }
        : { MultiPV: purpose === "analyse" ? settings.lines : 1, UCI_LimitStrength: false };
    if (settings.chess960)
        o.UCI_Chess960 = true;
    return o;
}

