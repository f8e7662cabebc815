// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Move ordering: what each mode generates, the ordering scores, selection by
// exchange, killers and the history table.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "board.h"
#include "movegen.h"
#include "movesort.h"
#include "psq.h"
#include "search.h"
#include "uci.h"
#include "support.h"

namespace {


// Checks how a list of moves is filled, scored and handed out, and how the killer and history data
// behind the scores are updated. Most tests load a position, fill the shared list with msl_init
// from a SearchInfo and the fixture's history table, then compare its entries with expected moves
// and scores. msl_next picks the next entry and advances idx, and msl_see then gives the exchange
// value of the entry just handed out. Picking reorders the entries, so generation order has to be
// read before the first msl_next, and a drained list needs another msl_init.
class MoveSortTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }
    void SetUp() override { history_clear(&History); }

    // A member rather than a static, so every test gets its own table; SetUp clears it before the
    // test body runs, which is why untouched quiet moves can be expected to score 0.
    HistoryTable History;

    static Board* load(const char* fen)
    {
        return load_board(fen);
    }

    // Hands out the same object on every call, allocated on the first one. Contents left by an
    // earlier test or mode stay in it until msl_init, or filling by hand, replaces them.
    static MoveSortList* list()
    {
        static std::unique_ptr<MoveSortList> msl(new MoveSortList);
        return msl.get();
    }
};

// Moves of msl_init in generation order.
std::vector<std::string> generated(Board* b, const MoveSortList* msl)
{
    // Walks the entries by index and leaves idx alone, so the list can still be handed out from
    // the start afterwards.
    std::vector<std::string> out;
    for (int i = 0; i < msl->count; ++i)
        out.push_back(coord(b, msl_move(msl, i)));
    return out;
}

// Every move of the list in the order msl_next hands them out.
std::vector<std::string> handed_out(Board* b, MoveSortList* msl)
{
    // Starts from the current idx and relies on msl_next advancing it by one per call, which ends
    // the loop. Moves already handed out are not repeated.
    std::vector<std::string> out;
    while (msl->idx < msl->count)
        out.push_back(coord(b, msl_next(b, msl)));
    return out;
}

// What the list holds for one of its entries.
struct Entry {
    move m;
    // Holds SeeUnknown as long as no exchange value has been stored for the entry.
    int see;
    int score;
};

// Copies the stored fields as they are. The exchange value is read through its slot and not
// through msl_see, which would compute a missing value and hide that it had been missing.
Entry at(MoveSortList* msl, int i)
{
    return {msl_move(msl, i), *msl_see_slot(msl, i), msl_score(msl, i)};
}

// Searches the whole list by coordinate text, so it finds an entry wherever the exchanges have
// moved it. The result is a copy, and is empty if the move was not generated.
std::optional<Entry> entry(Board* b, MoveSortList* msl, const std::string& text)
{
    for (int i = 0; i < msl->count; ++i)
        if (coord(b, msl_move(msl, i)) == text)
            return at(msl, i);
    return std::nullopt;
}

// ---------------------------------------------------------------------------

