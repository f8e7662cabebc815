#!/usr/bin/env node
// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpus of the command-stream fuzzer into tests/fuzz/corpus/seed:
// small conversations with legal and broken positions and move lists, options,
// perft and go with small limits, eval, overlong, binary and odd-ended lines.
// The output is the same on every run (a fixed random seed), so the committed
// files can be regenerated and compared.
//
//   npm ci --prefix tests/selfplay      (chess.js, for the legal move lists)
//   node tests/fuzz/make_seeds.js
"use strict";

const fs = require("fs");
const path = require("path");
const { Chess } = require(path.join(__dirname, "..", "selfplay", "node_modules", "chess.js"));
const { mulberry32 } = require(path.join(__dirname, "..", "selfplay", "random"));

const outDir = path.join(__dirname, "corpus", "seed");

const random = mulberry32(0x5eed1234);
const pick = (list) => list[Math.floor(random() * list.length)];
const int = (lo, hi) => lo + Math.floor(random() * (hi - lo + 1));

const seeds = new Map();
function seed(name, content) {
    if (seeds.has(name)) throw new Error(`seed ${name} twice`);
    seeds.set(name, Buffer.isBuffer(content) ? content : Buffer.from(content, "latin1"));
}
const lines = (...l) => l.join("\n") + "\n";

// A random legal game of up to `plies` half-moves; prefers captures,
// promotions and castling now and then so that those moves appear in the lists.
function randomGame(plies, startFen) {
    const game = startFen ? new Chess(startFen) : new Chess();
    const moves = [];
    for (let i = 0; i < plies && !game.isGameOver(); i++) {
        const legal = game.moves({ verbose: true });
        const notable = legal.filter((m) => m.promotion || /[kqep]/.test(m.flags) || m.captured);
        const m = notable.length && random() < 0.4 ? pick(notable) : pick(legal);
        game.move(m);
        moves.push(m.lan);
    }
    return { game, moves };
}

// A random placement of pieces: kings always, other pieces at random; some of
// these are illegal positions (side not to move in check, pawns on the last
// rank, too many pieces), which the engine must refuse.
function randomFen() {
    const board = Array(64).fill(null);
    const put = (p) => {
        for (;;) {
            const sq = int(0, 63);
            if (!board[sq]) {
                board[sq] = p;
                return;
            }
        }
    };
    put("K");
    put("k");
    const n = int(0, 20);
    for (let i = 0; i < n; i++) put(pick("PNBRQpnbrq".split("")));
    let fen = "";
    for (let r = 7; r >= 0; r--) {
        let empty = 0;
        for (let f = 0; f < 8; f++) {
            const p = board[8 * r + f];
            if (!p) {
                empty++;
                continue;
            }
            if (empty) fen += empty;
            empty = 0;
            fen += p;
        }
        if (empty) fen += empty;
        if (r) fen += "/";
    }
    const castle = pick(["-", "-", "KQkq", "K", "q", "Kk", "KQ"]);
    const ep = pick(["-", "-", "-", "e3", "d6", "a6", "h3"]);
    return `${fen} ${pick(["w", "b"])} ${castle} ${ep} ${int(0, 60)} ${int(1, 80)}`;
}

// One small change to a FEN: a character replaced, removed or doubled, a field
// dropped, spaces changed.
function mutateFen(fen) {
    const chars = "pnbrqkPNBRQK0123456789/ -wbKQkqeh\t";
    const i = int(0, fen.length - 1);
    switch (int(0, 6)) {
        case 0: return fen.slice(0, i) + pick(chars.split("")) + fen.slice(i + 1);
        case 1: return fen.slice(0, i) + fen.slice(i + 1);
        case 2: return fen.slice(0, i) + fen[i] + fen.slice(i);
        case 3: return fen.split(" ").slice(0, int(1, 3)).join(" ");
        case 4: return fen.replace(" ", "  ");
        case 5: return fen.split("/").reverse().join("/");
        default: return fen + " " + pick(["moves", "x", "0", "-"]);
    }
}

// Corrupts one move of a list: a wrong square, a missing or bogus promotion
// letter, an illegal move, the null move.
function mutateMove(m) {
    switch (int(0, 4)) {
        case 0: return m.slice(0, 2) + pick(["a1", "h8", "e4", "i9"]);
        case 1: return m.length === 5 ? m.slice(0, 4) : m + pick(["q", "k", "x", "Q"]);
        case 2: return m.toUpperCase();
        case 3: return "0000";
        default: return m.slice(2, 4) + m.slice(0, 2);
    }
}

const goLines = ["go depth 1", "go depth 2", "go nodes 500", "go nodes 1", "go movetime 5", "go depth 3 nodes 2000",
    "go wtime 100 btime 100 winc 10 binc 10", "go wtime 1 btime 1", "go wtime 0 btime 0 winc 0 binc 0",
    "go btime -5 wtime -5", "go infinite", "go", "go depth", "go movetime 0", "go nodes -3",
    "go wtime 9223372036854775807 btime 9223372036854775807", "go depth 2147483648", "go ponder depth 1",
    "go searchmoves e2e4 depth 1"];
