// SPDX-License-Identifier: GPL-3.0-or-later
#include "psq.h"

bool PSQInitialized = false;

int PsqTable[2][6][64];
Eval PsqPair[2][6][64];

static constexpr int Center[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
static constexpr int KnightRank[8] = {-2, -1, 0, 1, 2, 3, 2, 1};
static constexpr int KingFile[8] = {3, 4, 2, 0, 0, 2, 4, 3};
static constexpr int KingRank[8] = {1, 0, -2, -3, -4, -5, -6, -7};

static Eval psq_bonus(int piece, int t)
{
    const int r = t >> 3, f = t & 7, c = Center[r] + Center[f];
    switch (piece) {
    case Pawn:
        return {5 * Center[f] + ((t == 19 || t == 20 || t == 35 || t == 36) ? 10 : 0)
                    + ((t == 27 || t == 28) ? 20 : 0),
                0};
    case Knight:
        return {5 * c + 5 * KnightRank[r] - ((t == 56 || t == 63) ? 100 : 0), 5 * c};
    case Bishop:
        return {2 * c + ((r == f || r + f == 7) ? 4 : 0) - (r == 0 ? 10 : 0), 3 * c};
    case Rook:
        return {3 * Center[f], 0};
    case Queen:
        return {r == 0 ? -5 : 0, 4 * c};
    default:
        return {10 * (KingFile[f] + KingRank[r]), 12 * c};
    }
}

void psq_init()
{
    PSQInitialized = true;
    for (int p = Pawn; p <= King; ++p)
        for (int t = 0; t < 64; ++t) {
            const Eval e = psq_bonus(p, t);
            PsqTable[Opening][p][t] = Material[Opening][p] + e.op;
            PsqTable[Endgame][p][t] = Material[Endgame][p] + e.eg;
        }
    for (int c = White; c <= Black; ++c)
        for (int p = Pawn; p <= King; ++p)
            for (int sq = 0; sq < 64; ++sq)
                PsqPair[c][p][sq] = {get_psqtab(c, Opening, p, sq), get_psqtab(c, Endgame, p, sq)};
}