TEST_F(MoveSortTest, SelectionByExchange)
{
    struct Case {
        std::vector<int> scores;  // in generation order a, b, c, ...
        std::vector<int> order;   // indexes in the order they come out
    };
    // The orders follow from swapping whenever a later entry scores strictly higher than the one
    // at idx. With 1, 2, 2, 3 the first pass turns a b c d into b a c d and then d a c b, so the
    // next pass meets c before b: 3, 2, 1, 0. Finding the maximum first and swapping once would
    // give 3, 1, 2, 0 instead. Equal scores cause no swap, hence 0, 1, 2 for three fives.
    const Case cases[] = {
        {{1, 2, 2, 3}, {3, 2, 1, 0}},
        {{2, 3, 2}, {1, 0, 2}},
        {{5, 5, 5}, {0, 1, 2}},
        {{3, 1, 2}, {0, 2, 1}},
        {{-4, 7, -4, 7, 0}, {1, 3, 4, 0, 2}},
    };
    Board* b = load(StartFen);
    // Real legal moves serve as distinct labels for the scores; the position itself plays no part
    // in the expected order.
    move moves[MAX_MOVES];
    gen_legal(b, moves);
    for (const Case& c : cases) {
        MoveSortList* msl = list();
        // msl_init is bypassed here, so idx and count have to be set by hand before msl_next can
        // run.
        msl->idx = 0;
        msl->count = int(c.scores.size());
        for (std::size_t i = 0; i < c.scores.size(); ++i)
            msl_set(msl, int(i), moves[i], c.scores[i]);
        std::vector<int> order;
        for (std::size_t n = 0; n < c.scores.size(); ++n) {
            const move m = msl_next(b, msl);
            EXPECT_TRUE(move_equal(msl_move(msl, int(n)), m)) << "the entry is handed out in place";
            EXPECT_EQ(msl->idx, int(n + 1));
            // Translates the move back to its generation index, which works because no two of the
            // moves are equal.
            for (std::size_t i = 0; i < c.scores.size(); ++i)
                if (move_equal(m, moves[i]))
                    order.push_back(int(i));
        }
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(MoveSortTest, AllMovesInGenerationOrder)
{
    // Pieces, then pawns, then castling.
    Board* b = load("4k3/8/8/8/8/8/P7/RN2K2R w K -");
    SearchInfo si = {};
    MoveSortList* msl = list();
    msl_init(b, msl, MSL_ALL, &si, &History);
    // Within one piece the destinations run from a1 towards h8, rank by rank. Only the king's side
    // castling right is set, so e1c1 is absent.
    const std::vector<std::string> expected = {"b1d2", "b1a3", "b1c3", "h1f1", "h1g1", "h1h2", "h1h3", "h1h4",
                                               "h1h5", "h1h6", "h1h7", "h1h8", "e1d1", "e1f1", "e1d2", "e1e2",
                                               "e1f2", "a2a3", "a2a4", "e1g1"};
    EXPECT_EQ(generated(b, msl), expected);
    EXPECT_EQ(msl->idx, 0);
    // No captures, killers or history here: the scores stay 0 and no exchange value is worked out
    // in advance.
    for (int i = 0; i < msl->count; ++i) {
        EXPECT_EQ(at(msl, i).see, SeeUnknown);
        EXPECT_EQ(at(msl, i).score, 0);
    }
}

TEST_F(MoveSortTest, CaptureScores)
{
    // Both captures on d5 are answered by the c6 pawn. exd5 cxd5 Rxd5 gives 85 - 85 + 85 = 85,
    // while Rxd5 cxd5 exd5 gives 85 - 550 + 85 = -380.
    Board* b = load("4k3/8/2p5/3p4/4P3/8/8/3RK3 w - -");
    SearchInfo si = {};
    MoveSortList* msl = list();
    msl_init(b, msl, MSL_ALL, &si, &History);
    // exd5 wins a pawn (85: 2000), Rxd5 loses 380 (-8941.17 truncated).
    const std::optional<Entry> pawn = entry(b, msl, "e4d5");
    const std::optional<Entry> rook = entry(b, msl, "d1d5");
    ASSERT_TRUE(pawn && rook);
    EXPECT_EQ(pawn->see, 85);
    EXPECT_EQ(pawn->score, 2000);
    EXPECT_EQ(rook->see, -380);
    EXPECT_EQ(rook->score, -8941);
    // The quiet moves score 0 and fall between the winning and the losing capture, so checking
    // both ends is enough.
    const std::vector<std::string> order = handed_out(b, msl);
    EXPECT_EQ(order.front(), "e4d5");
    EXPECT_EQ(order.back(), "d1d5");
}

TEST_F(MoveSortTest, TableMoveFirstEvenWhenLosing)
{
    // Without a pawn on e4 nothing retakes on d5, so the rook capture costs 85 - 550 = -465.
    Board* b = load("4k3/8/2p5/3p4/8/8/8/3RK3 w - -");
    SearchInfo si = {};
    MoveSortList* msl = list();
    msl_init(b, msl, MSL_ALL, &si, &History);
    EXPECT_EQ(handed_out(b, msl).back(), "d1d5");

    si.tt_move = find_move(b, "d1d5");
    // The call above drained the list; filling it again resets idx and lets the new table move
    // enter the scores.
    msl_init(b, msl, MSL_ALL, &si, &History);
    EXPECT_EQ(coord(b, msl_next(b, msl)), "d1d5");
    // The table move's score replaces the one its exchange value would give, but the exchange
    // value itself is still reported as the loss it is.
    EXPECT_EQ(at(msl, 0).score, 65534000);
    EXPECT_EQ(msl_see(b, msl), -465);

    // A quiet table move too, ahead of a winning capture.
    Board* c = load("4k3/8/8/3n4/4P3/8/8/4K3 w - -");
    si.tt_move = find_move(c, "e1d1");
    msl_init(c, msl, MSL_ALL, &si, &History);
    EXPECT_EQ(coord(c, msl_next(c, msl)), "e1d1");
    EXPECT_EQ(coord(c, msl_next(c, msl)), "e4d5");
}

TEST_F(MoveSortTest, KillersAndHistory)
{
    Board* b = load(StartFen);
    SearchInfo si = {};
    // The killers score 1999 and 1998, just under the history cap of 2000. A quiet move at the cap
    // therefore precedes them, and one with 1500 follows.
    si.killer[0] = find_move(b, "e2e4");
    si.killer[1] = find_move(b, "d2d4");
    history_update(&History, b, find_move(b, "g1f3"), 5000);  // clamped to the cap
    history_update(&History, b, find_move(b, "c2c4"), 1500);
    history_update(&History, b, find_move(b, "a2a3"), -30);
    EXPECT_EQ(get_history(&History, b, find_move(b, "g1f3")), 2000);
    MoveSortList* msl = list();
    msl_init(b, msl, MSL_ALL, &si, &History);
    EXPECT_EQ(entry(b, msl, "g1f3")->score, 2000);
    EXPECT_EQ(entry(b, msl, "e2e4")->score, 1999);
    EXPECT_EQ(entry(b, msl, "d2d4")->score, 1998);
    EXPECT_EQ(entry(b, msl, "c2c4")->score, 1500);
    EXPECT_EQ(entry(b, msl, "a2a3")->score, -30);
    const std::vector<std::string> order = handed_out(b, msl);
    ASSERT_EQ(order.size(), 20u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4),
              (std::vector<std::string>{"g1f3", "e2e4", "d2d4", "c2c4"}));
    // The moves without history score 0, so the negative entry puts a2a3 behind them all.
    EXPECT_EQ(order.back(), "a2a3");
}

TEST_F(MoveSortTest, HistoryCapTiesWithAPawnCapture)
{
    // A quiet move at the cap scores like a capture winning exactly a pawn;
    // the one generated first keeps the lead. Both are ahead of the killers.
    Board* b = load("4k3/8/8/3p4/4P3/8/8/1N2K3 w - -");
    SearchInfo si = {};
    si.killer[0] = find_move(b, "e1e2");
    history_update(&History, b, find_move(b, "b1c3"), 2000);
    MoveSortList* msl = list();
    msl_init(b, msl, MSL_ALL, &si, &History);
    EXPECT_EQ(entry(b, msl, "e4d5")->score, 2000);
    // Pieces are generated before pawns, so b1c3 reaches the front first and e4d5, with an equal
    // score, does not displace it.
    const std::vector<std::string> order = handed_out(b, msl);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 3),
              (std::vector<std::string>{"b1c3", "e4d5", "e1e2"}));
}

