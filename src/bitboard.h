// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// 64-bit square sets, the bit primitives on them and the constant tables of
// squares, lines and attack patterns built once at start.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdlib>

#include "defs.h"
#include "magic.h"
#include "platform.h"

using Bitboard = std::uint64_t;

constexpr Bitboard FileABB = 0x0101010101010101ull;
constexpr Bitboard FileHBB = 0x8080808080808080ull;
constexpr Bitboard NotFileA = 0xfefefefefefefefeull;
constexpr Bitboard NotFileH = 0x7f7f7f7f7f7f7f7full;

// The squares a whole set of knights, or of pawns of one colour, attacks:
// shifts of the set, masked so that no step wraps around the board's edge.
constexpr Bitboard knight_attacks_bb(Bitboard n)
{
    const Bitboard m = n & NotFileA, o = n & NotFileH;
    const Bitboard m2 = n & ~(FileABB | FileABB << 1), o2 = n & ~(FileHBB | FileHBB >> 1);
    return (o << 17) | (m << 15) | (m >> 17) | (o >> 15) | (m2 << 6) | (m2 >> 10) | (o2 << 10) | (o2 >> 6);
}

constexpr Bitboard pawn_attacks_bb(int color, Bitboard p)
{
    return color == White ? ((p & NotFileA) << 7) | ((p & NotFileH) << 9) : ((p & NotFileA) >> 9) | ((p & NotFileH) >> 7);
}

extern bool BitboardInitialized;

extern Bitboard SquareBB[64];
extern Bitboard RankBB[8];
extern Bitboard FileBB[8];
extern Bitboard AdjacentFilesBB[8];
extern Bitboard InFrontBB[2][8];
extern Bitboard SquaresInFront[2][64];
extern Bitboard PassedPawnMask[2][64];
extern Bitboard PromotionRankBB[2];
extern Bitboard InitialRankBB[2];
extern std::int64_t KingDistance[64][64];
extern Bitboard PawnAttacks[2][64];
extern Bitboard KnightAttacks[64];
extern Bitboard KingAttacks[64];
extern Bitboard RookRays[64];
extern Bitboard BishopRays[64];
extern Bitboard KingShieldBB[2][64];
extern Bitboard KingStormBB[2][64];
extern Bitboard SegmentBB[64][64];
extern Bitboard RayBB[64][64];

void bb_init();

// The processor's own scan (tzcnt/bsf on x86, rbit and clz on ARM) beats a
// multiplication and a table load; the result is the same on every target.
inline int first_bit(Bitboard b)
{
    assert(b);
    return lowest_bit_index(b);
}

inline int pop_bit(Bitboard& b)
{
    const int sq = first_bit(b);
    b &= b - 1;
    return sq;
}

inline int count_bit(Bitboard b)
{
    // The compiler turns this loop into the counting instruction in a copy
    // built for it; without it the loop beats a full sum on the sparse sets here.
    int n = 0;
    for (; b; b &= b - 1)
        ++n;
    return n;
}

// Nibble-wise sums: correct while the total fits in the top nibble.
inline int count_bit_max15(Bitboard b)
{
    assert(count_bit(b) <= 15);
    // Where a copy built for the counting instruction exists, this is that
    // instruction there and a full sum elsewhere.
    if constexpr (PopcountDispatch)
        return std::popcount(b);
    b -= (b >> 1) & 0x5555555555555555ull;
    b = ((b >> 2) & 0x3333333333333333ull) + (b & 0x3333333333333333ull);
    return int((b * 0x1111111111111111ull) >> 60);
}

inline void set_bit(Bitboard* b, int i)
{
    assert(BitboardInitialized && square_ok(i));
    *b |= SquareBB[i];
}

inline void clear_bit(Bitboard* b, int i)
{
    assert(BitboardInitialized && square_ok(i));
    *b &= ~SquareBB[i];
}

inline Bitboard test_bit(Bitboard b, int i)
{
    assert(BitboardInitialized && square_ok(i));
    return b & SquareBB[i];
}

inline Bitboard shift_bit(Bitboard b, int i)
{
    assert(abs(i) < 64);
    return i > 0 ? b << i : b >> (0 - i);
}

inline Bitboard file_bb(int sq)
{
    assert(BitboardInitialized && square_ok(sq));
    return FileBB[file(sq)];
}

inline Bitboard adjacent_files_bb(int sq)
{
    assert(BitboardInitialized && square_ok(sq));
    return AdjacentFilesBB[file(sq)];
}

inline int pawn_push(int color, int sq)
{
    assert(color_ok(color) && rank(sq) >= Rank2 && rank(sq) <= Rank7);
    return color == White ? sq + 8 : sq - 8;
}

inline int king_dist(int s1, int s2)
{
    assert(BitboardInitialized && square_ok(s1) && square_ok(s2));
    return int(KingDistance[s1][s2]);
}

inline Bitboard piece_attack(int piece, int sq, Bitboard occ)
{
    assert(BitboardInitialized && MagicInitialized);
    assert(Knight <= piece && piece <= King && square_ok(sq));
    switch (piece) {
    case Knight: return KnightAttacks[sq];
    case Bishop: return bishop_attack(sq, occ);
    case Rook: return rook_attack(sq, occ);
    case Queen: return bishop_attack(sq, occ) | rook_attack(sq, occ);
    default: return KingAttacks[sq];
    }
}
