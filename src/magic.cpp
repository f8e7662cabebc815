// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
#include "magic.h"

#include <bit>
#include <cassert>

#include "platform.h"

// Builds the tables that answer rook and bishop attacks with one multiplication and one look-up.
// For each square, magic_init derives the mask of squares whose occupancy matters, points the
// square at its block in a shared table, and walks the rays for each subset of the mask to fill
// that block. The index formula used for filling must stay equal to magic_index in the header, or
// look-ups read the wrong slot. The flag is set once the blocks are filled and the look-ups assert
// it, so magic_init has to run first.
bool MagicInitialized = false;

std::uint64_t RookMask[64];
std::uint64_t BishopMask[64];
// Computed from the mask, since a bishop index has one bit per mask square; the rook shifts are
// constants because four of them break that rule.
int BishopShift[64];
std::uint64_t* RookBlock[64];
std::uint64_t* BishopBlock[64];

// Counts of 64-bit entries, 2^n for a square with n mask squares. Rooks: 4 corners of 4096, 24
// other edge squares of 2048 and 36 inner squares of 1024 make 102400. Bishops: 4 of 64, 44 of 32,
// 12 of 128 and 4 of 512 make 5248.
constexpr std::size_t RookEntries = 102400, BishopEntries = 5248;
static_assert((RookEntries + BishopEntries) * sizeof(std::uint64_t) <= LargePageBytes, "both tables fit one large page");

// Lookups land anywhere in the 860 KB of the two tables.
static LargePageSpace TableSpace;
static std::uint64_t* RookTable;
static std::uint64_t* BishopTable;

// Both table pointers are null until this runs, so block addresses can be taken only afterwards.
static void place_tables()
{
    RookTable = static_cast<std::uint64_t*>(large_page_window(&TableSpace));
    BishopTable = RookTable + RookEntries;
}

const std::uint64_t RookMagic[64] = {
    0x0080001020400080ull, 0x0040001000200040ull, 0x0080081000200080ull, 0x0080040800100080ull,
    0x0080020400080080ull, 0x0080010200040080ull, 0x0080008001000200ull, 0x0080002040800100ull,
    0x0000800020400080ull, 0x0000400020005000ull, 0x0000801000200080ull, 0x0000800800100080ull,
    0x0000800400080080ull, 0x0000800200040080ull, 0x0000800100020080ull, 0x0000800040800100ull,
    0x0000208000400080ull, 0x0000404000201000ull, 0x0000808010002000ull, 0x0000808008001000ull,
    0x0000808004000800ull, 0x0000808002000400ull, 0x0000010100020004ull, 0x0000020000408104ull,
    0x0000208080004000ull, 0x0000200040005000ull, 0x0000100080200080ull, 0x0000080080100080ull,
    0x0000040080080080ull, 0x0000020080040080ull, 0x0000010080800200ull, 0x0000800080004100ull,
    0x0000204000800080ull, 0x0000200040401000ull, 0x0000100080802000ull, 0x0000080080801000ull,
    0x0000040080800800ull, 0x0000020080800400ull, 0x0000020001010004ull, 0x0000800040800100ull,
    0x0000204000808000ull, 0x0000200040008080ull, 0x0000100020008080ull, 0x0000080010008080ull,
    0x0000040008008080ull, 0x0000020004008080ull, 0x0000010002008080ull, 0x0000004081020004ull,
    0x0000204000800080ull, 0x0000200040008080ull, 0x0000100020008080ull, 0x0000080010008080ull,
    0x0000040008008080ull, 0x0000020004008080ull, 0x0000800100020080ull, 0x0000800041000080ull,
    0x00fffcddfced714aull, 0x007ffcddfced714aull, 0x003fffcdffd88096ull, 0x0000040810002101ull,
    0x0001000204080011ull, 0x0001000204000801ull, 0x0001000082000401ull, 0x0001fffaabfad1a2ull,
};

