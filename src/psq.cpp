// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
#include "psq.h"

#include "evalweights.h"

// Fills the tables that give a piece's value on a square, in the opening and in the endgame.
// psq_init adds a shape bonus to each material value in PsqTable, then copies both phases for each
// colour into PsqPair by way of get_psqtab. It must run before either lookup in psq.h, as both
// assert PSQInitialized.
bool PSQInitialized = false;

int PsqTable[2][6][64];
Eval PsqPair[2][6][64];

namespace {

constexpr bool centre_is_symmetric()
{
    for (int i = 0; i < 8; ++i)
        if (Centre[i] != Centre[7 - i])
            return false;
    return true;
}
static_assert(centre_is_symmetric(), "centrality reads the same from either side");

// Relative rank 2 lies on a long diagonal at file 2 (equal) and at file 5 (2 + 5 = 7).
constexpr bool on_long_diagonal(int relative_rank, int f)
{
    return relative_rank == f || relative_rank + f == 7;
}

// The shape's part of a piece's value, on a square seen from its own side:
// rank 0 is that side's first rank, squares are named as White sees them.
Eval psq_bonus(int piece, int relative_rank, int f)
{
    const int sq = square(relative_rank, f);
    const int c = Centre[relative_rank] + Centre[f];
    switch (piece) {
    case Pawn: {
        // The two square sets are disjoint, so a pawn takes at most one of the two square bonuses
        // on top of its file term.
        const bool centre = sq == D4 || sq == E4 || sq == D6 || sq == E6;
        const bool big_centre = sq == D5 || sq == E5;
        return {PawnFileCentre.op * Centre[f] + (centre ? PawnCentreSquare.op : 0)
                    + (big_centre ? PawnBigCentreSquare.op : 0),
                PawnFileCentre.eg * Centre[f] + (centre ? PawnCentreSquare.eg : 0)
                    + (big_centre ? PawnBigCentreSquare.eg : 0)};
    }
    case Knight: {
        const bool corner = sq == A1 || sq == H1;
        return {KnightCentre.op * c + KnightRank.op * KnightRankShape[relative_rank]
                    + (corner ? KnightOwnCorner.op : 0),
                KnightCentre.eg * c + KnightRank.eg * KnightRankShape[relative_rank]
                    + (corner ? KnightOwnCorner.eg : 0)};
    }
    case Bishop: {
        const bool diagonal = on_long_diagonal(relative_rank, f), far = relative_rank == 7;
        return {BishopCentre.op * c + (diagonal ? BishopLongDiagonal.op : 0) + (far ? BishopFarRank.op : 0),
                BishopCentre.eg * c + (diagonal ? BishopLongDiagonal.eg : 0) + (far ? BishopFarRank.eg : 0)};
    }
    case Rook:
        return {RookFileCentre.op * Centre[f], RookFileCentre.eg * Centre[f]};
    case Queen: {
        const bool far = relative_rank == 7;
        return {QueenCentre.op * c + (far ? QueenFarRank.op : 0), QueenCentre.eg * c + (far ? QueenFarRank.eg : 0)};
    }
    // psq_init passes Pawn to King only, so this is the king. Its shape sum and its centrality are
    // weighted separately.
    default: {
        const int place = KingFileShape[f] + KingRankShape[relative_rank];
        return {KingPlace.op * place + KingCentre.op * c, KingPlace.eg * place + KingCentre.eg * c};
    }
    }
}

}  // namespace

void psq_init()
{
    // Set before the tables are full because get_psqtab, called in the second loop below, asserts
    // it.
    PSQInitialized = true;
    // Table rank 7 is each side's own first rank.
    for (int p = Pawn; p <= King; ++p)
        for (int t = 0; t < 64; ++t) {
            // Undoes the mirroring in get_psqtab: White on square 12 and Black on 52 both read
            // entry 52, which is scored here as relative square 12.
            const int relative_sq = t ^ 56;
            const Eval e = psq_bonus(p, rank(relative_sq), file(relative_sq));
            PsqTable[Opening][p][t] = Material[Opening][p] + e.op;
            PsqTable[Endgame][p][t] = Material[Endgame][p] + e.eg;
        }
    // Needs PsqTable complete, since the pairs are read back from it.
    for (int c = White; c <= Black; ++c)
        for (int p = Pawn; p <= King; ++p)
            for (int sq = 0; sq < 64; ++sq)
                PsqPair[c][p][sq] = {get_psqtab(c, Opening, p, sq), get_psqtab(c, Endgame, p, sq)};
}
