// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Legal move generation: perft counts, the root listing of perft, and the
// special cases of the generators (pins, en passant, evasions, castling,
// quiet checks).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "board.h"
#include "movegen.h"
#include "psq.h"
#include "uci.h"
#include "support.h"

namespace {

constexpr const char* Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";

class MovegenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }

    static Board* load(const char* fen)
    {
        return load_board(fen);
    }
};

std::vector<std::string> texts(const Board* b, const move* begin, const move* end)
{
    std::vector<std::string> out;
    for (const move* m = begin; m != end; ++m)
        out.push_back(coord(b, *m));
    return out;
}

std::vector<std::string> legal_texts(const Board* b)
{
    move list[MAX_MOVES];
    const move* end = gen_legal(b, list);
    return texts(b, list, end);
}

std::set<std::string> as_set(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

bool contains(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    EXPECT_EQ(start, text.size()) << "output does not end with a newline";
    return lines;
}

// perft's root listing, captured.
std::vector<std::string> root_listing(Board* b, int depth, std::uint64_t* count = nullptr)
{
    testing::internal::CaptureStdout();
    const std::uint64_t n = perft(b, depth, 0);
    if (count)
        *count = n;
    return lines_of(testing::internal::GetCapturedStdout());
}

// ---------------------------------------------------------------------------
// perft

TEST_F(MovegenTest, PerftReferenceCounts)
{
    struct Case {
        const char* fen;
        int depth;
        std::uint64_t nodes;
    };
    const Case cases[] = {
        {StartFen, 1, 20},
        {StartFen, 2, 400},
        {StartFen, 3, 8902},
        {StartFen, 4, 197281},
        {Kiwipete, 1, 48},
        {Kiwipete, 2, 2039},
        {Kiwipete, 3, 97862},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 1, 14},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 2, 191},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 3, 2812},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 4, 43238},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 1, 6},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 2, 264},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 1, 44},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2, 1486},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 1, 46},
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 2, 2079},
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 89890},
        // The same positions seen from the other side.
        {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 3, 9467},
        {"8/8/8/8/8/8/8/K6k w - -", 1, 3},
        // Stalemate and mate have no moves.
        {"7k/5Q2/6K1/8/8/8/8/8 b - -", 1, 0},
        {"7k/6Q1/6K1/8/8/8/8/8 b - -", 2, 0},
    };
    for (const Case& c : cases) {
        Board* b = load(c.fen);
        testing::internal::CaptureStdout();
        const std::uint64_t n = perft(b, c.depth, 0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(n, c.nodes) << c.fen << " depth " << c.depth;
        EXPECT_EQ(b->st - b->game_stack, 0) << "perft leaves the board as it found it";
    }
}

// count_legal against the generator at every node of the reference trees, two
// plies deep (pins, en passant, promotions, castling and checks all occur), in
// both compiled copies: the one for the counting instruction and the baseline.
TEST_F(MovegenTest, CountLegalMatchesTheGenerator)
{
    for (const char* fen : {StartFen, Kiwipete, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
                            "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                            "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
                            "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
                            "7k/5Q2/6K1/8/8/8/8/8 b - -"}) {
        Board* b = load(fen);
        auto walk = [&](auto&& self, int depth) -> void {
            move list[MAX_MOVES];
            const move* end = gen_legal(b, list);
            EXPECT_EQ(count_legal(b), end - list) << fen << " after " << b->st - b->game_stack << " plies";
            EXPECT_EQ(count_legal_baseline(b), end - list) << fen << " after " << b->st - b->game_stack
                                                           << " plies, baseline copy";
            if (depth == 0)
                return;
            for (const move* m = list; m != end; ++m) {
                play(b, *m);
                self(self, depth - 1);
                undo(b);
            }
        };
        walk(walk, 2);
        if (HasFailure())
            return;
    }
}

