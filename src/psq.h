// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Material values and the piece-square table (material included), per phase.
#pragma once

#include "defs.h"

// The pawn's opening value: the unit of exchange gains and of several search
// margins.
constexpr int PawnValue = 85;

extern bool PSQInitialized;
inline constexpr int Material[2][7] = {
    {PawnValue, 340, 340, 550, 1100, 0, 0},
    {100, 340, 340, 550, 1100, 0, 0},
};
extern int PsqTable[2][6][64];

void psq_init();

// White reads the vertically mirrored square: table rank 7 is each side's own
// first rank.
inline int get_psqtab(int color, int phase, int piece, int sq)
{
    assert(PSQInitialized && color_ok(color) && phase_ok(phase) && piece_ok(piece) && square_ok(sq));
    return PsqTable[phase][piece][color == White ? sq ^ 56 : sq];
}

// Both phases' values of a piece of a colour on a square, side by side, as
// making a move adds and removes them: one lookup instead of two mirrored ones.
extern Eval PsqPair[2][6][64];

inline Eval get_psq_pair(int color, int piece, int sq)
{
    assert(PSQInitialized && color_ok(color) && piece_ok(piece) && square_ok(sq));
    return PsqPair[color][piece][sq];
}

