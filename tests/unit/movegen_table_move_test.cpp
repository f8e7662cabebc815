// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The legality test for moves read back from the transposition table: a slot
// may hold a move of another position with the same key, so the test must
// accept exactly the position's own legal moves, with their check flags.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "board.h"
#include "movegen.h"
#include "support.h"

namespace {

class PvMoveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }
};

// Castling both ways (open, blocked, through an attacked square), en passant
// (plain and exposing the king), promotions with and without capture, pins,
// single and double check, mate, and both sides to move. Every move is tried
// in every position, so each position's moves test the others.
const char* const Positions[] = {
    StartFen,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6",
    "8/8/8/KPp4r/8/8/8/6k1 w - c6",
    "4k3/8/8/8/1b6/8/4r3/4K3 w - -",
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -",
    "4k3/8/8/8/8/8/4N3/4R1K1 w - -",
    "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq -",
    "r3k2r/8/8/8/8/8/8/RN2K1nR w KQkq -",
    "r1b1k3/1P6/8/8/8/8/6p1/4K2R b K -",
    "4k3/1P6/8/3Pp3/8/8/8/4K3 w - e6",
    // Pinned pieces beside the same pieces free, and a double step blocked.
    "4r1k1/8/8/8/8/8/4N3/4K3 w - -",
    "6k1/8/8/8/8/8/4N3/4K3 w - -",
    "6k1/8/8/8/7b/8/5B2/4K3 w - -",
    "6k1/8/8/8/8/8/5B2/4K3 w - -",
    "4k3/8/8/8/8/4n3/4P3/4K3 w - -",
};

// Every move generated in any of the positions, once, with each of the three
// check values (its own among them), and the empty move.
std::vector<move> candidate_moves()
{
    std::set<std::uint32_t> seen = {move_to_bits(NoMove)};
    std::vector<move> out = {NoMove};
    for (const char* fen : Positions) {
        const Board* b = load_board(fen);
        for (move m : legal_moves(b))
            for (int check = 0; check <= 2; ++check) {
                m.check = unsigned(check);
                if (seen.insert(move_to_bits(m)).second)
                    out.push_back(m);
            }
    }
    return out;
}

TEST_F(PvMoveTest, AcceptsExactlyThePositionsLegalMovesWithTheirCheckFlags)
{
    const std::vector<move> candidates = candidate_moves();
    for (const char* fen : Positions) {
        const Board* b = load_board(fen);
        const std::vector<move> legal = legal_moves(b);
        int accepted = 0;
        for (move m : candidates) {
            bool expected = false;
            for (move l : legal)
                expected = expected || (move_equal(l, m) && is_check(b, l) == int(m.check));
            EXPECT_EQ(pv_move_is_legal(b, m), expected)
                << fen << ": " << coord(b, m) << " piece " << m.piece << " capture " << m.capture << " promotion "
                << m.promotion << " ep " << m.ep << " check " << m.check;
            accepted += expected;
        }
        EXPECT_EQ(accepted, int(legal.size())) << fen << ": each legal move is among the candidates once";
    }
}

}  // namespace
