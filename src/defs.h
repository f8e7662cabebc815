// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Core enumerations (colour, piece, square, rank, file, phase) and the helpers
// that convert between them; the validity predicates the consistency checks use.
#pragma once

#include <cassert>
#include <cstdint>

enum { White = 0, Black = 1, NoColor = 2 };
enum { Pawn = 0, Knight, Bishop, Rook, Queen, King, NoPiece };
enum { Opening = 0, Endgame = 1 };
enum { Rank1 = 0, Rank2, Rank3, Rank4, Rank5, Rank6, Rank7, Rank8 };
enum { FileA = 0, FileB, FileC, FileD, FileE, FileF, FileG, FileH };

enum {
    A1, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8,
    NoSquare
};

// Unsigned comparisons: a negative value fails the single bound test.
inline bool color_ok(int c) { return unsigned(c) <= 1u; }
inline bool piece_ok(int p) { return unsigned(p) <= unsigned(King); }
inline bool square_ok(int sq) { return unsigned(sq) <= 63u; }
inline bool rank_file_ok(int r, int f) { return unsigned(r) <= 7u && unsigned(f) <= 7u; }
inline bool phase_ok(int phase) { return unsigned(phase) <= 1u; }

inline int square(int r, int f)
{
    assert(rank_file_ok(r, f));
    return 8 * r + f;
}

inline int rank(int sq)
{
    assert(square_ok(sq));
    return sq >> 3;
}

inline int file(int sq)
{
    assert(square_ok(sq));
    return sq & 7;
}

inline int opp_color(int color)
{
    assert(color_ok(color));
    return color ^ 1;
}

inline bool is_slider(int piece)
{
    assert(piece_ok(piece));
    return Bishop <= piece && piece <= Queen;
}

// The score scale shared by the transposition table and the search: a mate
// delivered at ply p scores MATE - p, so every score beyond MATE_BOUND in
// absolute value is a mate found within MAX_PLY plies.
constexpr int INF = 32767;
constexpr int MATE = 30000;
constexpr int MAX_PLY = 128;
constexpr int MATE_BOUND = MATE - MAX_PLY - 1;
static_assert(MATE_BOUND == 29871);

// A value in centipawns for each phase, the opening's and the endgame's, that
// the evaluation blends by the material on the board.
struct Eval {
    int op, eg;
};