const std::uint64_t BishopMagic[64] = {
    0x0002020202020200ull, 0x0002020202020000ull, 0x0004010202000000ull, 0x0004040080000000ull,
    0x0001104000000000ull, 0x0000821040000000ull, 0x0000410410400000ull, 0x0000104104104000ull,
    0x0000040404040400ull, 0x0000020202020200ull, 0x0000040102020000ull, 0x0000040400800000ull,
    0x0000011040000000ull, 0x0000008210400000ull, 0x0000004104104000ull, 0x0000002082082000ull,
    0x0004000808080800ull, 0x0002000404040400ull, 0x0001000202020200ull, 0x0000800802004000ull,
    0x0000800400a00000ull, 0x0000200100884000ull, 0x0000400082082000ull, 0x0000200041041000ull,
    0x0002080010101000ull, 0x0001040008080800ull, 0x0000208004010400ull, 0x0000404004010200ull,
    0x0000840000802000ull, 0x0000404002011000ull, 0x0000808001041000ull, 0x0000404000820800ull,
    0x0001041000202000ull, 0x0000820800101000ull, 0x0000104400080800ull, 0x0000020080080080ull,
    0x0000404040040100ull, 0x0000808100020100ull, 0x0001010100020800ull, 0x0000808080010400ull,
    0x0000820820004000ull, 0x0000410410002000ull, 0x0000082088001000ull, 0x0000002011000800ull,
    0x0000080100400400ull, 0x0001010101000200ull, 0x0002020202000400ull, 0x0001010101000200ull,
    0x0000410410400000ull, 0x0000208208200000ull, 0x0000002084100000ull, 0x0000000020880000ull,
    0x0000001002020000ull, 0x0000040408020000ull, 0x0004040404040000ull, 0x0002020202020000ull,
    0x0000104104104000ull, 0x0000002082082000ull, 0x0000000020841000ull, 0x0000000000208800ull,
    0x0000000010020200ull, 0x0000000404080200ull, 0x0000040404040400ull, 0x0002020202020200ull,
};

// Four rank-8 multipliers fold their occupancies into one index bit fewer.
const int RookShift[64] = {
    52, 53, 53, 53, 53, 53, 53, 52,
    53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 53, 53, 53, 53, 53,
};

// Start of each square's block, in entries from RookTable. Room is kept for the full 2^n even
// where the shift is tighter: a1 runs from 86016 to 90111, and a8, next at 90112, indexes only
// 2048 of the 4096 entries before h1 at 94208.
static constexpr int RookOffset[64] = {
    86016, 73728, 36864, 43008, 47104, 51200, 77824, 94208,
    69632, 32768, 38912, 10240, 14336, 53248, 57344, 81920,
    24576, 33792, 6144, 11264, 15360, 18432, 58368, 61440,
    26624, 4096, 7168, 0, 2048, 19456, 22528, 63488,
    28672, 5120, 8192, 1024, 3072, 20480, 23552, 65536,
    30720, 34816, 9216, 12288, 16384, 21504, 59392, 67584,
    71680, 35840, 39936, 13312, 17408, 54272, 60416, 83968,
    90112, 75776, 40960, 45056, 49152, 55296, 79872, 98304,
};

// The same layout from BishopTable: a1 has 2^6 = 64 entries, 4992 to 5055, and a8 follows at 5056.
static constexpr int BishopOffset[64] = {
    4992, 2624, 256, 896, 1280, 1664, 4800, 5120,
    2560, 2656, 288, 928, 1312, 1696, 4832, 4928,
    0, 128, 320, 960, 1344, 1728, 2304, 2432,
    32, 160, 448, 2752, 3776, 1856, 2336, 2464,
    64, 192, 576, 3264, 4288, 1984, 2368, 2496,
    96, 224, 704, 1088, 1472, 2112, 2400, 2528,
    2592, 2688, 832, 1216, 1600, 2240, 4864, 4960,
    5056, 2720, 864, 1248, 1632, 2272, 4896, 5184,
};