TEST_F(MoveSortTest, TacticalModesOutsideCheck)
{
    // Promotions with and without capture, en passant, castling, a quiet check.
    Board* b = load("n3k3/1P6/8/3pP3/8/8/8/R3K2R w KQ d6");
    SearchInfo si = {};
    MoveSortList* msl = list();

    msl_init(b, msl, MSL_ALL, &si, &History);
    const std::vector<std::string> all = generated(b, msl);
    const std::set<std::string> all_set(all.begin(), all.end());
    for (const char* m : {"e5d6", "b7b8n", "b7b8r", "b7b8b", "b7a8n", "e1g1", "e1c1", "a1a2"})
        EXPECT_TRUE(all_set.count(m)) << m;
    // A set drops duplicates, so equal sizes show that no move was generated twice.
    EXPECT_EQ(all.size(), all_set.size());

    msl_init(b, msl, MSL_CAPTURES, &si, &History);
    // Outside check this mode leaves out en passant and under-promotions, but keeps the queen
    // promotion without capture.
    EXPECT_EQ(generated(b, msl), (std::vector<std::string>{"a1a8", "b7a8q", "b7b8q"}));
    // Least valuable attacker, most valuable victim (promotion included); the
    // exchange value waits until the move is handed out.
    EXPECT_EQ(entry(b, msl, "a1a8")->score, 2 + 8 * 2);
    // The three scores are 18 for a1a8, 52 for b7a8q and 36 for b7b8q, so the capturing promotion
    // comes out first.
    EXPECT_EQ(entry(b, msl, "b7a8q")->score, 4 + 8 * (2 + 4));
    EXPECT_EQ(entry(b, msl, "b7b8q")->score, 4 + 8 * 4);
    for (int i = 0; i < msl->count; ++i)
        EXPECT_EQ(at(msl, i).see, SeeUnknown);
    const move first = msl_next(b, msl);
    EXPECT_EQ(coord(b, first), "b7a8q");
    // Computed when the search first reads it, then kept in the entry.
    EXPECT_EQ(at(msl, 0).see, SeeUnknown);
    EXPECT_EQ(msl_see(b, msl), see_move(b, first));
    EXPECT_EQ(at(msl, 0).see, see_move(b, first));

    si.killer[0] = find_move(b, "e1c1");
    msl_init(b, msl, MSL_CAPTURES_CHECKS, &si, &History);
    const std::vector<std::string> checks = generated(b, msl);
    const std::set<std::string> checks_set(checks.begin(), checks.end());
    // Neither castling move gives check here, yet this mode generates both. h1h8 is the quiet
    // check; en passant and under-promotions are still left out.
    EXPECT_EQ(checks_set, (std::set<std::string>{"a1a8", "b7a8q", "b7b8q", "e1g1", "e1c1", "h1h8"}));
    EXPECT_EQ(checks.size(), checks_set.size());
    // Castling is scored like any quiet move.
    EXPECT_EQ(entry(b, msl, "e1g1")->score, 0);
    EXPECT_EQ(entry(b, msl, "e1c1")->score, 1999);
    // Unlike the captures-only mode, this one scores captures by exchange value: the undefended
    // knight gives 340 * 2000 / 85 = 8000.
    EXPECT_EQ(entry(b, msl, "a1a8")->score, see_move(b, find_move(b, "a1a8")) * 2000 / 85);
}

