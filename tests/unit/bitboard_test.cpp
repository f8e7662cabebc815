// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Bit primitives and the constant square-set tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "bitboard.h"
#include "support.h"

namespace {

// Fills the engine's tables once, before the first test of the suite. The tests share them and
// only read them, comparing them with slow reference sets built from rank and file arithmetic.
class BitboardTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }
};

Bitboard bb(std::initializer_list<int> squares)
{
    Bitboard b = 0;
    // The constant must be 64 bits wide, as squares run up to 63. A square listed twice does no
    // harm.
    for (int sq : squares)
        b |= 1ull << sq;
    return b;
}

bool on_board(int r, int f) { return r >= 0 && r < 8 && f >= 0 && f < 8; }

// Squares reached by single steps of (rank, file) offsets from sq.
Bitboard leaper(int sq, std::initializer_list<std::pair<int, int>> steps)
{
    Bitboard b = 0;
    // The bounds are checked on rank and file before they are joined into a square number. From
    // square 7 (rank 0, file 7) the step {1, 1} gives file 8 and is dropped; without the check it
    // would become 8 * 1 + 8 = 16, on the opposite edge.
    for (auto [dr, df] : steps)
        if (on_board(sq / 8 + dr, sq % 8 + df))
            b |= 1ull << (8 * (sq / 8 + dr) + sq % 8 + df);
    return b;
}

Bitboard knight_ref(int sq) { return leaper(sq, {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}}); }
Bitboard king_ref(int sq) { return leaper(sq, {{1, -1}, {1, 0}, {1, 1}, {0, -1}, {0, 1}, {-1, -1}, {-1, 0}, {-1, 1}}); }
Bitboard pawn_ref(int color, int sq)
{
    // Captures only, not pushes. A pawn on the last rank in its direction gets an empty set, as
    // both steps leave the board.
    return color == White ? leaper(sq, {{1, -1}, {1, 1}}) : leaper(sq, {{-1, -1}, {-1, 1}});
}

// Squares strictly ahead of rank r for the colour, on files f-1..f+1 when
// `wide`, else on file f only.
Bitboard ahead_ref(int color, int sq, bool wide)
{
    // Scans the whole board instead of shifting masks, so it has no edge cases. For White on
    // square 12 (rank 1, file 4) the wide set is files 3 to 5 on ranks 2 to 7, 18 squares, and the
    // narrow one is the 6 squares on file 4.
    Bitboard b = 0;
    for (int t = 0; t < 64; ++t) {
        const bool ahead = color == White ? t / 8 > sq / 8 : t / 8 < sq / 8;
        const int df = std::abs(t % 8 - sq % 8);
        if (ahead && (wide ? df <= 1 : df == 0))
            b |= 1ull << t;
    }
    return b;
}

TEST_F(BitboardTables, FirstBitFindsTheLowestSquare)
{
    EXPECT_EQ(first_bit(0x8000000000000000ull), 63);
    EXPECT_EQ(first_bit(0x18ull), 3);
    EXPECT_EQ(first_bit(~0ull), 0);
    for (int sq = 0; sq < 64; ++sq) {
        EXPECT_EQ(first_bit(1ull << sq), sq);
        EXPECT_EQ(first_bit(~0ull << sq), sq);  // every square above it set too
        // A lone far bit at the top must not win over a lower one; at sq 63 the two bits coincide.
        EXPECT_EQ(first_bit((1ull << sq) | 0x8000000000000000ull), sq);
    }
}

// pop_bit hands out the squares lowest first and clears each one it returns.
TEST_F(BitboardTables, PopBitVisitsSquaresLowestFirst)
{
    std::uint64_t seed = 0x2545f4914f6cdd1dull;
    for (int i = 0; i < 200; ++i) {
        // Combining two draws with AND leaves sparser sets, with gaps between the squares to pop.
        const Bitboard orig = next_random(seed) & next_random(seed);
        Bitboard b = orig, seen = 0;
        // Starting at -1 lets square 0 pass the strict "greater than" check.
        int last = -1, n = 0;
        while (b) {
            const Bitboard before = b;
            const int sq = pop_bit(b);
            ASSERT_GT(sq, last);
            ASSERT_EQ(sq, std::countr_zero(before));
            // This has to be an ASSERT: if pop_bit failed to clear its bit, b would never become
            // empty and the loop would not end.
            ASSERT_EQ(b, before & ~(1ull << sq));
            seen |= 1ull << sq;
            last = sq;
            ++n;
        }
        EXPECT_EQ(seen, orig);
        EXPECT_EQ(n, std::popcount(orig));
    }
}