struct Direction {
    int dr, df;
};

static constexpr Direction BishopDirs[4] = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
static constexpr Direction RookDirs[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// Walks each ray from sq, stopping after the first occupied square.
static std::uint64_t ray_attacks(int sq, std::uint64_t occ, const Direction* dirs)
{
    std::uint64_t attacks = 0;
    for (int d = 0; d < 4; ++d) {
        int r = rank(sq) + dirs[d].dr, f = file(sq) + dirs[d].df;
        for (; rank_file_ok(r, f); r += dirs[d].dr, f += dirs[d].df) {
            const std::uint64_t bit = 1ull << square(r, f);
            attacks |= bit;
            // The blocker's own square stays in the set whatever its colour, so callers must mask
            // out their own pieces.
            if (occ & bit)
                break;
        }
    }
    return attacks;
}

// The relevant squares: every attacked square on an empty board except the
// last one of each ray, whose occupancy cannot change the attack set.
static std::uint64_t relevant_mask(int sq, const Direction* dirs)
{
    std::uint64_t mask = 0;
    for (int d = 0; d < 4; ++d) {
        int r = rank(sq) + dirs[d].dr, f = file(sq) + dirs[d].df;
        // Testing one step ahead drops the edge square: a rook on a1 keeps a2 to a7 and b1 to g1.
        // Where the first step already leaves the board, so does the second, and the ray adds
        // nothing.
        while (rank_file_ok(r + dirs[d].dr, f + dirs[d].df)) {
            mask |= 1ull << square(r, f);
            r += dirs[d].dr;
            f += dirs[d].df;
        }
    }
    return mask;
}

// Lists the set bits in ascending order, clearing the lowest each round; an empty mask gives 0.
static int mask_squares(std::uint64_t mask, int* squares)
{
    int n = 0;
    for (; mask; mask &= mask - 1)
        squares[n++] = std::countr_zero(mask);
    return n;
}

static void fill_block(int sq, std::uint64_t mask, std::uint64_t magic, int shift,
                       std::uint64_t* block, const Direction* dirs)
{
    // A corner rook has the largest mask, 6 + 6 = 12 squares.
    int squares[12];
    const int n = mask_squares(mask, squares);
    // Each k selects one subset of the mask: k = 5, binary 101, occupies squares[0] and
    // squares[2], and k = 0 leaves them all empty.
    for (std::uint32_t k = 0; k < (1u << n); ++k) {
        std::uint64_t occ = 0;
        for (int i = 0; i < n; ++i)
            if (k & (1u << i))
                occ |= 1ull << squares[i];
        // Where the index has fewer bits than the mask has squares, several occupancies share a
        // slot. They must then have the same attacks, since a later write replaces an earlier one
        // without comparing.
        block[(occ * magic) >> shift] = ray_attacks(sq, occ, dirs);
    }
}

void magic_init()
{
    place_tables();
    for (int sq = 0; sq < 64; ++sq) {
        BishopMask[sq] = relevant_mask(sq, BishopDirs);
        BishopShift[sq] = 64 - std::popcount(BishopMask[sq]);
        // On a 32-bit processor magic_index shifts by shift - 32, which must not be negative.
        assert(BishopShift[sq] >= 32);
        BishopBlock[sq] = BishopTable + BishopOffset[sq];
        fill_block(sq, BishopMask[sq], BishopMagic[sq], BishopShift[sq], BishopBlock[sq], BishopDirs);
    }
    for (int sq = 0; sq < 64; ++sq) {
        RookMask[sq] = relevant_mask(sq, RookDirs);
        RookBlock[sq] = RookTable + RookOffset[sq];
        assert(RookShift[sq] >= 32);
        fill_block(sq, RookMask[sq], RookMagic[sq], RookShift[sq], RookBlock[sq], RookDirs);
    }
    MagicInitialized = true;
}