TEST_F(MoveSortTest, EvasionsInEveryMode)
{
    // In check every mode generates all evasions, en passant and
    // under-promotions included, and scores captures by exchange value.
    struct Case {
        const char* fen;
        std::set<std::string> moves;
    };
    // In the first position the d5 pawn gives check and can be taken en passant; in the second the
    // d8 rook can be taken with any of four promotions. Both would lose moves if the filters used
    // outside check applied.
    const Case cases[] = {
        {"8/8/8/3pP3/4K3/8/8/7k w - d6", {"e4d3", "e4e3", "e4f3", "e4d4", "e4f4", "e4d5", "e4f5", "e5d6"}},
        {"3rk3/2P5/8/8/8/8/8/3K4 w - -", {"c7d8q", "c7d8n", "c7d8r", "c7d8b", "d1c1", "d1c2", "d1e1", "d1e2"}},
    };
    for (const Case& c : cases) {
        Board* b = load(c.fen);
        SearchInfo si = {};
        MoveSortList* msl = list();
        for (int mode : {MSL_ALL, MSL_CAPTURES_CHECKS, MSL_CAPTURES}) {
            msl_init(b, msl, mode, &si, &History);
            const std::vector<std::string> got = generated(b, msl);
            EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), c.moves) << c.fen << " mode " << mode;
            for (int i = 0; i < msl->count; ++i)
                if (const Entry e = at(msl, i); is_cop(e.m)) {
                    // The slot is read directly, so this also shows that the value was stored
                    // during filling, even in the captures-only mode that defers it outside check.
                    EXPECT_EQ(e.see, see_move(b, e.m)) << c.fen << " mode " << mode;
                    EXPECT_EQ(e.score, e.see * 2000 / 85) << c.fen << " mode " << mode;
                }
        }
    }
    Board* b = load("8/8/8/3pP3/4K3/8/8/7k w - d6");
    SearchInfo si = {};
    MoveSortList* msl = list();
    msl_init(b, msl, MSL_CAPTURES, &si, &History);
    EXPECT_EQ(entry(b, msl, "e5d6")->score, 2000);
}

