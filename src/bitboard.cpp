// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
#include "bitboard.h"

// Builds the lookup tables for squares, pawn zones, attacks and lines in three passes run by
// bb_init. Later passes read what the first one stored, and the slider rays come from the magic
// lookups, so the order of the calls matters. The flag goes up last; accessors in the header
// assert it.
bool BitboardInitialized = false;

Bitboard SquareBB[64];
Bitboard RankBB[8];
Bitboard FileBB[8];
Bitboard AdjacentFilesBB[8];
Bitboard InFrontBB[2][8];
Bitboard SquaresInFront[2][64];
Bitboard PassedPawnMask[2][64];
Bitboard PromotionRankBB[2];
Bitboard InitialRankBB[2];
std::int64_t KingDistance[64][64];
Bitboard PawnAttacks[2][64];
Bitboard KnightAttacks[64];
Bitboard KingAttacks[64];
Bitboard RookRays[64];
Bitboard BishopRays[64];
Bitboard KingShieldBB[2][64];
Bitboard KingStormBB[2][64];
// From the first square, excluded, to the second, included: a1 to a4 gives a2, a3 and a4. Zero
// when the two are equal or share no line.
Bitboard SegmentBB[64][64];
// The same line carried on to the edge: a1 and a4 give a2 to a8.
Bitboard RayBB[64][64];

static void init_files_and_ranks()
{
    for (int sq = 0; sq < 64; ++sq)
        SquareBB[sq] = 1ull << sq;
    for (int i = 0; i < 8; ++i) {
        RankBB[i] = 0xFFull << (8 * i);
        FileBB[i] = FileABB << i;
    }
    AdjacentFilesBB[0] = FileBB[1];
    for (int f = 1; f < 7; ++f)
        AdjacentFilesBB[f] = FileBB[f - 1] | FileBB[f + 1];
    AdjacentFilesBB[7] = FileBB[6];

    // Each entry extends the one in front of it, hence the downward loop; a rank is never in its
    // own set.
    InFrontBB[White][7] = 0;
    for (int r = 6; r >= 0; --r)
        InFrontBB[White][r] = InFrontBB[White][r + 1] | RankBB[r + 1];
    InFrontBB[Black][0] = 0;
    for (int r = 1; r < 8; ++r)
        InFrontBB[Black][r] = InFrontBB[Black][r - 1] | RankBB[r - 1];
    PromotionRankBB[White] = RankBB[Rank8];
    PromotionRankBB[Black] = RankBB[Rank1];
    InitialRankBB[White] = RankBB[Rank2];
    InitialRankBB[Black] = RankBB[Rank7];

    for (int c = White; c <= Black; ++c)
        for (int sq = 0; sq < 64; ++sq) {
            const int f = file(sq);
            PassedPawnMask[c][sq] = InFrontBB[c][rank(sq)] & (FileBB[f] | AdjacentFilesBB[f]);
            SquaresInFront[c][sq] = InFrontBB[c][rank(sq)] & FileBB[f];
        }
}

static void init_leaper_attacks()
{
    for (int s1 = 0; s1 < 64; ++s1)
        for (int s2 = 0; s2 < 64; ++s2) {
            const int dr = abs(rank(s1) - rank(s2)), df = abs(file(s1) - file(s2));
            KingDistance[s1][s2] = dr > df ? dr : df;
        }

    for (int sq = 0; sq < 64; ++sq) {
        const Bitboard b = SquareBB[sq];
        const Bitboard m = b & NotFileA, o = b & NotFileH;
        // m steps towards file A and o towards file H; unmasked, a4 (24) shifted right by 1 would
        // land on h3 (23).
        KingAttacks[sq] = (b << 8) | (b >> 8) | (m << 7) | (m >> 1) | (m >> 9) | (o << 9) | (o << 1) | (o >> 7);
        KnightAttacks[sq] = knight_attacks_bb(b);
        PawnAttacks[White][sq] = pawn_attacks_bb(White, b);
        PawnAttacks[Black][sq] = pawn_attacks_bb(Black, b);
        RookRays[sq] = rook_attack(sq, 0);
        BishopRays[sq] = bishop_attack(sq, 0);
    }

    // A second pass, since the storm set also needs PawnAttacks of squares after sq.
    for (int c = White; c <= Black; ++c)
        for (int sq = 0; sq < 64; ++sq) {
            // For White on g1 this gives f2, g2 and h2; on the last rank it is empty.
            KingShieldBB[c][sq] = PassedPawnMask[c][sq] & KingAttacks[sq];
            KingStormBB[c][sq] = 0;
            for (Bitboard k = KingAttacks[sq]; k;)
                KingStormBB[c][sq] |= PawnAttacks[c][pop_bit(k)];
        }
}

static void init_lines()
{
    static constexpr int Steps[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    for (int sq = 0; sq < 64; ++sq)
        for (const auto& step : Steps) {
            Bitboard bits = 0;
            int r = rank(sq) + step[0], f = file(sq) + step[1];
            for (; rank_file_ok(r, f); r += step[0], f += step[1]) {
                const int t = square(r, f);
                bits |= SquareBB[t];
                SegmentBB[sq][t] = bits;
            }
            // The full ray is known only once the walk has left the board.
            for (Bitboard b = bits; b;)
                RayBB[sq][pop_bit(b)] = bits;
        }
}

void bb_init()
{
    magic_init();
    init_files_and_ranks();
    init_leaper_attacks();
    init_lines();
    BitboardInitialized = true;
}
