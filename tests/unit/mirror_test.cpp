// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// A position and its colour-mirrored twin (board turned over, colours, side to
// move, castling rights and en passant square exchanged) are the same position
// for either side: the evaluation, which is given for the side to move, and
// the perft counts must agree on the two.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board.h"
#include "eval.h"
#include "movegen.h"
#include "support.h"

namespace {

class MirrorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }

    static Board* board(int i)
    {
        static std::unique_ptr<Board[]> boards(new Board[2]);
        return &boards[i];
    }
};

// Seeded random games from varied starts, one capture in two taken when there
// is one so that the games reach the endings (drawn material, lone passers,
// the square rule) as well as the middlegames.
constexpr const char* GameStarts[] = {
    StartFen,
    "r3k2r/p1ppqpb1/bn2pnp1/3P4/1p2P3/2N2Q2/PPPB1PPP/R3K1NR b KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "6k1/pp3ppp/8/8/8/8/PP3PPP/6K1 w - -",
    "2r3k1/5ppp/8/3P4/8/8/5PPP/1R4K1 w - -",
    "4k3/8/8/8/8/8/4P3/4K3 w - -",
    "4k3/2n5/8/8/8/8/8/1N2KB2 b - -",
};

TEST_F(MirrorTest, EvaluationOfTheMirroredPosition)
{
    Board* const game = board(0);
    Board* const twin = board(1);
    std::uint64_t seed = 0x2545f4914f6cdd1dull;
    int compared = 0, failures = 0;
    for (const char* start : GameStarts)
        for (int g = 0; g < 6; ++g) {
            load_fen(game, start);
            for (int ply = 0; ply < 64; ++ply) {
                const std::vector<move> moves = legal_moves(game);
                if (moves.empty())
                    break;
                // The evaluation is not asked in check.
                if (!board_is_check(game)) {
                    const std::string fen = fen_of(game), mirrored = mirrored_fen(game);
                    load_fen(twin, mirrored.c_str());
                    ASSERT_EQ(mirrored_fen(twin), fen) << "mirrored twice";
                    // The game's board has its state from play (the side to
                    // move's attacks not yet computed), the twin's from a FEN.
                    const int value = calc_eval(game);
                    EXPECT_EQ(calc_eval(twin), value) << fen << " and " << mirrored;
                    EXPECT_EQ(calc_eval_baseline(twin), calc_eval_baseline(game)) << fen << " and " << mirrored;
                    ++compared;
                    if (HasFailure() && ++failures >= 5)
                        return;
                }
                std::vector<move> captures;
                for (move m : moves)
                    if (m.capture != NoPiece)
                        captures.push_back(m);
                const std::vector<move>& pool = !captures.empty() && next_random(seed) % 2 ? captures : moves;
                play(game, pool[next_random(seed) % pool.size()]);
            }
        }
    EXPECT_GE(compared, 3000);
}

// perft of a position and of its mirror, and the published count where there
// is one (0: the two counts only).  They reach castling through and out of
// attacked squares, en passant captures that expose the king, promotions and
// under-promotions that check, and stalemates.
TEST_F(MirrorTest, PerftOfTheMirroredPosition)
{
    struct Case {
        const char* fen;
        int depth;
        std::uint64_t nodes;
    };
    const Case cases[] = {
        {StartFen, 4, 197281},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 3, 97862},
        {"r3k2r/p1ppqpb1/bn2pnp1/3P4/1p2P3/2N2Q2/PPPB1PPP/R3K1NR b KQkq - 0 1", 3, 0},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 4, 43238},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 89890},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 4, 0},
        {"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", 4, 1274206},
        {"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 4, 1720476},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", 6, 661072},
        {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", 6, 803711},
        {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 6, 1440467},
        {"3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 6, 1134888},
        {"8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1", 6, 1015133},
        {"2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 6, 3821001},
        {"8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", 5, 1004658},
        {"4k3/1P6/8/8/8/8/K7/8 w - - 0 1", 6, 217342},
        {"8/P1k5/K7/8/8/8/8/8 w - - 0 1", 6, 92683},
        {"K1k5/8/P7/8/8/8/8/8 w - - 0 1", 6, 2217},
        {"8/k1P5/8/1K6/8/8/8/8 w - - 0 1", 7, 567584},
        {"8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1", 4, 23527},
    };
    for (const Case& c : cases) {
        Board* const b = board(0);
        load_fen(b, c.fen);
        const std::string mirrored = mirrored_fen(b);
        // Counted below the root, where perft prints nothing.
        const std::uint64_t n = perft(b, c.depth, 1);
        load_fen(b, mirrored.c_str());
        EXPECT_EQ(perft(b, c.depth, 1), n) << c.fen << " and " << mirrored << " depth " << c.depth;
        if (c.nodes) {
            EXPECT_EQ(n, c.nodes) << c.fen << " depth " << c.depth;
        }
    }
}

}  // namespace
