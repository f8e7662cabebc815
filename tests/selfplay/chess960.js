// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Chess960 games for the referee: the start positions by their standard
// number, and a game record with the part of chess.js's interface the referee
// uses, its rules from chessops (chess.js knows only the classic castling).
// Castling is written as the king taking its own rook, as UCI_Chess960 asks.
"use strict";

let lib = null;

// chessops ships as ES modules: loaded once, before the first game.
async function loadChessops() {
    if (!lib) {
        const [chess, fen, util, san] = await Promise.all(
            ["chessops/chess", "chessops/fen", "chessops/util", "chessops/san"].map((m) => import(m)));
        lib = { ...chess, ...fen, ...util, ...san };
    }
    return lib;
}

// The back rank of start position n (0-959) in the standard numbering: the
// light-squared bishop, the dark-squared one, the queen, the knights by the
// table below, then rook, king, rook on the three squares left.
const KNIGHTS = [[0, 1], [0, 2], [0, 3], [0, 4], [1, 2], [1, 3], [1, 4], [2, 3], [2, 4], [3, 4]];
function backRank(n) {
    if (!Number.isInteger(n) || n < 0 || n > 959) throw new RangeError(`no Chess960 position ${n}`);
    const rank = new Array(8).fill(null);
    rank[2 * (n % 4) + 1] = "B";
    n = Math.floor(n / 4);
    rank[2 * (n % 4)] = "B";
    n = Math.floor(n / 4);
    const free = () => rank.map((p, i) => (p ? -1 : i)).filter((i) => i >= 0);
    rank[free()[n % 6]] = "Q";
    n = Math.floor(n / 6);
    const [a, b] = KNIGHTS[n];
    const left = free();
    rank[left[a]] = "N";
    rank[left[b]] = "N";
    const [r1, k, r2] = free();
    rank[r1] = "R";
    rank[k] = "K";
    rank[r2] = "R";
    return rank.join("");
}

// The FEN of start position n, its castling field in X-FEN ("KQkq", the form
// most GUIs send) or, with `shredder`, as the rooks' files ("HAha").
function startFen(n, shredder = false) {
    const white = backRank(n);
    const files = [...white].map((p, i) => (p === "R" ? "abcdefgh"[i] : null)).filter(Boolean);
    const castling = shredder ? `${files[1].toUpperCase()}${files[0].toUpperCase()}${files[1]}${files[0]}` : "KQkq";
    return `${white.toLowerCase()}/pppppppp/8/8/8/8/PPPPPPPP/${white} w ${castling} - 0 1`;
}

// A game from a Chess960 start position.  Moves are objects with `lan`, the
// UCI text, as chess.js's verbose moves have.
class Game960 {
    constructor(fen) {
        if (!lib) throw new Error("Game960: loadChessops() first");
        this.startFen = fen;
        this.pos = lib.Chess.fromSetup(lib.parseFen(fen).unwrap()).unwrap();
        this.sans = [];
        this.headers = [];
        this.seen = new Map();
        this.count();
    }

    // Positions count as the same when placement, side, castling and en
    // passant agree (the FEN without its clocks).
    count() {
        const key = lib.makeFen(this.pos.toSetup()).split(" ").slice(0, 4).join(" ");
        const n = (this.seen.get(key) || 0) + 1;
        this.seen.set(key, n);
        this.repeated = n >= 3;
    }

    turn() { return this.pos.turn === "white" ? "w" : "b"; }

    moves() {
        const list = [];
        for (const [from, dests] of this.pos.allDests()) {
            for (const to of dests) {
                const promoting = this.pos.board.get(from).role === "pawn" && (lib.squareRank(to) === 0 || lib.squareRank(to) === 7);
                for (const promotion of promoting ? ["queen", "knight", "rook", "bishop"] : [undefined]) {
                    const m = promotion ? { from, to, promotion } : { from, to };
                    list.push({ lan: lib.makeUci(m), move: m });
                }
            }
        }
        return list;
    }

    // A move from moves(), or a UCI text; throws on an illegal one.
    move(m) {
        const move = typeof m === "string" ? lib.parseUci(m) : m.move || lib.parseUci(m.lan);
        if (!move || !this.pos.isLegal(move)) throw new Error(`illegal move ${typeof m === "string" ? m : m.lan}`);
        this.sans.push(lib.makeSan(this.pos, move));
        this.pos.play(move);
        this.count();
    }

    fen() { return lib.makeFen(this.pos.toSetup()); }
    isCheckmate() { return this.pos.isCheckmate(); }
    isStalemate() { return this.pos.isStalemate(); }
    isInsufficientMaterial() { return this.pos.isInsufficientMaterial(); }
    isThreefoldRepetition() { return this.repeated; }
    isDrawByFiftyMoves() { return this.pos.halfmoves >= 100; }
    isGameOver() {
        return this.pos.isEnd() || this.repeated || this.isDrawByFiftyMoves();
    }

    setHeader(name, value) { this.headers.push([name, value]); }

    pgn() {
        const tags = [["Variant", "Chess960"], ["SetUp", "1"], ["FEN", this.startFen], ...this.headers];
        const result = (this.headers.find(([n]) => n === "Result") || [null, "*"])[1];
        const moves = this.sans.map((san, i) => (i % 2 === 0 ? `${i / 2 + 1}. ${san}` : san));
        return tags.map(([n, v]) => `[${n} "${v}"]`).join("\n") + "\n\n" + [...moves, result].join(" ");
    }
}

module.exports = { loadChessops, backRank, startFen, Game960 };