TEST_F(BitboardTables, CountBits)
{
    EXPECT_EQ(count_bit(~0ull), 64);
    EXPECT_EQ(count_bit(0), 0);
    // count_bit_max15 is only ever given sets of at most 15 squares here, the bound in its name;
    // larger sets go to count_bit alone.
    EXPECT_EQ(count_bit_max15(0x7fffull), 15);
    EXPECT_EQ(count_bit_max15(0), 0);
    EXPECT_EQ(count_bit_max15(0x8000000000000001ull), 2);
    // Fifteen bits spread over the whole board, one per nibble.
    EXPECT_EQ(count_bit_max15(0x1111111111111110ull), 15);

    std::uint64_t seed = 88172645463325252ull;
    for (int i = 0; i < 2000; ++i) {
        Bitboard b = next_random(seed);
        EXPECT_EQ(count_bit(b), std::popcount(b));
        // Thin the set down to at most 15 squares, keeping them scattered.
        while (std::popcount(b) > 15)
            b &= next_random(seed) | next_random(seed);
        // The loop above drops a square only when both draws lack it, so the set shrinks gradually
        // and tends to end close to 15, the count most likely to expose an error.
        EXPECT_EQ(count_bit_max15(b), std::popcount(b)) << std::hex << b;
    }
}

TEST_F(BitboardTables, ShiftBit)
{
    const Bitboard b = 0x00ff00000000ff81ull;
    // The range stops at 63 either way because the reference uses the built-in shifts, which are
    // undefined for a count of 64. Positive counts shift left, negative ones right, and 0 takes
    // the right-shift branch unchanged.
    for (int i = -63; i < 64; ++i)
        EXPECT_EQ(shift_bit(b, i), i > 0 ? b << i : b >> -i) << "shift " << i;
    EXPECT_EQ(shift_bit(b, -8), b >> 8);
    EXPECT_EQ(shift_bit(b, 0), b);
}

TEST_F(BitboardTables, SingleSquareHelpers)
{
    Bitboard b = 0;
    set_bit(&b, E4);
    set_bit(&b, H8);
    EXPECT_EQ(b, bb({E4, H8}));
    EXPECT_TRUE(test_bit(b, H8));
    EXPECT_FALSE(test_bit(b, E5));
    clear_bit(&b, H8);
    EXPECT_EQ(b, bb({E4}));
    EXPECT_EQ(file_bb(E4), FileBB[FileE]);
    // An edge file has a single neighbour: nothing may wrap round from file A to file H or back.
    EXPECT_EQ(adjacent_files_bb(A5), FileBB[FileB]);
    EXPECT_EQ(adjacent_files_bb(H5), FileBB[FileG]);
    EXPECT_EQ(adjacent_files_bb(D5), FileBB[FileC] | FileBB[FileE]);
    EXPECT_EQ(pawn_push(White, E2), E3);
    EXPECT_EQ(pawn_push(Black, E7), E6);
}

// The attack patterns must never wrap from one edge of the board to the other.
TEST_F(BitboardTables, LeaperAttacksOnEverySquare)
{
    for (int sq = 0; sq < 64; ++sq) {
        EXPECT_EQ(KnightAttacks[sq], knight_ref(sq)) << "knight on " << sq;
        EXPECT_EQ(KingAttacks[sq], king_ref(sq)) << "king on " << sq;
        EXPECT_EQ(PawnAttacks[White][sq], pawn_ref(White, sq)) << "white pawn on " << sq;
        EXPECT_EQ(PawnAttacks[Black][sq], pawn_ref(Black, sq)) << "black pawn on " << sq;
    }
    // Hand-written sets for corners and edges also check the reference functions, since a mistake
    // shared by table and reference would pass the loop above.
    EXPECT_EQ(KnightAttacks[A1], bb({B3, C2}));
    EXPECT_EQ(KnightAttacks[H8], bb({G6, F7}));
    EXPECT_EQ(PawnAttacks[White][H2], bb({G3}));
    EXPECT_EQ(PawnAttacks[Black][A7], bb({B6}));
    EXPECT_EQ(KingAttacks[H1], bb({G1, G2, H2}));
}

TEST_F(BitboardTables, KingDistance)
{
    // The distance is the larger of the rank and file differences, the number of king moves on an
    // empty board. From E4 to F6 that is max(2, 1) = 2. The loop goes through king_dist, the fixed
    // cases below read the table itself.
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b)
            ASSERT_EQ(king_dist(a, b), std::max(std::abs(a / 8 - b / 8), std::abs(a % 8 - b % 8)))
                << a << " to " << b;
    EXPECT_EQ(KingDistance[A1][H8], 7);
    EXPECT_EQ(KingDistance[E4][F6], 2);
    EXPECT_EQ(KingDistance[D5][D5], 0);
}

