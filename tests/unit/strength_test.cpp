// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The strength levels: the handicap of a rating, and the weaker engine's
// choice among its best lines by dice that a new game restarts.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "board.h"
#include "strength.h"
#include "support.h"
#include "threads.h"
#include "tt.h"

// Compared and shown whole, the budget with the rest.
static bool operator==(const Handicap& a, const Handicap& b)
{
    return a.lines == b.lines && a.nodes == b.nodes && a.margin == b.margin;
}

static std::ostream& operator<<(std::ostream& os, const Handicap& h)
{
    return os << "{" << h.lines << ", " << h.nodes << ", " << h.margin << "}";
}

namespace {

// Between two calibrated levels the node budget and the margin move in step
// with the rating, in 1024ths, rounded down; below the lowest level it holds;
// at the top of the scale nothing is held back.
TEST(Strength, HandicapOfARating)
{
    struct Case {
        int elo;
        Handicap expected;
    };
    const Case cases[] = {
        {1350, {4, 10000, 100}},
        {1000, {4, 10000, 100}},    // below the scale: the lowest level
        {1475, {4, 15000, 80}},     // halfway from 1350 to 1600
        {1600, {4, 20000, 60}},
        {1750, {4, 185000, 39}},    // halfway from 1600 to 1900: 60 - 42 / 2
        {1900, {4, 350000, 18}},
        {2099, {4, 996191, 11}},    // t = 199 * 1024 / 200 = 1018
        {2100, {0, 0, 0}},
        {2500, {0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(handicap_for(c.elo, 1350, 2100), c.expected) << c.elo;
    EXPECT_EQ(handicap_for(1500, 2100, 2100).lines, 0) << "a scale without room holds nothing back";
}

class WeakerChoice : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        init_tables();
        ASSERT_TRUE(tt_alloc(16ull << 20));
    }
    static void TearDownTestSuite() { tt_free(); }

    // Searches `fen` for four lines, as a limited engine does, and reads them back.
    static move search_lines(const char* fen, int depth, std::vector<move>* moves, std::vector<int>* scores)
    {
        static Board board;
        load_fen(&board, fen);
        tt_clear();
        ::testing::internal::CaptureStdout();
        found = threads_search(&board, SearchLimits{0, 0, depth, 4, 0}, nullptr, 1);
        ::testing::internal::GetCapturedStdout();
        const int n = found.line_count < 4 ? found.line_count : 4;
        moves->assign(found.line_moves, found.line_moves + n);
        scores->assign(found.line_scores, found.line_scores + n);
        return found.best;
    }

    // The choices of a limited engine whose search answered `best` with the
    // lines of the last search.
    static std::vector<move> choices(move best, const Handicap& h, int count)
    {
        strength_reseed();
        SearchResult answered = found;
        answered.best = best;
        std::vector<move> out;
        for (int i = 0; i < count; ++i)
            out.push_back(weaker_choice(answered, h));
        return out;
    }

    static SearchResult found;
};

SearchResult WeakerChoice::found;

// Only lines closer to the best than the margin are chosen, and with a wide
// margin each of them at times; after a reseed the same choices come again.
TEST_F(WeakerChoice, AmongTheLinesWithinTheMargin)
{
    std::vector<move> moves;
    std::vector<int> scores;
    const move best = search_lines(StartFen, 5, &moves, &scores);
    ASSERT_EQ(moves.size(), 4u);
    ASSERT_TRUE(move_equal(moves[0], best));

    for (const int margin : {1, scores[0] - scores[1] + 1, 10000}) {
        const std::vector<move> picked = choices(best, Handicap{4, 0, margin}, 200);
        for (std::size_t i = 0; i < moves.size(); ++i) {
            const int behind = scores[0] - scores[i];
            const bool seen = std::any_of(picked.begin(), picked.end(), [&](move m) { return move_equal(m, moves[i]); });
            if (behind >= margin) {
                EXPECT_FALSE(seen) << "line " << i << " behind by " << behind << ", margin " << margin;
            } else if (margin == 10000 || i == 0) {
                EXPECT_TRUE(seen) << "line " << i << " behind by " << behind << ", margin " << margin;
            }
        }
        const std::vector<move> again = choices(best, Handicap{4, 0, margin}, 200);
        EXPECT_TRUE(std::equal(picked.begin(), picked.end(), again.begin(), again.end(), move_equal))
            << "the dice restart with the game";
    }
}

// A mate found is played, and a move that does not head the lines (the search
// stopped before they were complete) is kept.
TEST_F(WeakerChoice, KeepsAMateAndAMoveOfItsOwn)
{
    std::vector<move> moves;
    std::vector<int> scores;
    const move mate = search_lines("6k1/5ppp/8/8/8/8/8/R5K1 w - -", 4, &moves, &scores);
    ASSERT_GE(moves.size(), 2u);
    for (move m : choices(mate, Handicap{4, 0, 10000}, 50))
        EXPECT_TRUE(move_equal(m, mate));

    const move best = search_lines(StartFen, 4, &moves, &scores);
    ASSERT_EQ(moves.size(), 4u);
    for (move m : choices(moves[3], Handicap{4, 0, 10000}, 50))
        EXPECT_TRUE(move_equal(m, moves[3]));
    EXPECT_FALSE(move_equal(best, moves[3]));
}

}  // namespace