TEST_F(MoveSortTest, HandedOutMovesCarryCheckAndExchange)
{
    Board* b = load("4k3/8/8/2p5/8/5N2/8/R3K3 w - -");
    SearchInfo si = {};
    MoveSortList* msl = list();
    msl_init(b, msl, MSL_ALL, &si, &History);
    // These flags make the test fail if the moves examined in the branches below never turn up.
    bool seen_check = false, seen_loss = false;
    while (msl->idx < msl->count) {
        const move m = msl_next(b, msl);
        // Has to follow msl_next, since it refers to the entry just handed out, the one at idx -
        // 1. Quiet moves get a value too: the knight on d4 falls to the c5 pawn for -340.
        const int see = msl_see(b, msl);
        EXPECT_NE(see, SeeUnknown);
        EXPECT_EQ(int(at(msl, msl->idx - 1).m.check), int(m.check)) << "the list keeps the check field";
        const std::string text = coord(b, m);
        if (text == "a1a8") {
            EXPECT_EQ(m.check, 1u);
            seen_check = true;
        } else if (text == "f3d4") {
            EXPECT_EQ(see, -340);
            EXPECT_EQ(m.check, 0u);
            seen_loss = true;
        } else if (text == "f3e5") {
            EXPECT_EQ(see, 0);
        }
    }
    EXPECT_TRUE(seen_check);
    EXPECT_TRUE(seen_loss);
}

TEST_F(MoveSortTest, UpdateKillers)
{
    Board* b = load(StartFen);
    const move a = find_move(b, "e2e4"), c = find_move(b, "d2d4"), d = find_move(b, "g1f3");
    SearchInfo si = {};
    update_killers(&si, a);
    EXPECT_TRUE(move_equal(si.killer[0], a));
    EXPECT_TRUE(move_equal(si.killer[1], NoMove));
    update_killers(&si, c);
    EXPECT_TRUE(move_equal(si.killer[0], c));
    EXPECT_TRUE(move_equal(si.killer[1], a));
    // The current first killer changes nothing.
    move c_checked = c;
    // The same move with a different check field still counts as the current first killer;
    // otherwise it would fill both slots and push out e2e4.
    c_checked.check = 1;
    update_killers(&si, c_checked);
    EXPECT_TRUE(move_equal(si.killer[0], c));
    EXPECT_TRUE(move_equal(si.killer[1], a));
    // Another move pushes the first down; the old second is lost.
    update_killers(&si, d);
    EXPECT_TRUE(move_equal(si.killer[0], d));
    EXPECT_TRUE(move_equal(si.killer[1], c));
    // The second killer again moves up.
    update_killers(&si, c);
    EXPECT_TRUE(move_equal(si.killer[0], c));
    // The former first killer takes the second slot, so the pair is swapped and no move is held
    // twice.
    EXPECT_TRUE(move_equal(si.killer[1], d));
}

TEST_F(MoveSortTest, HistoryUpdatesAreClamped)
{
    Board* b = load(StartFen);
    const move nf3 = find_move(b, "g1f3");
    history_update(&History, b, nf3, 25);
    history_update(&History, b, nf3, 25);
    EXPECT_EQ(get_history(&History, b, nf3), 50);
    EXPECT_EQ(History.score[White][Knight * 64 + F3], 50);
    // 50 + 1999 would be 2049, so the sum stops at 2000.
    history_update(&History, b, nf3, 1999);
    EXPECT_EQ(get_history(&History, b, nf3), 2000);
    history_update(&History, b, nf3, -25);
    EXPECT_EQ(get_history(&History, b, nf3), 1975);
    history_update(&History, b, nf3, -10000);
    EXPECT_EQ(get_history(&History, b, nf3), -2000);
    // The clamp applies to the sum and not to the step: -2000 + 3000 = 1000, whereas a step cut to
    // 2000 would end at 0.
    history_update(&History, b, nf3, 3000);
    EXPECT_EQ(get_history(&History, b, nf3), 1000);

    // Indexed by side to move, piece and destination: Black's knight to f6
    // is a separate entry, and so is a white knight reaching f3 from h2.
    play(b, nf3);
    // Looked up after the white move has been played, because g8f6 is legal only with Black to
    // move.
    const move nf6 = find_move(b, "g8f6");
    EXPECT_EQ(get_history(&History, b, nf6), 0);
    history_update(&History, b, nf6, -40);
    EXPECT_EQ(History.score[Black][Knight * 64 + F6], -40);
    EXPECT_EQ(History.score[White][Knight * 64 + F3], 1000);
    // Taking the move back leaves the history as it is, and returns the turn to White so that the
    // lookup of g1f3 reads White's entry again.
    undo(b);
    EXPECT_EQ(get_history(&History, b, nf3), 1000);

    history_clear(&History);
    EXPECT_EQ(get_history(&History, b, nf3), 0);
    EXPECT_EQ(History.score[Black][Knight * 64 + F6], 0);
}

}  // namespace
