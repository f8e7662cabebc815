// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The two ways of making a move: play derives the pins, discovered-check
// candidates, attacked squares and the opponent's attack sets at once;
// play_searched finds only the checkers and leaves the rest to be computed on
// first use.  Whenever the sets are asked for, both ways must hold the same
// position and the same sets.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board.h"
#include "eval.h"
#include "movegen.h"
#include "support.h"

namespace {

class PlayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }

    static Board* board(int i)
    {
        static std::unique_ptr<Board[]> boards(new Board[2]);
        return &boards[i];
    }
};

// The names of the fields in which two boards differ: those both ways of
// making a move keep up to date, and with `derived` the sets that
// play_searched leaves for later.
std::string differences(const Board* a, const Board* b, bool derived)
{
    std::string d;
    auto same = [&d](bool equal, const char* what) {
        if (!equal)
            d += d.empty() ? what : std::string(", ") + what;
    };
    same(!std::memcmp(a->b, b->b, sizeof a->b), "piece sets");
    same(!std::memcmp(a->all, b->all, sizeof a->all), "colour sets");
    same(!std::memcmp(a->piece_on, b->piece_on, sizeof a->piece_on), "piece_on");
    same(!std::memcmp(a->king_pos, b->king_pos, sizeof a->king_pos), "king_pos");
    same(a->turn == b->turn, "turn");
    same(a->st - a->game_stack == b->st - b->game_stack, "ply");
    const GameState &x = *a->st, &y = *b->st;
    same(x.epsq == y.epsq, "epsq");
    same(x.crights == y.crights, "crights");
    same(move_to_bits(x.last_move) == move_to_bits(y.last_move), "last_move");
    same(x.key == y.key, "key");
    same(x.kpkey == y.kpkey, "kpkey");
    same(x.occ == y.occ, "occ");
    same(x.checkers == y.checkers, "checkers");
    same(x.rule50 == y.rule50, "rule50");
    for (int c = White; c <= Black; ++c) {
        same(x.psq[c].op == y.psq[c].op && x.psq[c].eg == y.psq[c].eg, "psq");
        same(x.piece_psq[c] == y.piece_psq[c], "piece_psq");
    }
    if (derived) {
        same(x.sets_ready == y.sets_ready, "sets_ready");
        same(x.pinned == y.pinned, "pinned");
        same(x.dcheckers == y.dcheckers, "dcheckers");
        same(x.attacked == y.attacked, "attacked");
        same(!std::memcmp(x.attacks, y.attacks, sizeof x.attacks), "attacks");
    }
    return d;
}

// Castling, en passant and promotions are taken whenever they turn up, captures
// one time in two: random games would meet them too rarely otherwise.
move pick(const std::vector<move>& moves, std::uint64_t& seed)
{
    std::vector<move> special, captures;
    for (move m : moves) {
        if (is_castling(m) || m.ep || m.promotion != NoPiece)
            special.push_back(m);
        else if (m.capture != NoPiece)
            captures.push_back(m);
    }
    const std::vector<move>& pool = !special.empty()              ? special
        : !captures.empty() && next_random(seed) % 2 ? captures
                                                                  : moves;
    return pool[next_random(seed) % pool.size()];
}

// Random games played both ways side by side, with null moves and take-backs
// (so that state slots are used again after a deeper line), the deferred sets
// completed at random moments: sometimes through the evaluation, which
// computes the missing attack sets along with the mobility, sometimes
// directly, sometimes not before the next move.
TEST_F(PlayTest, PlaySearchedDerivesWhatPlayDerives)
{
    constexpr const char* starts[] = {
        StartFen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1",
        "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",
    };
    Board* const eager = board(0);
    Board* const lazy = board(1);
    std::uint64_t seed = 0x853c49e6748fea9bull;
    int castles = 0, en_passant = 0, promotions = 0, checks = 0, nulls = 0, undos = 0;
    for (const char* start : starts)
        for (int g = 0; g < 40; ++g) {
            load_fen(eager, start);
            load_fen(lazy, start);
            for (int step = 0; step < 120; ++step) {
                const int ply = int(eager->st - eager->game_stack);
                const std::uint64_t r = next_random(seed) % 16;
                const std::vector<move> moves = legal_moves(eager);
                std::string what;
                if ((r == 0 && ply > 0) || (moves.empty() && ply > 0)) {
                    undo(eager);
                    undo(lazy);
                    ++undos;
                    what = "undo";
                } else if (moves.empty())
                    break;
                else if (r == 1 && !board_is_check(eager) && ply > 0) {
                    play(eager, NoMove);
                    play_searched(lazy, NoMove);
                    ++nulls;
                    what = "null move";
                } else {
                    // The check field is filled in as the move list hands
                    // the searched move out.
                    move m = pick(moves, seed);
                    m.check = is_check(eager, m);
                    what = fen_of(eager) + " " + coord(eager, m);
                    castles += is_castling(m);
                    en_passant += m.ep;
                    promotions += m.promotion != NoPiece;
                    checks += m.check != NoCheck;
                    play(eager, m);
                    play_searched(lazy, m);
                }
                ASSERT_EQ(differences(eager, lazy, false), "") << what;

                const std::uint64_t when = next_random(seed) % 3;
                if (when == 0 && !board_is_check(eager)) {
                    EXPECT_EQ(calc_eval_baseline(lazy), calc_eval_baseline(eager)) << what;
                    complete_sets(lazy);
                } else if (when == 1) {
                    complete_attacks(lazy);
                    complete_sets(lazy);
                } else
                    continue;
                complete_attacks(eager);
                ASSERT_EQ(differences(eager, lazy, true), "") << what;
            }
        }
    // The games did meet what they are meant to.
    EXPECT_GE(castles, 100);
    EXPECT_GE(en_passant, 30);
    EXPECT_GE(promotions, 200);
    EXPECT_GE(checks, 500);
    EXPECT_GE(nulls, 500);
    EXPECT_GE(undos, 500);
}

}  // namespace