TEST_F(BitboardTables, PawnFrontsAndPassedPawnMasks)
{
    for (int c = White; c <= Black; ++c)
        for (int sq = 0; sq < 64; ++sq) {
            EXPECT_EQ(PassedPawnMask[c][sq], ahead_ref(c, sq, true)) << "colour " << c << " square " << sq;
            EXPECT_EQ(SquaresInFront[c][sq], ahead_ref(c, sq, false)) << "colour " << c << " square " << sq;
        }
    // The pawn's own rank is excluded along with those behind it, and an edge file has one
    // neighbour, so 12 squares remain.
    EXPECT_EQ(PassedPawnMask[White][A2], (FileBB[FileA] | FileBB[FileB]) & ~(RankBB[Rank1] | RankBB[Rank2]));
    EXPECT_EQ(PassedPawnMask[Black][H7], (FileBB[FileG] | FileBB[FileH]) & ~(RankBB[Rank7] | RankBB[Rank8]));
    // Indexed by rank, not by square: nothing lies ahead of a colour's last rank.
    EXPECT_EQ(InFrontBB[White][Rank8], 0u);
    EXPECT_EQ(InFrontBB[Black][Rank1], 0u);
    EXPECT_EQ(InFrontBB[White][Rank6], RankBB[Rank7] | RankBB[Rank8]);
    EXPECT_EQ(PromotionRankBB[White], RankBB[Rank8]);
    EXPECT_EQ(PromotionRankBB[Black], RankBB[Rank1]);
    EXPECT_EQ(InitialRankBB[White], RankBB[Rank2]);
    EXPECT_EQ(InitialRankBB[Black], RankBB[Rank7]);
}

TEST_F(BitboardTables, KingShieldAndStorm)
{
    for (int c = White; c <= Black; ++c)
        for (int sq = 0; sq < 64; ++sq) {
            Bitboard storm = 0;
            // The storm set joins the pawn captures, in the king's own colour's direction, from
            // every square next to the king. Clearing the lowest bit with k &= k - 1 ends the loop
            // before countr_zero could see an empty set.
            for (Bitboard k = king_ref(sq); k; k &= k - 1)
                storm |= pawn_ref(c, std::countr_zero(k));
            // The shield is the part of the king's neighbourhood on the next rank ahead: three
            // squares, two on an edge file, none on the last rank.
            EXPECT_EQ(KingShieldBB[c][sq], king_ref(sq) & ahead_ref(c, sq, true)) << "colour " << c << " on " << sq;
            EXPECT_EQ(KingStormBB[c][sq], storm) << "colour " << c << " on " << sq;
        }
    EXPECT_EQ(KingShieldBB[White][G1], bb({F2, G2, H2}));
    EXPECT_EQ(KingShieldBB[White][G8], 0u);
    EXPECT_EQ(KingShieldBB[Black][G8], bb({F7, G7, H7}));
    // D1 and F1 give C2, E2 and G2, while D2, E2 and F2 give C3 to G3. D2 and F2 are absent
    // because only C1, E1 or G1 could capture there, and none of them adjoins E1.
    EXPECT_EQ(KingStormBB[White][E1], bb({C2, E2, G2, C3, D3, E3, F3, G3}));
}

// SegmentBB runs from the first square (excluded) to the second (included),
// RayBB on past it to the edge; both are empty for squares off a common line.
TEST_F(BitboardTables, SegmentsAndRaysForEveryPair)
{
    // Starting from zero matters: pairs off a common line, and a square paired with itself, are
    // never written below and must compare as empty.
    Bitboard segment[64][64] = {}, ray[64][64] = {};
    for (int s = 0; s < 64; ++s)
        for (int dr = -1; dr <= 1; ++dr)
            for (int df = -1; df <= 1; ++df) {
                // A zero step would never leave the board, so the walk below would not end.
                if (!dr && !df)
                    continue;
                Bitboard bits = 0;
                int r = s / 8 + dr, f = s % 8 + df;
                for (; on_board(r, f); r += dr, f += df) {
                    bits |= 1ull << (8 * r + f);
                    // Each square gets the set as it stands on arrival, so it includes itself but
                    // not s. From square 0 in direction (1, 1), square 18 gets {9, 18}.
                    segment[s][8 * r + f] = bits;
                }
                // Only after the walk is the full line known, so a second pass gives it to each
                // square on it: in the same example square 18 gets 9, 18 and so on up to 63. No
                // entry is written twice, as a square lies in just one direction from s.
                for (Bitboard b = bits; b; b &= b - 1)
                    ray[s][std::countr_zero(b)] = bits;
            }
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) {
            ASSERT_EQ(SegmentBB[a][b], segment[a][b]) << a << " to " << b;
            ASSERT_EQ(RayBB[a][b], ray[a][b]) << a << " to " << b;
        }

    EXPECT_EQ(SegmentBB[A1][H8], bb({B2, C3, D4, E5, F6, G7, H8}));
    EXPECT_EQ(SegmentBB[A1][B3], 0u);
    EXPECT_EQ(SegmentBB[E4][E4], 0u);
    EXPECT_EQ(SegmentBB[E1][E4], bb({E2, E3, E4}));
    // The ray depends on the order of the pair: it starts beside the first square and goes through
    // the second to the edge, so swapping them gives the other direction.
    EXPECT_EQ(RayBB[A1][C3], bb({B2, C3, D4, E5, F6, G7, H8}));
    EXPECT_EQ(RayBB[C3][A1], bb({B2, A1}));
    EXPECT_EQ(RayBB[E4][E4], 0u);
    EXPECT_EQ(RayBB[H1][G1], bb({G1, F1, E1, D1, C1, B1, A1}));
}

}  // namespace
