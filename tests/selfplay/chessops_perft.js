#!/usr/bin/env node
// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Perft by chessops, an independent Chess960 move generator, for checking the
// counts of hand-made positions:
//   node tests/selfplay/chessops_perft.js DEPTH FEN
// prints one line "perft(DEPTH) = N".
"use strict";

async function main() {
    const [depthText, ...fenWords] = process.argv.slice(2);
    const { Chess } = await import("chessops/chess");
    const { parseFen } = await import("chessops/fen");
    const { squareRank } = await import("chessops/util");
    const count = (pos, depth) => {
        if (depth === 0) return 1;
        let n = 0;
        for (const [from, dests] of pos.allDests()) {
            for (const to of dests) {
                const promoting = pos.board.get(from).role === "pawn" && (squareRank(to) === 0 || squareRank(to) === 7);
                for (const promotion of promoting ? ["queen", "knight", "rook", "bishop"] : [undefined]) {
                    if (depth === 1) { n++; continue; }
                    const child = pos.clone();
                    child.play(promotion ? { from, to, promotion } : { from, to });
                    n += count(child, depth - 1);
                }
            }
        }
        return n;
    };
    const depth = Number(depthText);
    const pos = Chess.fromSetup(parseFen(fenWords.join(" ")).unwrap()).unwrap();
    console.log(`perft(${depth}) = ${count(pos, depth)}`);
}

main();