TEST_F(MovegenTest, PerftBelowTheRootPrintsNothing)
{
    Board* b = load(Kiwipete);
    testing::internal::CaptureStdout();
    EXPECT_EQ(perft(b, 2, 1), 2039u);
    EXPECT_EQ(perft(b, 1, 3), 48u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// ---------------------------------------------------------------------------
// The root listing

TEST_F(MovegenTest, StartPositionListing)
{
    const std::vector<std::string> expected = {
        "Nb1a3", "Nb1c3", "Ng1f3", "Ng1h3", "a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3",
        "g2g3",  "h2h3",  "a2a4",  "b2b4",  "c2c4", "d2d4", "e2e4", "f2f4", "g2g4", "h2h4",
    };
    Board* b = load(StartFen);
    EXPECT_EQ(root_listing(b, 1), expected);

    // Depth 0 counts and lists like depth 1.
    std::uint64_t n = 0;
    EXPECT_EQ(root_listing(b, 0, &n), expected);
    EXPECT_EQ(n, 20u);

    // From depth 2 on, each line carries a tab and the count below the move.
    std::vector<std::string> with_counts;
    for (const std::string& m : expected)
        with_counts.push_back(m + "\t20");
    EXPECT_EQ(root_listing(b, 2, &n), with_counts);
    EXPECT_EQ(n, 400u);

    const unsigned depth3[] = {400, 440, 440, 400, 380, 420, 420, 539, 599, 380,
                               420, 380, 420, 421, 441, 560, 600, 401, 421, 420};
    with_counts.clear();
    for (std::size_t i = 0; i < expected.size(); ++i)
        with_counts.push_back(expected[i] + "\t" + std::to_string(depth3[i]));
    EXPECT_EQ(root_listing(b, 3, &n), with_counts);
    EXPECT_EQ(n, 8902u);
}

TEST_F(MovegenTest, ListingForms)
{
    struct Case {
        const char* fen;
        std::vector<std::string> first;  // the listing starts with these lines
        std::vector<std::string> somewhere;
    };
    const Case cases[] = {
        // Castling first, king side before queen side.
        {Kiwipete, {"OO", "OOO"}, {"Ne5xd7", "Ne5xf7", "Be2xa6", "d5xe6", "g2xh3", "Qf3xf6"}},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq -", {"OO", "OOO"}, {"b4xc3", "h3xg2"}},
        // Castling giving check by the rook.
        {"5k2/8/8/8/8/8/8/4K2R w K -", {"OO+"}, {"Rh1h8+", "Ke1f1"}},
        {"8/8/8/8/8/8/8/R3K2k w Q -", {"OOO+"}, {"Ke1d1"}},
        // Bishop takes with check; castling still first.
        {"r1bqkbnr/ppp2ppp/2np4/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq -", {"OO"}, {"Bb5xc6+", "Bb5a4", "Nf3xe5"}},
        // En passant.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", {}, {"e5xd6/ep", "e5e6"}},
        {"4k3/8/8/8/3pP3/8/8/3QK3 b - e3", {}, {"d4xe3/ep"}},
        // Discovered check by en passant along the rank.
        {"8/8/8/K2pP2k/8/8/8/8 w - d6", {}, {"e5xd6/ep"}},
        {"8/8/8/R2pP2k/8/8/8/K7 w - d6", {}, {"e5xd6/ep+"}},
        // Promotions with and without check.
        {"8/2k1P3/8/8/8/8/8/K7 w - -", {}, {"e7e8=Q", "e7e8=N+", "e7e8=R", "e7e8=B"}},
        {"3q4/4P3/8/8/7k/8/8/K7 w - -", {}, {"e7xd8=Q+", "e7xd8=N", "e7xd8=R", "e7xd8=B+", "e7e8=Q", "e7e8=N"}},
    };
    for (const Case& c : cases) {
        Board* b = load(c.fen);
        const std::vector<std::string> listing = root_listing(b, 1);
        ASSERT_GE(listing.size(), c.first.size()) << c.fen;
        for (std::size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(listing[i], c.first[i]) << c.fen;
        for (const std::string& s : c.somewhere)
            EXPECT_TRUE(contains(listing, s)) << c.fen << ": no " << s;
    }
}

TEST_F(MovegenTest, PromotionOrder)
{
    // Queen, knight, rook, bishop, one after another.
    Board* b = load("8/4P3/8/8/8/8/k7/4K3 w - -");
    const std::vector<std::string> listing = root_listing(b, 1);
    const auto q = std::find(listing.begin(), listing.end(), "e7e8=Q");
    ASSERT_NE(q, listing.end());
    ASSERT_LE(q + 4, listing.end());
    EXPECT_EQ(std::vector<std::string>(q, q + 4), (std::vector<std::string>{"e7e8=Q", "e7e8=N", "e7e8=R", "e7e8=B"}));

    // With the king on h5 the queen and the bishop give check.
    b = load("8/4P3/8/7k/8/8/8/4K3 w - -");
    const std::vector<std::string> checks = root_listing(b, 1);
    const auto q2 = std::find(checks.begin(), checks.end(), "e7e8=Q+");
    ASSERT_NE(q2, checks.end());
    ASSERT_LE(q2 + 4, checks.end());
    EXPECT_EQ(std::vector<std::string>(q2, q2 + 4),
              (std::vector<std::string>{"e7e8=Q+", "e7e8=N", "e7e8=R", "e7e8=B+"}));
}

TEST_F(MovegenTest, ListingOrderFollowsThePieces)
{
    // Castling, then knights, rooks and queens on lines, bishops and queens on
    // diagonals, the king, then pawns by destination square.
    Board* b = load("4k3/8/8/8/8/8/P7/RN2K2R w K -");
    std::vector<std::string> expected = {"OO", "Nb1d2", "Nb1a3", "Nb1c3", "Rh1f1", "Rh1g1",
                                         "Rh1h2", "Rh1h3", "Rh1h4", "Rh1h5", "Rh1h6", "Rh1h7", "Rh1h8+",
                                         "Ke1d1", "Ke1f1", "Ke1d2", "Ke1e2", "Ke1f2", "a2a3", "a2a4"};
    EXPECT_EQ(root_listing(b, 1), expected);
}

// ---------------------------------------------------------------------------
// Generators

TEST_F(MovegenTest, EnPassantExposure)
{
    struct Case {
        const char* fen;
        const char* capture;
        bool generated;
    };
    const Case cases[] = {
        // Both pawns would leave the fifth rank between king and rook.
        {"8/8/8/KPp4r/8/8/8/7k w - c6", "b5c6", false},
        {"8/8/8/KPp5/8/8/8/7k w - c6", "b5c6", true},
        {"8/8/8/rPp4K/8/8/8/7k w - c6", "b5c6", false},
        {"8/8/8/K1pP3q/8/8/8/7k w - c6", "d5c6", false},
        // A black piece between still shields the king.
        {"8/8/8/KPp1n2r/8/8/8/7k w - c6", "b5c6", true},
        // Black: the white queen on the rank.
        {"7K/8/8/8/k2pP2Q/8/8/8 b - e3", "d4e3", false},
        // The captured pawn shielded the king on a diagonal.
        {"8/5b2/8/3pP3/8/1K6/8/7k w - d6", "e5d6", false},
        {"8/8/8/3pP3/8/1K6/8/7k w - d6", "e5d6", true},
        // A pinned capturer may take along the pin line, and only there.
        {"1b6/8/8/3pP3/8/8/7K/k7 w - d6", "e5d6", true},
        {"8/6b1/8/3pP3/8/2K5/8/7k w - d6", "e5d6", false},
        {"4r3/8/8/3pP3/8/8/8/4K2k w - d6", "e5d6", false},
    };
    for (const Case& c : cases) {
        const Board* b = load(c.fen);
        EXPECT_EQ(contains(legal_texts(b), c.capture), c.generated) << c.fen;
    }
}

TEST_F(MovegenTest, PinnedPieces)
{
    struct Case {
        const char* fen;
        const char* from;
        std::set<std::string> moves;  // all moves of the piece on `from`
    };
    const Case cases[] = {
        // The rook moves along the pin, up to and including the pinner.
        {"4r2k/8/8/8/8/8/4R3/4K3 w - -", "e2", {"e2e3", "e2e4", "e2e5", "e2e6", "e2e7", "e2e8"}},
        // A pinned knight never moves.
        {"4r2k/8/8/8/8/8/4N3/4K3 w - -", "e2", {}},
        // A bishop pinned on a file cannot move; on its diagonal it can.
        {"4r2k/8/8/8/8/8/4B3/4K3 w - -", "e2", {}},
        {"7k/8/8/8/8/2b5/3B4/4K3 w - -", "d2", {"d2c3"}},
        {"7k/8/8/b7/8/8/3Q4/4K3 w - -", "d2", {"d2c3", "d2b4", "d2a5"}},
        // A pinned pawn: pushes along a file pin, captures the pinner diagonally.
        {"4r2k/8/8/8/8/8/4P3/4K3 w - -", "e2", {"e2e3", "e2e4"}},
        {"4r2k/8/8/8/8/3p4/4P3/4K3 w - -", "e2", {"e2e3", "e2e4"}},
        {"7k/8/8/8/8/5b2/4P3/3K4 w - -", "e2", {"e2f3"}},
        {"7k/8/8/8/8/8/r2PK3/8 w - -", "d2", {}},
        // A black pinned piece.
        {"4k3/4q3/8/8/8/8/8/4RK2 b - -", "e7", {"e7e6", "e7e5", "e7e4", "e7e3", "e7e2", "e7e1"}},
    };
    for (const Case& c : cases) {
        const Board* b = load(c.fen);
        std::set<std::string> got;
        for (const std::string& m : legal_texts(b))
            if (m.compare(0, 2, c.from) == 0)
                got.insert(m);
        EXPECT_EQ(got, c.moves) << c.fen;
    }
}

TEST_F(MovegenTest, Evasions)
{
    struct Case {
        const char* fen;
        std::set<std::string> moves;  // every legal move
    };
    const Case cases[] = {
        // Double check by rook and knight: the king alone moves (the bishop
        // could take the knight, the rook could block, in single check).
        {"4r2k/8/8/8/R7/3n4/8/4KB2 w - -", {"e1d1", "e1d2"}},
        // Knight check: capture or step away, no block.
        {"4k3/8/8/8/8/5n2/8/R3K2R w KQ -", {"e1d1", "e1e2", "e1f1", "e1f2"}},
        {"4k3/8/8/8/8/5n2/6P1/4K3 w - -", {"g2f3", "e1d1", "e1e2", "e1f1", "e1f2"}},
        // Rook check along the rank: the square behind the king is refused.
        {"8/8/8/8/r3K3/8/8/7k w - -", {"e4d3", "e4e3", "e4f3", "e4d5", "e4e5", "e4f5"}},
        // A pawn that just double-stepped with check is taken en passant.
        {"8/8/8/3pP3/4K3/8/8/7k w - d6", {"e4d3", "e4e3", "e4f3", "e4d4", "e4f4", "e4d5", "e4f5", "e5d6"}},
        // Interposing by a pawn push, a double step, a capture and promotions.
        {"4k3/8/8/8/8/8/1P6/K6r w - -", {"a1a2"}},
        {"4k3/8/8/8/8/K6r/2P5/8 w - -", {"a3a2", "a3b2", "a3a4", "a3b4", "c2c3"}},
        {"4k3/8/8/8/K6r/8/2P5/8 w - -", {"a4a3", "a4b3", "a4a5", "a4b5", "c2c4"}},
        // The king may not step to the square behind it on the checking rank.
        {"4k3/8/8/8/8/8/3P4/r3K3 w - -", {"e1e2", "e1f2"}},
        {"4k3/8/8/b7/8/8/2P5/4K3 w - -", {"c2c3", "e1d1", "e1e2", "e1f1", "e1f2"}},
        {"3rk3/2P5/8/8/8/8/8/3K4 w - -", {"c7d8q", "c7d8n", "c7d8r", "c7d8b", "d1c1", "d1c2", "d1e1", "d1e2"}},
        // The king takes an undefended checker, not a defended one.
        {"4k3/8/8/8/8/8/4r3/4K3 w - -", {"e1e2", "e1d1", "e1f1"}},
        {"4k3/8/8/8/8/3b4/4r3/4K3 w - -", {"e1d1", "e1f1"}},
        {"4k3/8/8/8/8/8/3q4/4K3 w - -", {"e1d2", "e1f1"}},
        {"4k3/8/8/8/8/8/8/q3K3 w - -", {"e1d2", "e1e2", "e1f2"}},
        // Nor may it step back along a diagonal check.
        {"4k3/8/8/b7/8/8/8/4K3 w - -", {"e1d1", "e1e2", "e1f1", "e1f2"}},
        {"4k3/8/8/8/4K3/8/8/1b6 w - -", {"e4d4", "e4f4", "e4d5", "e4e5", "e4e3", "e4f3"}},
        // A pinned piece cannot interpose.
        {"4k3/8/8/8/8/2b5/1R6/K6r w - -", {"a1a2"}},
        // Black to move, checked by a pawn that can be taken en passant.
        {"8/8/8/5k2/3pP3/8/8/4K3 b - e3", {"d4e3", "f5e4", "f5e5", "f5e6", "f5f4", "f5f6", "f5g4", "f5g5", "f5g6"}},
    };
    for (const Case& c : cases) {
        const Board* b = load(c.fen);
        ASSERT_TRUE(board_is_check(b)) << c.fen;
        move list[MAX_MOVES];
        const move* end = gen_evasion(b, list);
        EXPECT_EQ(as_set(texts(b, list, end)), c.moves) << c.fen;
        EXPECT_EQ(std::size_t(end - list), c.moves.size()) << c.fen << ": a move listed twice";
    }
}

TEST_F(MovegenTest, Castling)
{
    struct Case {
        const char* fen;
        std::vector<std::string> castles;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", {"e1g1", "e1c1"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", {"e8g8", "e8c8"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kk -", {"e1g1"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qq -", {"e1c1"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w kq -", {}},
        // Transit or destination attacked.
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQ -", {"e1c1"}},
        {"r3k2r/8/8/8/8/8/6r1/R3K2R w KQ -", {"e1c1"}},
        {"r3k2r/8/8/8/8/8/3r4/R3K2R w KQ -", {"e1g1"}},
        {"r3k2r/8/8/8/8/8/2r5/R3K2R w KQ -", {"e1g1"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQ -", {"e1g1", "e1c1"}},
        {"r3k2r/8/8/8/8/7b/8/R3K2R w KQ -", {"e1c1"}},
        // The b-file square may be attacked, but must be empty.
        {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQ -", {"e1g1", "e1c1"}},
        {"r3k2r/8/8/8/8/8/8/RN2K2R w KQ -", {"e1g1"}},
        {"r3k2r/8/8/8/8/8/8/R1n1K2R w KQ -", {"e1g1"}},
        {"r3k2r/8/8/8/8/8/8/R3KN1R w KQ -", {"e1c1"}},
        {"r3k2r/8/8/8/8/8/8/R3K1nR w KQ -", {"e1c1"}},
        {"r3k2r/8/8/8/8/8/8/R2QK2R w KQ -", {"e1g1"}},
        // Black: the queen-side knight square may be attacked too.
        {"r3k2r/1R6/8/8/8/8/8/4K3 b kq -", {"e8g8", "e8c8"}},
        {"r3k2r/8/8/8/8/8/8/3RK3 b kq -", {"e8g8"}},
        {"r3k2r/8/8/8/8/8/8/5RK1 b kq -", {"e8c8"}},
        // An attacked rook does not matter.
        {"r3k2r/8/8/8/8/8/7r/R3K2R w KQ -", {"e1g1", "e1c1"}},
        {"r3k2r/8/8/8/8/8/r7/R3K2R w KQ -", {"e1g1", "e1c1"}},
    };
    for (const Case& c : cases) {
        const Board* b = load(c.fen);
        ASSERT_FALSE(board_is_check(b)) << c.fen;
        move list[MAX_MOVES];
        const move* end = gen_castling(b, list);
        EXPECT_EQ(texts(b, list, end), c.castles) << c.fen;
        for (const move* m = list; m != end; ++m) {
            EXPECT_EQ(m->piece, King);
            EXPECT_EQ(m->capture, NoPiece);
            EXPECT_EQ(m->promotion, NoPiece);
        }
    }
}

TEST_F(MovegenTest, NoCastlingOutOfCheck)
{
    const Board* b = load("r3k2r/8/8/8/8/8/4r3/R3K2R w KQ -");
    ASSERT_TRUE(board_is_check(b));
    for (const std::string& m : legal_texts(b)) {
        EXPECT_NE(m, "e1g1");
        EXPECT_NE(m, "e1c1");
    }
}

TEST_F(MovegenTest, GeneratedMoveFields)
{
    // Every generated move names its piece and capture from the board and
    // leaves the check field unset.
    for (const char* fen : {StartFen, Kiwipete, "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                            "4k3/8/8/3pP3/8/8/8/4K3 w - d6", "3q4/4P3/8/8/8/8/8/K5k1 w - -"}) {
        const Board* b = load(fen);
        move list[MAX_MOVES];
        const move* end = gen_legal(b, list);
        for (const move* m = list; m != end; ++m) {
            EXPECT_EQ(m->piece, unsigned(b->piece_on[m->fsq])) << fen;
            EXPECT_EQ(m->capture, unsigned(b->piece_on[m->tsq])) << fen;
            EXPECT_EQ(m->check, 0u) << fen;
            EXPECT_EQ(m->ep, unsigned(m->piece == Pawn && m->tsq == unsigned(b->st->epsq))) << fen;
            const bool last_rank = m->tsq >= 56;
            EXPECT_EQ(m->promotion != NoPiece, m->piece == Pawn && last_rank) << fen;
        }
    }
}

TEST_F(MovegenTest, TargetsRestrictDestinations)
{
    const Board* b = load(Kiwipete);
    const Bitboard them = b->all[Black];
    move list[MAX_MOVES];
    move* end = gen_piece_moves(b, them, list, true);
    end = gen_pawn_moves(b, them, end, true);
    std::set<std::string> captures;
    for (const move* m = list; m != end; ++m) {
        EXPECT_NE(m->capture, NoPiece);
        captures.insert(coord(b, *m));
    }
    std::set<std::string> expected;
    move all[MAX_MOVES];
    const move* all_end = gen_legal(b, all);
    for (const move* m = all; m != all_end; ++m)
        if (m->capture != NoPiece)
            expected.insert(coord(b, *m));
    EXPECT_EQ(captures, expected);
    EXPECT_EQ(captures.size(), 8u);

    // Without king moves the king stays put.
    end = gen_piece_moves(b, ~b->all[White], list, false);
    for (const move* m = list; m != end; ++m)
        EXPECT_NE(m->piece, King);
}

TEST_F(MovegenTest, EnPassantNeedsItsSquareInTheTargets)
{
    const Board* b = load("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
    move list[MAX_MOVES];
    const move* end = gen_pawn_moves(b, b->all[Black], list, true);
    EXPECT_EQ(end - list, 0);
    end = gen_pawn_moves(b, b->all[Black] | (1ull << D6), list, true);
    ASSERT_EQ(end - list, 1);
    EXPECT_TRUE(list[0].ep);
    EXPECT_EQ(list[0].capture, NoPiece);
}

TEST_F(MovegenTest, UnderPromotionsOnRequest)
{
    const Board* b = load("3q4/4P3/8/8/8/8/8/K5k1 w - -");
    move list[MAX_MOVES];
    const move* end = gen_pawn_moves(b, ~b->all[White], list, false);
    EXPECT_EQ(texts(b, list, end), (std::vector<std::string>{"e7d8q", "e7e8q"}));
    end = gen_pawn_moves(b, ~b->all[White], list, true);
    EXPECT_EQ(texts(b, list, end),
              (std::vector<std::string>{"e7d8q", "e7d8n", "e7d8r", "e7d8b", "e7e8q", "e7e8n", "e7e8r", "e7e8b"}));
}

TEST_F(MovegenTest, PawnCapturesOfOneSquare)
{
    // Two pawns can take on d5: the one from the higher file comes first.
    const Board* b = load("4k3/8/8/3p4/2P1P3/8/8/4K3 w - -");
    move list[MAX_MOVES];
    const move* end = gen_pawn_moves(b, b->all[Black], list, true);
    EXPECT_EQ(texts(b, list, end), (std::vector<std::string>{"e4d5", "c4d5"}));
    const Board* bl = load("4k3/8/8/2p1p3/3P4/8/8/4K3 b - -");
    end = gen_pawn_moves(bl, bl->all[White], list, true);
    EXPECT_EQ(texts(bl, list, end), (std::vector<std::string>{"e5d4", "c5d4"}));
}

// Reference for the quiet checks: the non-capturing knight, bishop, rook and
// queen moves after which the opponent is in check.
std::set<std::string> quiet_checks_by_playing(Board* b)
{
    std::set<std::string> out;
    move list[MAX_MOVES];
    const move* end = gen_legal(b, list);
    for (const move* m = list; m != end; ++m) {
        if (m->capture != NoPiece || m->piece < Knight || m->piece > Queen)
            continue;
        const std::string text = coord(b, *m);
        play(b, *m);
        if (calc_checkers(b, b->turn))
            out.insert(text);
        undo(b);
    }
    return out;
}

TEST_F(MovegenTest, QuietChecksExamples)
{
    struct Case {
        const char* fen;
        std::set<std::string> checks;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w - -", {"a1a8"}},
        {"4k3/8/8/8/8/8/8/1N2K3 w - -", {}},
        {"4k3/8/8/8/8/2N5/8/4K3 w - -", {}},
        {"4k3/8/8/8/4N3/8/8/4K3 w - -", {"e4d6", "e4f6"}},
        {"4k3/8/8/8/8/8/8/4KB2 w - -", {"f1b5"}},
        // Discovered checks: the bishop leaves the rook's line anywhere.
        {"4k3/8/8/8/4B3/8/8/4RK2 w - -",
         {"e4d3", "e4c2", "e4b1", "e4f3", "e4g2", "e4h1", "e4d5", "e4c6", "e4b7", "e4a8", "e4f5", "e4g6", "e4h7"}},
        // A pinned piece gives no check off its line.
        {"8/4r3/8/3k4/8/8/4N3/4K3 w - -", {}},
        // Pawns and kings are never included.
        {"4k3/8/3P4/8/8/8/8/4K3 w - -", {}},
        {"8/8/8/8/3k4/8/8/R3K3 w - -", {"a1a4", "a1d1"}},
    };
    for (const Case& c : cases) {
        Board* b = load(c.fen);
        move list[MAX_MOVES];
        const move* end = gen_quiet_checks(b, list);
        EXPECT_EQ(as_set(texts(b, list, end)), c.checks) << c.fen;
        EXPECT_EQ(quiet_checks_by_playing(b), c.checks) << c.fen << " (reference)";
    }
}

TEST_F(MovegenTest, QuietChecksAlongTheReferenceTrees)
{
    for (const char* fen : {StartFen, Kiwipete, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
                            "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                            "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
                            "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"}) {
        Board* b = load(fen);
        move list[MAX_MOVES];
        move* end = gen_legal(b, list);
        const std::vector<move> root(list, end);
        auto check_here = [&] {
            if (board_is_check(b))
                return;
            move q[MAX_MOVES];
            const move* qend = gen_quiet_checks(b, q);
            const std::vector<std::string> got = texts(b, q, qend);
            EXPECT_EQ(as_set(got), quiet_checks_by_playing(b)) << fen;
            EXPECT_EQ(as_set(got).size(), got.size()) << fen << ": a move listed twice";
        };
        check_here();
        for (move m : root) {
            play(b, m);
            check_here();
            undo(b);
        }
        if (HasFailure())
            return;
    }
}

}  // namespace
