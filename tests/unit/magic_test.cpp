// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Magic sliding attacks checked against a plain ray walk for every square and
// every occupancy of its relevant squares.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "bitboard.h"
#include "magic.h"
#include "support.h"

namespace {

struct Step {
    int dr, df;
};

constexpr Step RookSteps[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr Step BishopSteps[4] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

std::uint64_t bit(int sq) { return 1ull << sq; }

// Every ray runs until it has taken the first occupied square or would leave
// the board.
std::uint64_t walk(int sq, std::uint64_t occ, const Step* steps)
{
    std::uint64_t att = 0;
    for (int d = 0; d < 4; ++d) {
        for (int r = sq / 8 + steps[d].dr, f = sq % 8 + steps[d].df; r >= 0 && r < 8 && f >= 0 && f < 8;
             r += steps[d].dr, f += steps[d].df) {
            att |= bit(8 * r + f);
            if (occ & bit(8 * r + f))
                break;
        }
    }
    return att;
}

// The squares whose occupancy can matter: the empty-board rays without the
// last square of each ray.
std::uint64_t relevant(int sq, const Step* steps)
{
    std::uint64_t m = 0;
    for (int d = 0; d < 4; ++d) {
        int r = sq / 8 + steps[d].dr, f = sq % 8 + steps[d].df;
        for (; r + steps[d].dr >= 0 && r + steps[d].dr < 8 && f + steps[d].df >= 0 && f + steps[d].df < 8;
             r += steps[d].dr, f += steps[d].df)
            m |= bit(8 * r + f);
    }
    return m;
}

struct Slider {
    const char* name;
    const Step* steps;
    std::uint64_t (*attack)(int, std::uint64_t);
    const std::uint64_t* mask;
};

const Slider Sliders[2] = {
    {"rook", RookSteps, rook_attack, RookMask},
    {"bishop", BishopSteps, bishop_attack, BishopMask},
};

class MagicAttacks : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }
};

TEST_F(MagicAttacks, RelevantMasksLeaveOutTheEdgeOfEachRay)
{
    for (const Slider& s : Sliders)
        for (int sq = 0; sq < 64; ++sq)
            EXPECT_EQ(s.mask[sq], relevant(sq, s.steps)) << s.name << " on square " << sq;
    EXPECT_EQ(std::popcount(RookMask[A1]), 12);
    EXPECT_EQ(RookMask[A1], 0x7eull | 0x0001010101010100ull);
    EXPECT_EQ(std::popcount(BishopMask[D4]), 9);
}

// The carry-rippler step (sub - mask) & mask visits every subset of the mask
// exactly once before coming back to the empty set. Each subset is also tried
// with random squares outside the mask, which must not change the answer.
TEST_F(MagicAttacks, EveryOccupancyOfEveryMaskMatchesTheRayWalk)
{
    std::uint64_t seed = 0x9e3779b97f4a7c15ull;
    for (const Slider& s : Sliders) {
        for (int sq = 0; sq < 64; ++sq) {
            const std::uint64_t mask = relevant(sq, s.steps);
            std::uint64_t sub = 0;
            std::uint64_t visited = 0;
            int failures = 0;
            do {
                const std::uint64_t noise = next_random(seed) & ~mask;
                const std::uint64_t got = s.attack(sq, sub);
                const std::uint64_t got_noisy = s.attack(sq, sub | noise);
                if (got != walk(sq, sub, s.steps) || got_noisy != walk(sq, sub | noise, s.steps)) {
                    if (++failures <= 3)
                        ADD_FAILURE() << s.name << " on square " << sq << " occupancy 0x" << std::hex << sub
                                      << " noise 0x" << noise << ": got 0x" << got << " / 0x" << got_noisy
                                      << ", expected 0x" << walk(sq, sub, s.steps);
                }
                ++visited;
                sub = (sub - mask) & mask;
            } while (sub);
            EXPECT_EQ(visited, 1ull << std::popcount(mask)) << s.name << " on square " << sq;
            EXPECT_EQ(failures, 0) << s.name << " on square " << sq;
        }
    }
}