const perftLines = ["perft 0", "perft 1", "perft 2", "perft 3", "perft -1", "perft x", "perft", "perft +2",
    "perft 0000000002", "perft 1234567890"];

// --- conversations
seed("uci-basic", lines("uci", "isready", "ucinewgame", "position startpos", "go depth 2", "isready", "quit"));
seed("uci-options", lines("uci", "setoption name Hash value 1", "setoption name Hash value 64",
    "setoption name Verbose value false", "go depth 3", "setoption name Verbose value true", "go nodes 300",
    "setoption name Hash value 0", "setoption name Hash value 8193", "setoption name Hash value 16MB",
    "setoption name Hash value", "setoption name Hash", "setoption value 4 name Hash", "setoption name Nonsense value 1",
    "setoption name Verbose value maybe", "setoption", "setoption name  value ", "uci", "quit"));
seed("eval-start", lines("eval", "position startpos moves e2e4", "eval", "quit"));
seed("perft-small", lines(...perftLines, "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "perft 2", "position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", "perft 3", "quit"));
seed("go-limits", lines(...goLines.map((g) => `position startpos\n${g}`), "quit"));
seed("search-input", lines("go infinite", "isready", "position startpos moves e2e4", "setoption name Hash value 8",
    "setoption name Verbose value false", "perft 1", "eval", "ucinewgame", "go depth 1", "uci", "stop", "isready",
    "go depth 2", "quit"));
seed("search-quit", lines("position startpos", "go infinite", "quit", "isready"));
seed("search-eof", "position startpos\ngo infinite\n");
seed("ending-empty-line", lines("isready", "", "go depth 5", "quit"));
seed("ending-no-newline", "position startpos moves e2e4\ngo depth 2");
seed("ending-nothing", "");
seed("unknown", lines("foo", "Uci", "ISREADY", "   isready", "isready   ", "\tisready", "position", "position nonsense",
    "position fen", "position startpos moves", "position startpos moves e2e5", "moves e2e4", "fen", "quit"));

// Positions with moves: random legal games, and the same lists corrupted.
for (let i = 0; i < 16; i++) {
    const { game, moves } = randomGame(int(4, 120));
    const tail = [pick(goLines.slice(0, 7)), "eval", pick(perftLines.slice(0, 3)), "isready"];
    seed(`game-${String(i).padStart(2, "0")}`, lines(`position startpos moves ${moves.join(" ")}`, ...tail,
        `position fen ${game.fen()}`, pick(goLines.slice(0, 7)), "quit"));
    const bad = moves.slice();
    const k = int(0, bad.length - 1);
    bad[k] = mutateMove(bad[k]);
    seed(`game-${String(i).padStart(2, "0")}-broken`, lines(`position startpos moves ${bad.join(" ")}`, "eval",
        "go depth 2", "quit"));
}
// Games that end: checkmate and stalemate at the root, threefold repetition.
seed("root-mated", lines("position startpos moves f2f3 e7e5 g2g4 d8h4", "go depth 3", "eval", "perft 1", "quit"));
seed("root-stalemate", lines("position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go depth 3", "perft 2", "eval", "quit"));
seed("repetition", lines("position startpos moves g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", "go depth 4", "quit"));
seed("mate-in-one", lines("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go depth 5", "quit"));
// The longest move list a line can hold: knights shuffling back and forth.
{
    const shuffle = ["g1f3", "g8f6", "f3g1", "f6g8"];
    const list = [];
    let text = "position startpos moves";
    for (let i = 0; text.length + 5 <= 4095; i++) {
        list.push(shuffle[i % 4]);
        text += " " + shuffle[i % 4];
    }
    seed("longest-move-list", `${text}\ngo depth 2\neval\nquit\n`);
}

// FENs: from random games (legal), random placements (often illegal) and
// small mutations of both.
const fens = [];
for (let i = 0; i < 12; i++) fens.push(randomGame(int(10, 80)).game.fen());
fens.push("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2",
    "8/P6k/8/8/8/8/6p1/K7 w - - 0 1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", "3k4/8/8/8/8/8/8/3K4 b - - 99 200");
for (let i = 0; i < 12; i++) seed(`fen-random-${String(i).padStart(2, "0")}`,
    lines(`position fen ${randomFen()}`, "eval", "perft 2", "go depth 2", `position fen ${randomFen()} moves e2e4`,
        "go nodes 800", "quit"));
fens.forEach((fen, i) => {
    const { moves } = randomGame(int(0, 12), fen);
    seed(`fen-${String(i).padStart(2, "0")}`, lines(`position fen ${fen} moves ${moves.join(" ")}`, "eval",
        pick(perftLines.slice(0, 4)), pick(goLines.slice(0, 7)), "quit"));
    const broken = [];
    for (let j = 0; j < 6; j++) broken.push(`position fen ${mutateFen(fen)}`, pick(["eval", "perft 1", "go depth 1"]));
    seed(`fen-${String(i).padStart(2, "0")}-mutated`, lines(...broken, "quit"));
});
seed("fen-castling-ep", lines(
    "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8", "eval",
    "position fen r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1 moves e8g8 e1c1", "perft 2",
    "position fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2 moves e5d6", "eval",
    "position fen 4k3/8/8/3pP3/8/8/8/4K3 w - e6 0 2", "position fen 4k3/8/8/8/8/8/8/4K3 w KQkq -",
    "position fen 4k3/8/8/8/8/8/8/4K3 w qK -", "position fen 4k3/8/8/8/8/8/8/4K3 w - e9",
    "position fen 4k3/8/8/8/8/8/8/4K3 w KQkqKQ -", "position fen 4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1 moves e1c1 e8d8 c1b1",
    "go depth 2", "quit"));
seed("fen-promotions", lines(
    "position fen 8/P6k/8/8/8/8/6p1/K7 w - - 0 1 moves a7a8q g2g1n", "eval", "perft 3",
    "position fen 8/P6k/8/8/8/8/6p1/K7 w - - 0 1 moves a7a8", "position fen 8/P6k/8/8/8/8/6p1/K7 w - - 0 1 moves a7a8k",
    "position fen 1r5k/P7/8/8/8/8/8/K7 w - - 0 1 moves a7b8r", "go depth 3", "quit"));
seed("fen-impossible", lines(
    "position fen 8/8/8/8/8/8/8/8 w - -", "position fen KK6/8/8/8/8/8/8/7k w - -",
    "position fen 4k3/8/8/8/8/8/8/4K2P w - -", "position fen 4k3/4Q3/8/8/8/8/8/4K3 w - -",
    "position fen pppppppp/pppppppp/8/8/8/8/8/K6k w - -", "position fen QQQQQQQQ/QQ6/8/8/8/8/8/K6k w - -",
    "position fen 4k3/8/8/8/8/8/8/4K3 w - - -1 -1", "position fen 4k3/8/8/8/8/8/8/4K3 w - - 999999999999 0",
    "eval", "quit"));

// --- odd bytes: long lines, CR, NUL, binary
seed("long-line", lines("a".repeat(5000), "isready", "quit"));
seed("long-line-cut-command", "x".repeat(4095) + "isready\n" + " ".repeat(4095) + "   \nisready\nquit\n");
seed("long-line-exact", "y".repeat(4095) + "\nisready\n" + "z".repeat(4094) + "\nquit\n");
seed("long-fen", lines("position fen " + "8/".repeat(1500) + " w - -", "position startpos moves " + "e2e4 ".repeat(900),
    "eval", "quit"));
seed("long-setoption", lines("setoption name " + "H".repeat(4000) + " value 1", "setoption name Hash value " + "1".repeat(3000),
    "setoption name Verbose value " + "t".repeat(4060), "uci", "quit"));
seed("crlf", "uci\r\nisready\r\nposition startpos moves e2e4\r\ngo depth 2\r\nquit\r\n");
seed("cr-only", "uci\risready\rquit\r");
seed("cr-mixed", "isready\r\r\nposition startpos\r moves e2e4\neval\r\n\r\n");
seed("nul-bytes", Buffer.concat([Buffer.from("isready\n"), Buffer.from([0]), Buffer.from("isready\nposition startpos\0 moves e2e4\n"),
    Buffer.from("go depth\0 9\nperft 2\0 9\nsetoption name Hash\0 value 9000\nquit\n")]));
{
    const bytes = [];
    for (let i = 0; i < 600; i++) bytes.push(int(0, 255));
    seed("binary", Buffer.concat([Buffer.from("isready\n"), Buffer.from(bytes), Buffer.from("\nisready\nquit\n")]));
    const high = [];
    for (let i = 0; i < 200; i++) high.push(int(128, 255));
    seed("binary-in-commands", Buffer.concat([Buffer.from("position startpos moves e2e4 "), Buffer.from(high),
        Buffer.from("\nposition fen "), Buffer.from(high.slice(0, 40)), Buffer.from(" w - -\ngo depth 1\nsetoption name "),
        Buffer.from(high.slice(0, 10)), Buffer.from(" value 1\nquit\n")]));
}
seed("tabs-spaces", lines("position\tstartpos", "go\tdepth\t1", "position  startpos  moves  e2e4   e7e5", "go  depth  2 ",
    " setoption name Hash value 2", "setoption  name  Hash  value  2", "perft  2", "quit"));

fs.mkdirSync(outDir, { recursive: true });
for (const f of fs.readdirSync(outDir)) fs.unlinkSync(path.join(outDir, f));
for (const [name, content] of seeds) fs.writeFileSync(path.join(outDir, name), content);
console.log(`${seeds.size} seeds in ${path.relative(process.cwd(), outDir) || outDir}`);
