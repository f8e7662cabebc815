// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The opening suite of the A/B matches: short, well-known, roughly balanced
// lines in coordinate notation.  Each one is played twice, once with either
// build as white (a game pair), so that an unbalanced line costs both sides
// alike.
"use strict";

const OPENINGS = [
    { name: "Ruy Lopez, closed", moves: "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7" },
    { name: "Ruy Lopez, Berlin", moves: "e2e4 e7e5 g1f3 b8c6 f1b5 g8f6 e1g1 f6e4" },
    { name: "Ruy Lopez, exchange", moves: "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5c6 d7c6 e1g1 f7f6" },
    { name: "Giuoco Piano", moves: "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 c2c3 g8f6 d2d3" },
    { name: "Two Knights, quiet", moves: "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3 f8e7" },
    { name: "Scotch", moves: "e2e4 e7e5 g1f3 b8c6 d2d4 e5d4 f3d4 g8f6" },
    { name: "Petroff", moves: "e2e4 e7e5 g1f3 g8f6 f3e5 d7d6 e5f3 f6e4 d2d4" },
    { name: "Four Knights", moves: "e2e4 e7e5 g1f3 b8c6 b1c3 g8f6 f1b5 f8b4" },
    { name: "Vienna", moves: "e2e4 e7e5 b1c3 g8f6 g2g3 d7d5 e4d5 f6d5" },
    { name: "Philidor", moves: "e2e4 e7e5 g1f3 d7d6 d2d4 g8f6 b1c3 b8d7" },
    { name: "Sicilian, Najdorf", moves: "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6" },
    { name: "Sicilian, Dragon", moves: "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 g7g6" },
    { name: "Sicilian, Scheveningen", moves: "e2e4 c7c5 g1f3 e7e6 d2d4 c5d4 f3d4 g8f6 b1c3 d7d6" },
    { name: "Sicilian, Taimanov", moves: "e2e4 c7c5 g1f3 e7e6 d2d4 c5d4 f3d4 b8c6 b1c3 d8c7" },
    { name: "Sicilian, Kan", moves: "e2e4 c7c5 g1f3 e7e6 d2d4 c5d4 f3d4 a7a6 f1d3 g8f6" },
    { name: "Sicilian, Sveshnikov", moves: "e2e4 c7c5 g1f3 b8c6 d2d4 c5d4 f3d4 g8f6 b1c3 e7e5 d4b5 d7d6" },
    { name: "Sicilian, Alapin", moves: "e2e4 c7c5 c2c3 g8f6 e4e5 f6d5 d2d4 c5d4" },
    { name: "Sicilian, Rossolimo", moves: "e2e4 c7c5 g1f3 b8c6 f1b5 g7g6 e1g1 f8g7" },
    { name: "Sicilian, closed", moves: "e2e4 c7c5 b1c3 b8c6 g2g3 g7g6 f1g2 f8g7 d2d3 d7d6" },
    { name: "French, Winawer", moves: "e2e4 e7e6 d2d4 d7d5 b1c3 f8b4 e4e5 c7c5" },
    { name: "French, classical", moves: "e2e4 e7e6 d2d4 d7d5 b1c3 g8f6 c1g5 f8e7" },
    { name: "French, Tarrasch", moves: "e2e4 e7e6 d2d4 d7d5 b1d2 c7c5 e4d5 e6d5" },
    { name: "French, advance", moves: "e2e4 e7e6 d2d4 d7d5 e4e5 c7c5 c2c3 b8c6 g1f3 d8b6" },
    { name: "Caro-Kann, classical", moves: "e2e4 c7c6 d2d4 d7d5 b1c3 d5e4 c3e4 c8f5 e4g3 f5g6" },
    { name: "Caro-Kann, advance", moves: "e2e4 c7c6 d2d4 d7d5 e4e5 c8f5 g1f3 e7e6" },
    { name: "Caro-Kann, exchange", moves: "e2e4 c7c6 d2d4 d7d5 e4d5 c6d5 f1d3 b8c6 c2c3 g8f6" },
    { name: "Scandinavian", moves: "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 d2d4 g8f6 g1f3 c8f5" },
    { name: "Pirc", moves: "e2e4 d7d6 d2d4 g8f6 b1c3 g7g6 g1f3 f8g7 f1e2 e8g8" },
    { name: "Modern", moves: "e2e4 g7g6 d2d4 f8g7 b1c3 d7d6 c1e3 a7a6" },
    { name: "Alekhine", moves: "e2e4 g8f6 e4e5 f6d5 d2d4 d7d6 g1f3 c8g4" },
    { name: "Queen's Gambit Declined", moves: "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7 e2e3 e8g8" },
    { name: "Queen's Gambit Declined, exchange", moves: "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c4d5 e6d5 c1g5 c7c6" },
    { name: "Queen's Gambit Accepted", moves: "d2d4 d7d5 c2c4 d5c4 g1f3 g8f6 e2e3 e7e6 f1c4 c7c5" },
    { name: "Slav", moves: "d2d4 d7d5 c2c4 c7c6 g1f3 g8f6 b1c3 d5c4 a2a4 c8f5" },
    { name: "Semi-Slav", moves: "d2d4 d7d5 c2c4 c7c6 g1f3 g8f6 b1c3 e7e6 e2e3 b8d7" },
    { name: "Tarrasch Defence", moves: "d2d4 d7d5 c2c4 e7e6 b1c3 c7c5 c4d5 e6d5 g1f3 b8c6" },
    { name: "Nimzo-Indian, Rubinstein", moves: "d2d4 g8f6 c2c4 e7e6 b1c3 f8b4 e2e3 e8g8" },
    { name: "Nimzo-Indian, classical", moves: "d2d4 g8f6 c2c4 e7e6 b1c3 f8b4 d1c2 d7d5" },
    { name: "Queen's Indian", moves: "d2d4 g8f6 c2c4 e7e6 g1f3 b7b6 g2g3 c8b7 f1g2 f8e7" },
    { name: "Bogo-Indian", moves: "d2d4 g8f6 c2c4 e7e6 g1f3 f8b4 c1d2 d8e7" },
    { name: "Catalan", moves: "d2d4 g8f6 c2c4 e7e6 g2g3 d7d5 f1g2 f8e7 g1f3 e8g8" },
    { name: "King's Indian, classical", moves: "d2d4 g8f6 c2c4 g7g6 b1c3 f8g7 e2e4 d7d6 g1f3 e8g8 f1e2 e7e5" },
    { name: "King's Indian, fianchetto", moves: "d2d4 g8f6 c2c4 g7g6 g1f3 f8g7 g2g3 e8g8 f1g2 d7d6" },
    { name: "Gruenfeld, exchange", moves: "d2d4 g8f6 c2c4 g7g6 b1c3 d7d5 c4d5 f6d5 e2e4 d5c3 b2c3 f8g7" },
    { name: "Modern Benoni", moves: "d2d4 g8f6 c2c4 c7c5 d4d5 e7e6 b1c3 e6d5 c4d5 d7d6" },
    { name: "Dutch, Leningrad", moves: "d2d4 f7f5 g2g3 g8f6 f1g2 g7g6 g1f3 f8g7 e1g1 e8g8" },
    { name: "Dutch, Stonewall", moves: "d2d4 f7f5 g2g3 g8f6 f1g2 e7e6 g1f3 d7d5 e1g1 f8d6" },
    { name: "London System", moves: "d2d4 d7d5 c1f4 g8f6 e2e3 c7c5 c2c3 b8c6 g1f3 e7e6" },
    { name: "Torre Attack", moves: "d2d4 g8f6 g1f3 e7e6 c1g5 c7c5 e2e3 f8e7" },
    { name: "Trompowsky", moves: "d2d4 g8f6 c1g5 e7e6 e2e4 h7h6 g5f6 d8f6" },
    { name: "English, symmetrical", moves: "c2c4 c7c5 b1c3 b8c6 g2g3 g7g6 f1g2 f8g7" },
    { name: "English, four knights", moves: "c2c4 e7e5 b1c3 g8f6 g1f3 b8c6 g2g3 d7d5 c4d5 f6d5" },
    { name: "English, Botvinnik", moves: "c2c4 e7e5 b1c3 b8c6 g2g3 g7g6 f1g2 f8g7 e2e4 d7d6" },
    { name: "Reti", moves: "g1f3 d7d5 c2c4 e7e6 g2g3 g8f6 f1g2 f8e7 e1g1 e8g8" },
    { name: "King's Indian Attack", moves: "g1f3 d7d5 g2g3 g8f6 f1g2 c7c6 e1g1 c8g4 d2d3 b8d7" },
    { name: "Bird", moves: "f2f4 d7d5 g1f3 g8f6 e2e3 g7g6 b2b3 f8g7" },
    { name: "Nimzowitsch-Larsen", moves: "b2b3 e7e5 c1b2 b8c6 e2e3 g8f6 f1b5 d7d6" },
];

// Plays every line with `Chess` (chess.js) and throws on an illegal move or
// on two lines that reach the same position; returns the suite.
function checkOpenings(Chess, openings = OPENINGS) {
    const seen = new Map();
    for (const o of openings) {
        const chess = new Chess();
        for (const m of o.moves.split(" ")) {
            try {
                chess.move({ from: m.slice(0, 2), to: m.slice(2, 4), promotion: m[4] });
            } catch {
                throw new Error(`opening "${o.name}": ${m} is not legal in ${chess.fen()}`);
            }
        }
        if (chess.isGameOver()) throw new Error(`opening "${o.name}" ends the game`);
        const position = chess.fen().split(" ").slice(0, 4).join(" ");
        if (seen.has(position)) throw new Error(`openings "${seen.get(position)}" and "${o.name}" reach the same position`);
        seen.set(position, o.name);
    }
    return openings;
}

module.exports = { OPENINGS, checkOpenings };
