// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Material values and the piece-square table.
#include <gtest/gtest.h>

#include "bitboard.h"
#include "psq.h"
#include "support.h"

namespace {

class PsqTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }
};

TEST_F(PsqTables, MaterialValues)
{
    const int expected[2][7] = {
        {85, 340, 340, 550, 1100, 0, 0},
        {100, 340, 340, 550, 1100, 0, 0},
    };
    for (int phase = Opening; phase <= Endgame; ++phase)
        for (int p = Pawn; p <= NoPiece; ++p)
            EXPECT_EQ(Material[phase][p], expected[phase][p]) << "phase " << phase << " piece " << p;
}

// Values in table coordinates (t = 8 x rank + file, rank 7 being each side's
// own first rank), worked out by hand from the placement rules; the squares
// named are those the side sees, its first rank being rank 1.
TEST_F(PsqTables, TableEntries)
{
    struct Case {
        int phase, piece, t, value;
    };
    const Case cases[] = {
        {Opening, Pawn, 28, 110},          // e5: centre file bonus and the big centre bonus
        {Opening, Pawn, 36, 100},          // e4: small centre bonus
        {Opening, Pawn, 19, 100},          // d6
        {Opening, Pawn, 8, 70},            // a7: edge file
        {Endgame, Pawn, 28, 100},
        {Opening, Knight, 56, 215},        // a1: corner penalty
        {Opening, Knight, 63, 215},        // h1
        {Endgame, Knight, 56, 310},        // no corner penalty in the endgame
        {Opening, Knight, 0, 340 - 30 - 10},
        {Opening, Knight, 35, 340 + 10 + 10},  // d4
        {Opening, Bishop, 58, 334},        // c1: off the long diagonals, not the far rank
        {Opening, Bishop, 63, 340 - 12 + 4},   // h1: long diagonal
        {Opening, Bishop, 0, 340 - 12 + 4 - 10},  // a8: long diagonal and the far rank
        {Endgame, Bishop, 27, 340 + 6},    // d5
        {Opening, Rook, 0, 550 - 9},
        {Opening, Rook, 59, 550 + 3},
        {Endgame, Rook, 0, 550},
        {Opening, Queen, 3, 1095},         // d8: the far rank
        {Opening, Queen, 59, 1100},
        {Endgame, Queen, 27, 1108},
        {Opening, King, 6, 50},            // g8
        {Opening, King, 62, -30},          // g1: a castled king's square
        {Endgame, King, 62, -48},
        {Endgame, King, 28, 24},           // e5: the endgame king wants the centre
    };
    for (const Case& c : cases)
        EXPECT_EQ(PsqTable[c.phase][c.piece][c.t], c.value)
            << "phase " << c.phase << " piece " << c.piece << " table square " << c.t;
    for (int t = 0; t < 64; ++t)
        EXPECT_EQ(PsqTable[Endgame][Pawn][t], 100) << "table square " << t;
}

// The whole table from the closed-form placement rules, by relative rank
// (0: the side's own first rank) and file.
TEST_F(PsqTables, EveryEntryFollowsThePlacementRules)
{
    const int center[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
    const int knight_rank[8] = {1, 2, 3, 2, 1, 0, -1, -2};
    const int king_file[8] = {3, 4, 2, 0, 0, 2, 4, 3};
    const int king_rank[8] = {-7, -6, -5, -4, -3, -2, 0, 1};
    for (int t = 0; t < 64; ++t) {
        const int rel = t ^ 56, r = rel >> 3, f = rel & 7, c = center[r] + center[f];
        int op[6], eg[6];
        op[Pawn] = 5 * center[f] + ((rel == D4 || rel == E4 || rel == D6 || rel == E6) ? 10 : 0)
                   + ((rel == D5 || rel == E5) ? 20 : 0);
        eg[Pawn] = 0;
        op[Knight] = 5 * c + 5 * knight_rank[r] - ((rel == A1 || rel == H1) ? 100 : 0);
        eg[Knight] = 5 * c;
        op[Bishop] = 2 * c + ((r == f || r + f == 7) ? 4 : 0) - (r == 7 ? 10 : 0);
        eg[Bishop] = 3 * c;
        op[Rook] = 3 * center[f];
        eg[Rook] = 0;
        op[Queen] = r == 7 ? -5 : 0;
        eg[Queen] = 4 * c;
        op[King] = 10 * (king_file[f] + king_rank[r]);
        eg[King] = 12 * c;
        for (int p = Pawn; p <= King; ++p) {
            EXPECT_EQ(PsqTable[Opening][p][t], Material[Opening][p] + op[p]) << "piece " << p << " t " << t;
            EXPECT_EQ(PsqTable[Endgame][p][t], Material[Endgame][p] + eg[p]) << "piece " << p << " t " << t;
        }
    }
}

// White reads the mirrored square, Black the square itself.
TEST_F(PsqTables, BoardSquaresReadTheRightTableSquare)
{
    struct Case {
        int color, phase, piece, sq, value;
    };
    const Case cases[] = {
        {White, Opening, Pawn, E5, 110},
        {White, Opening, Pawn, E4, 100},
        {Black, Opening, Pawn, E4, 110},
        {Black, Opening, Pawn, E5, 100},
        {White, Opening, King, G1, -30},
        {Black, Opening, King, G8, -30},
        {White, Endgame, King, G1, -48},
        {Black, Endgame, King, G8, -48},
        {White, Opening, Knight, A1, 215},
        {White, Opening, Knight, H1, 215},
        {Black, Opening, Knight, A8, 215},
        {Black, Opening, Knight, H8, 215},
        {White, Opening, Queen, D8, 1095},
        {White, Opening, Queen, D1, 1100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(get_psqtab(c.color, c.phase, c.piece, c.sq), c.value)
            << "colour " << c.color << " phase " << c.phase << " piece " << c.piece << " square " << c.sq;
}

TEST_F(PsqTables, WhiteAndBlackAreMirrorImages)
{
    for (int phase = Opening; phase <= Endgame; ++phase)
        for (int p = Pawn; p <= King; ++p)
            for (int sq = 0; sq < 64; ++sq)
                EXPECT_EQ(get_psqtab(White, phase, p, sq), get_psqtab(Black, phase, p, sq ^ 56))
                    << "phase " << phase << " piece " << p << " square " << sq;
}

}  // namespace