// Rook shifts follow the mask size except on four rank-8 squares, whose
// multipliers fold the occupancy into one index bit fewer; the sweep above
// covers them too, this names them so that a wrong shift fails by square.
TEST_F(MagicAttacks, ShiftsAndTheShortRookBlocksOnRankEight)
{
    const int short_blocks[] = {A8, B8, C8, H8};
    for (int sq = 0; sq < 64; ++sq) {
        const bool is_short = std::find(std::begin(short_blocks), std::end(short_blocks), sq) != std::end(short_blocks);
        EXPECT_EQ(RookShift[sq], 64 - std::popcount(relevant(sq, RookSteps)) + (is_short ? 1 : 0)) << "square " << sq;
        EXPECT_EQ(BishopShift[sq], 64 - std::popcount(relevant(sq, BishopSteps))) << "square " << sq;
    }
    for (int sq : short_blocks) {
        const std::uint64_t mask = relevant(sq, RookSteps);
        std::uint64_t sub = 0;
        do {
            ASSERT_EQ(rook_attack(sq, sub), walk(sq, sub, RookSteps))
                << "square " << sq << " occupancy 0x" << std::hex << sub;
            sub = (sub - mask) & mask;
        } while (sub);
    }
}

// The blocks are laid end to end without overlapping: the bishop blocks fill
// their table exactly, the rook blocks end at entry 100351.
TEST_F(MagicAttacks, BlocksDoNotOverlap)
{
    struct Table {
        const char* name;
        std::uint64_t* const* block;
        const int* shift;
        std::ptrdiff_t end;
    };
    const Table tables[] = {
        {"rook", RookBlock, RookShift, 100352},
        {"bishop", BishopBlock, BishopShift, 5248},
    };
    for (const Table& t : tables) {
        const std::uint64_t* base = *std::min_element(t.block, t.block + 64);
        std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> spans;
        for (int sq = 0; sq < 64; ++sq)
            spans.emplace_back(t.block[sq] - base, t.block[sq] - base + (std::ptrdiff_t(1) << (64 - t.shift[sq])));
        std::sort(spans.begin(), spans.end());
        for (std::size_t i = 1; i < spans.size(); ++i)
            EXPECT_LE(spans[i - 1].second, spans[i].first) << t.name << " blocks overlap";
        std::ptrdiff_t end = 0;
        for (const auto& sp : spans)
            end = std::max(end, sp.second);
        EXPECT_EQ(end, t.end) << t.name;
    }
}

TEST_F(MagicAttacks, BlockersAndEdges)
{
    const std::uint64_t all = ~0ull;
    struct Case {
        const char* what;
        std::uint64_t got, expected;
    };
    const Case cases[] = {
        {"rook a1, empty board", rook_attack(A1, 0), 0xfeull | 0x0101010101010100ull},
        {"rook a1, full board", rook_attack(A1, all), bit(B1) | bit(A2)},
        {"rook e4 on its own square", rook_attack(E4, bit(E4)), rook_attack(E4, 0)},
        {"rook a1, h1 occupied", rook_attack(A1, bit(H1)), rook_attack(A1, 0)},
        {"bishop h1, g2 occupied", bishop_attack(H1, bit(G2)), bit(G2)},
        {"bishop d4, blockers on c5 and f6", bishop_attack(D4, bit(C5) | bit(F6)),
         bit(C5) | bit(E5) | bit(F6) | bit(C3) | bit(B2) | bit(A1) | bit(E3) | bit(F2) | bit(G1)},
        {"rook d4, blockers on d6 and b4", rook_attack(D4, bit(D6) | bit(B4) | bit(H8)),
         bit(D5) | bit(D6) | bit(D3) | bit(D2) | bit(D1) | bit(C4) | bit(B4) | bit(E4) | bit(F4) | bit(G4) | bit(H4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_EQ(std::popcount(rook_attack(A1, 0)), 14);
    EXPECT_EQ(std::popcount(bishop_attack(D4, 0)), 13);
}

// The empty-board rays of the bitboard module are the first entry of each
// square's block.
TEST_F(MagicAttacks, EmptyBoardRays)
{
    for (int sq = 0; sq < 64; ++sq) {
        EXPECT_EQ(RookRays[sq], walk(sq, 0, RookSteps)) << "square " << sq;
        EXPECT_EQ(BishopRays[sq], walk(sq, 0, BishopSteps)) << "square " << sq;
    }
}

// Queens, knights and kings go through piece_attack.
TEST_F(MagicAttacks, PieceAttackCombinesTheSliders)
{
    std::uint64_t seed = 12345;
    for (int sq = 0; sq < 64; ++sq) {
        const std::uint64_t occ = next_random(seed) & next_random(seed);
        EXPECT_EQ(piece_attack(Queen, sq, occ), walk(sq, occ, RookSteps) | walk(sq, occ, BishopSteps));
        EXPECT_EQ(piece_attack(Rook, sq, occ), walk(sq, occ, RookSteps));
        EXPECT_EQ(piece_attack(Bishop, sq, occ), walk(sq, occ, BishopSteps));
        EXPECT_EQ(piece_attack(Knight, sq, occ), KnightAttacks[sq]);
        EXPECT_EQ(piece_attack(King, sq, occ), KingAttacks[sq]);
    }
}

}  // namespace
