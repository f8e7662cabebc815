// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// FEN text and move lists from the command stream: fen_check refuses what
// cannot be loaded, drops castling rights and en passant squares the board
// cannot honour, and the "position" command keeps the previous position when
// it refuses a FEN and stops at the first move it cannot play.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board.h"
#include "psq.h"
#include "uci.h"
#include "support.h"

namespace {

// The four fields without move counters, in the form write_fen gives, so it can be compared
// directly with fen_of_B after a "position startpos".
constexpr const char* StartFen4 = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// The fixture holds no board of its own. Tests that go through the "position" command work on the
// global B, which keeps its state from one test to the next, so each of them first loads the
// position it relies on.
class FenCheckTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, not before each test.
    static void SetUpTestSuite() { init_tables(); }
};

// The outcome of one fen_check call. A null reason means the text was accepted; the two strings
// are copies, because the buffers they come from end with check().
struct Checked {
    const char* reason;
    std::string canonical, dropped;
};

// Runs fen_check without touching B, so a test can look at the verdict, the cleaned-up FEN and the
// note on dropped fields separately.
Checked check(const std::string& text)
{
    // The filler text makes a missing write visible: a test that expects an empty dropped string
    // fails if fen_check leaves the buffer alone. A four-field FEN needs at most 71 characters of
    // placement, 2 for the side, 5 for castling and 3 for en passant, 81 in total, so 256 leaves
    // ample room.
    char canonical[256] = "unchanged", dropped[256] = "unchanged";
    // The one length passed is that of dropped. Nothing tells fen_check the size of canonical, so
    // that array must stay large enough for the longest FEN.
    const char* reason = fen_check(text.c_str(), canonical, dropped, int(sizeof dropped));
    return {reason, canonical, dropped};
}

std::string fen_of_B()
{
    // The longest four-field FEN is 81 characters plus the terminator, which fits in 128.
    char text[128];
    write_fen(&B, text);
    return text;
}

// B.st points into B.game_stack, so the distance from its start is the number of moves played
// since the position was loaded: 0 right after a load, 3 after three moves.
int depth_of_B() { return int(B.st - B.game_stack); }

// Feeds one command line to the interpreter and returns what it printed. The capture must be
// closed before the next one starts, so calls cannot be nested.
std::string run(const std::string& line)
{
    testing::internal::CaptureStdout();
    loop_step(line.c_str());
    return testing::internal::GetCapturedStdout();
}

// Counts newline characters, not pieces of text: "a\nb" gives 1, and an unterminated last line is
// not counted.
int count_lines(const std::string& s)
{
    int n = 0;
    for (char c : s)
        n += c == '\n';
    return n;
}

// True for exactly one complete line with the given beginning.
bool one_line_starting(const std::string& out, const std::string& prefix)
{
    // The count comes first because back() on an empty string is undefined. One newline that is
    // also the last character rules out any text after the line. An output shorter than the prefix
    // simply compares unequal.
    return count_lines(out) == 1 && out.back() == '\n' && out.compare(0, prefix.size(), prefix) == 0;
}

// Everything about B that a refused command must leave alone.
struct BState {
    // The FEN text carries no move counters, so depth and rule50 are kept beside it to catch
    // changes that the text would hide.
    std::string fen;
    int depth;
    std::uint64_t key;
    // Holds just the bits selected by MoveIdentityMask; a difference in the other bits of the move
    // does not count as a change.
    std::uint32_t last_move;
    int rule50;

    static BState now()
    {
        // The values are listed in the order of the fields above; a new field needs its value
        // added here in the same place.
        return {fen_of_B(), depth_of_B(), B.st->key, move_to_bits(B.st->last_move) & MoveIdentityMask, B.st->rule50};
    }
    // Compares member by member, so a field added to the struct becomes part of the comparison
    // without further work.
    bool operator==(const BState&) const = default;
};

// Used by the test library when a comparison fails. It shows the FEN and depth alone, so a
// mismatch in key, last_move or rule50 prints two identical texts.
std::ostream& operator<<(std::ostream& os, const BState& s)
{
    return os << s.fen << " at depth " << s.depth;
}

// A game that the tests set up before sending something bad.
BState setup_game()
{
    // Starts from startpos, so the result does not depend on what an earlier test left in B. Black
    // is to move afterwards and e7e5 is legal, which RefusedFenKeepsThePreviousPosition makes use
    // of.
    EXPECT_EQ(run("position startpos moves e2e4 c7c5 g1f3"), "");
    const BState s = BState::now();
    EXPECT_EQ(s.fen, "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -");
    EXPECT_EQ(s.depth, 3);
    return s;
}

// ---------------------------------------------------------------------------
// fen_check on its own

TEST_F(FenCheckTest, AcceptsWellFormedText)
{
    struct Case {
        const char* text;
        const char* canonical;
    };
    // Promoted pieces are counted per kind above the normal set. Two queens are one extra, covered
    // by the one pawn missing from seven; three bishops and two knights are one extra against two
    // missing pawns; seven rooks are five extra against eight.
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", StartFen4},
        {StartFen4, StartFen4},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
         "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -"},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -"},
        {"8/8/8/8/8/8/8/K6k w - - 0 1 moves a1a2", "8/8/8/8/8/8/8/K6k w - -"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 12 40", "r3k2r/8/8/8/8/8/8/R3K2R b Kq -"},
        // The en passant square of a double step is kept though no pawn can take.
        {"rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6",
         "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3"},
        // Promoted pieces up to the number of missing pawns.
        {"4k3/8/8/8/8/8/PPPPPPP1/QQ2K3 w - -", "4k3/8/8/8/8/8/PPPPPPP1/QQ2K3 w - -"},
        {"4k3/8/8/8/8/8/PPPPPP2/BBB1K1NN w - -", "4k3/8/8/8/8/8/PPPPPP2/BBB1K1NN w - -"},
        {"4k3/8/8/8/8/8/8/RRRRKRRR w - -", "4k3/8/8/8/8/8/8/RRRRKRRR w - -"},
        // The side to move may be in check, even double check.
        {"4k3/8/8/8/8/8/8/r3K3 w - -", "4k3/8/8/8/8/8/8/r3K3 w - -"},
        {"4r2k/8/8/8/8/3n4/8/4K3 w - -", "4r2k/8/8/8/8/3n4/8/4K3 w - -"},
    };
    for (const Case& c : cases) {
        const Checked r = check(c.text);
        // The streamed message is evaluated only when the check fails, and then reason is not
        // null.
        EXPECT_EQ(r.reason, nullptr) << c.text << ": " << r.reason;
        EXPECT_EQ(r.canonical, c.canonical) << c.text;
        EXPECT_EQ(r.dropped, "") << c.text;
    }
}

// These serve two tests: alone in RefusesMalformedText, and followed by " moves e7e5" in
// RefusedFenKeepsThePreviousPosition. A new entry must be refused in both forms. Rank lengths are
// sums of digits and letters: "4P4" is 4 + 1 + 4 = 9 files, one too many, while "RNBQKBN" is 7,
// one too few.
const char* const MalformedFens[] = {
    // Placement characters, rank lengths and the number of ranks.
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq -",
    "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "rnbqkbnr/pppppppp/0/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR1 w KQkq -",
    "rnbqkbnr/pppppppp/8/8/8/4P4/PPPP1PPP/RNBQKBNR w KQkq -",
    "rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w KQkq -",
    "rnbqkbnr//pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "/rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR\tw KQkq -",
    // The side to move.
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR W KQkq -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR white KQkq -",
    // Single spaces between the fields.
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR  w KQkq -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w  KQkq -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq  -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR wKQkq -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq-",
    " rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    // Castling letters out of order, repeated or foreign.
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w qK -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w kQ -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KK -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkqK -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kx -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w -K -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w x -",
    // En passant fields that are neither '-' nor a square.
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e9",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e0",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq i3",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq E3",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq 3e",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3x",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -x",
    // Text that ends before the fourth field.
    "",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR ",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w ",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq ",
    "rnbqkbnr/pppppppp/8/8",
    "moves e2e4",
};

// Well-formed text whose piece counts or pawn squares no game can reach. The limits apply
// separately: nine white pawns are refused though White has just 16 pieces in all, and "RNBQKQNR"
// behind eight pawns is refused because the missing bishop does not pay for the second queen.
const char* const ImpossibleFens[] = {
    // One king per colour.
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w kq -",
    "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKKNR w kq -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w kq -",
    "rnbkkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ -",
    "8/8/8/8/8/8/8/8 w - -",
    // Pawns on the first or last rank.
    "4k3/8/8/8/8/8/8/P3K3 w - -",
    "P3k3/8/8/8/8/8/8/4K3 w - -",
    "p3k3/8/8/8/8/8/8/4K3 w - -",
    "4k3/8/8/8/8/8/8/p3K3 b - -",
    // More than 16 pieces, more than 8 pawns, more promoted pieces than
    // missing pawns.
    "rnbqkbnr/pppppppp/8/8/8/N7/PPPPPPPP/RNBQKBNR w KQkq -",
    "rnbqkbnr/pppppppp/8/8/8/P7/PPPPPPPP/RNBQKBN1 w Qkq -",
    "rnbqkbnr/pppppppp/p7/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKQNR w KQkq -",
    "4k3/8/8/8/8/8/PPPPPPP1/QQQ1K3 w - -",
    "qqq1k3/1ppppppp/8/8/8/8/8/4K3 w - -",
    "4k3/8/8/8/8/8/PPPPPPPP/NNN1K3 w - -",
    "4k3/8/8/8/8/8/1PPPPPPP/RRRRK3 w - -",
};

TEST_F(FenCheckTest, RefusesMalformedText)
{
    for (const char* text : MalformedFens) {
        const Checked r = check(text);
        EXPECT_NE(r.reason, nullptr) << '"' << text << '"';
        // EXPECT_NE does not leave the test when it fails, and building a std::string from a null
        // pointer is undefined, hence the guard.
        if (r.reason) {
            EXPECT_GT(std::string(r.reason).size(), 0u);
        }
    }
}

// Asks for some reason, not a particular one, so an entry that breaks two rules would not show
// which of them caught it.
TEST_F(FenCheckTest, RefusesImpossiblePositions)
{
    for (const char* text : ImpossibleFens)
        EXPECT_NE(check(text).reason, nullptr) << text;
}

// Bad castling rights and en passant squares are not grounds for refusal: the text is accepted,
// the field is trimmed, and the trimming is noted in dropped.
TEST_F(FenCheckTest, DropsWhatTheBoardCannotHonour)
{
    struct Case {
        const char* text;
        const char* canonical;
    };
    // Each castling letter is judged by itself: with a white rook on h1 and a black one on a8,
    // "KQkq" becomes "Kq". With White to move, an en passant square d6 needs a black pawn on d5
    // and both d6 and d7 empty, since the pawn has just crossed them.
    const Case cases[] = {
        // Castling rights whose king or rook is not on its square.
        {"4k3/8/8/8/8/8/8/4K3 w KQkq -", "4k3/8/8/8/8/8/8/4K3 w - -"},
        {"r3k3/8/8/8/8/8/8/4K2R w KQkq -", "r3k3/8/8/8/8/8/8/4K2R w Kq -"},
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq -", "r3k2r/8/8/8/8/8/8/R4K1R w kq -"},
        {"r2k3r/8/8/8/8/8/8/R3K2R b KQkq -", "r2k3r/8/8/8/8/8/8/R3K2R b KQ -"},
        {"r3k2r/8/8/8/8/8/8/R3K2r w KQkq -", "r3k2r/8/8/8/8/8/8/R3K2r w Qkq -"},
        {"r3k2R/8/8/8/8/8/8/R3K2R b KQkq -", "r3k2R/8/8/8/8/8/8/R3K2R b KQq -"},
        {"r3k2r/8/8/8/8/8/8/N3K2R w KQkq -", "r3k2r/8/8/8/8/8/8/N3K2R w Kkq -"},
        // En passant squares with no pawn that has just double-stepped past them.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d3", "4k3/8/8/3pP3/8/8/8/4K3 w - -"},
        {"4k3/8/8/3pP3/8/8/8/4K3 b - d6", "4k3/8/8/3pP3/8/8/8/4K3 b - -"},
        {"4k3/8/8/4P3/8/8/8/4K3 w - d6", "4k3/8/8/4P3/8/8/8/4K3 w - -"},
        {"4k3/8/8/3PP3/8/8/8/4K3 w - d6", "4k3/8/8/3PP3/8/8/8/4K3 w - -"},
        {"4k3/8/3n4/3pP3/8/8/8/4K3 w - d6", "4k3/8/3n4/3pP3/8/8/8/4K3 w - -"},
        {"4k3/3n4/8/3pP3/8/8/8/4K3 w - d6", "4k3/3n4/8/3pP3/8/8/8/4K3 w - -"},
        {"4k3/8/8/8/8/8/8/4K3 w - e4", "4k3/8/8/8/8/8/8/4K3 w - -"},
        {"4k3/8/8/8/8/8/8/4K3 w - a1", "4k3/8/8/8/8/8/8/4K3 w - -"},
        {"4k3/8/8/8/8/8/8/4K3 b - h8", "4k3/8/8/8/8/8/8/4K3 b - -"},
        // Both at once.
        {"4k3/8/8/8/8/8/8/4K3 w K e6 0 1", "4k3/8/8/8/8/8/8/4K3 w - -"},
    };
    for (const Case& c : cases) {
        const Checked r = check(c.text);
        EXPECT_EQ(r.reason, nullptr) << c.text << ": " << r.reason;
        EXPECT_EQ(r.canonical, c.canonical) << c.text;
        EXPECT_NE(r.dropped, "") << c.text;
        // The note has to stay on one line, just as the report of the "position" command is held
        // to one line.
        EXPECT_EQ(r.dropped.find('\n'), std::string::npos) << c.text;
    }
    // A valid double step of either colour is kept.
    EXPECT_EQ(check("4k3/8/8/8/3Pp3/8/8/4K3 b - d3").canonical, "4k3/8/8/8/3Pp3/8/8/4K3 b - d3");
    // Nothing is trimmed here, so the note must be written as an empty string.
    EXPECT_EQ(check("4k3/8/8/3pP3/8/8/8/4K3 w - d6").dropped, "");
}

// ---------------------------------------------------------------------------
// The "position" command

TEST_F(FenCheckTest, PositionLoadsAndPlays)
{
    struct Case {
        const char* line;
        const char* fen;
        int depth;
    };
    // The cases run one after another on the same B, so the depths also show that each command
    // starts a new game: "position startpos moves" must give 0 although the case before it left 1.
    // A castling move is given as the king's two-square step; the rook moves with it and that
    // side's rights disappear.
    const Case cases[] = {
        {"position startpos", StartFen4, 0},
        {"position", StartFen4, 0},
        {"position startpos moves e2e4 e7e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6", 2},
        {"position startpos moves e2e4  e7e5   g1f3", "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -", 3},
        {"position startpos moves e2e4 ", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3", 1},
        {"position startpos moves", StartFen4, 0},
        {"position fen 8/8/8/8/8/8/8/K6k w - - 0 1 moves a1a2", "8/8/8/8/8/8/K7/7k b - -", 1},
        {"position fen 8/8/8/8/8/8/8/K6k w - -", "8/8/8/8/8/8/8/K6k w - -", 0},
        {"position fen 8/4P3/8/8/8/8/k7/4K3 w - - moves e7e8q", "4Q3/8/8/8/8/8/k7/4K3 b - -", 1},
        {"position fen 8/4P3/8/8/8/8/k7/4K3 w - - moves e7e8n a2b2", "4N3/8/8/8/8/8/1k6/4K3 w - -", 2},
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - moves e1g1 e8c8", "2kr3r/8/8/8/8/8/8/R4RK1 w - -", 2},
        {"position fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 moves e5d6", "4k3/8/3P4/8/8/8/8/4K3 b - -", 1},
        {"position fen rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6",
         "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6", 0},
        {"position fen rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 moves g1f3",
         "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -", 1},
    };
    for (const Case& c : cases) {
        // A command that succeeds in full prints nothing.
        EXPECT_EQ(run(c.line), "") << c.line;
        EXPECT_EQ(fen_of_B(), c.fen) << c.line;
        EXPECT_EQ(depth_of_B(), c.depth) << c.line;
    }
}

TEST_F(FenCheckTest, RefusedFenKeepsThePreviousPosition)
{
    // Both tables are joined with positions that are refused because of whose turn it is.
    std::vector<const char*> bad(std::begin(MalformedFens), std::end(MalformedFens));
    bad.insert(bad.end(), std::begin(ImpossibleFens), std::end(ImpossibleFens));
    // The side not to move may not be in check.
    bad.push_back("4k3/8/8/8/8/8/8/4R1K1 w - -");
    // The rook on a1 checks the white king along the empty first rank while Black is to move.
    bad.push_back("4k3/8/8/8/8/8/8/r3K3 b - -");
    // The queen on h5 reaches e8 through the empty squares g6 and f7 while White is to move.
    bad.push_back("rnbqkbnr/ppppp1pp/8/5p1Q/4P3/8/PPPP1PPP/RNB1KBNR w KQkq -");
    for (const char* text : bad) {
        if (!*text)
            continue;  // "position fen " with nothing after is checked below
        // The game is set up afresh for each text, so damage done by one entry cannot carry over
        // into the next comparison.
        const BState before = setup_game();
        // The trailing e7e5 is legal in the game that was set up. If the command refused the FEN
        // but still played its moves, the state of B would change and the comparison below would
        // fail.
        const std::string out = run(std::string("position fen ") + text + " moves e7e5");
        EXPECT_TRUE(one_line_starting(out, "position(): invalid FEN ")) << text << " printed:\n" << out;
        EXPECT_EQ(BState::now(), before) << text;
    }

    const BState before = setup_game();
    const std::string out = run("position fen ");
    EXPECT_TRUE(one_line_starting(out, "position(): invalid FEN ")) << "printed:\n" << out;
    EXPECT_EQ(BState::now(), before);
}

TEST_F(FenCheckTest, SideNotToMoveInCheckByEachPiece)
{
    // The black king e8 with White to move: attacked by each kind of piece,
    // and the same pieces with the line blocked or out of reach.
    struct Case {
        const char* text;
        bool refused;
    };
    // Each row pairs an attack with a near miss. A white pawn on d7 attacks e8 diagonally, while
    // one on e7 stands in front of the king without attacking it; the bishop on a4 reaches e8
    // through b5, c6 and d7 until a pawn on c6 blocks it.
    const Case cases[] = {
        {"4k3/3P4/8/8/8/8/8/4K3 w - -", true},   {"4k3/4P3/8/8/8/8/8/4K3 w - -", false},
        {"4k3/8/3N4/8/8/8/8/4K3 w - -", true},   {"4k3/8/4N3/8/8/8/8/4K3 w - -", false},
        {"4k3/8/8/8/B7/8/8/4K3 w - -", true},    {"4k3/8/2p5/8/B7/8/8/4K3 w - -", false},
        {"4k3/8/8/8/4R3/8/8/K7 w - -", true},    {"4k3/8/8/4n3/4R3/8/8/K7 w - -", false},
        {"4k3/8/8/8/8/8/8/K3Q3 w - -", true},    {"4k3/8/8/8/8/8/4P3/K3Q3 w - -", false},
        {"Q3k3/8/8/8/8/8/8/K7 w - -", true},     {"Q1n1k3/8/8/8/8/8/8/K7 w - -", false},
        // Black to move: the white king e1 attacked by a black pawn.
        {"4k3/8/8/8/8/8/5p2/4K3 b - -", true},   {"4k3/8/8/8/8/8/4p3/4K3 b - -", false},
    };
    for (const Case& c : cases) {
        const Checked r = check(c.text);
        if (c.refused) {
            // The exact wording is fixed here, so changing the message means changing this test as
            // well.
            EXPECT_STREQ(r.reason, "the side not to move is in check") << c.text;
        } else {
            EXPECT_EQ(r.reason, nullptr) << c.text << ": " << r.reason;
        }
    }
}

TEST_F(FenCheckTest, KingsSideBySide)
{
    // Each king attacks the other: the side not to move stands in check.
    for (const char* text : {"8/8/8/8/8/8/8/Kk6 w - -", "8/8/8/8/8/8/8/Kk6 b - -", "8/8/8/3k4/3K4/8/8/8 w - -"}) {
        // The same pair of kings is tried with either side to move, because the refusal must not
        // depend on the turn; the last position has them on one file.
        const BState before = setup_game();
        const std::string out = run(std::string("position fen ") + text);
        EXPECT_TRUE(one_line_starting(out, "position(): invalid FEN ")) << text << " printed:\n" << out;
        EXPECT_EQ(BState::now(), before) << text;
    }
}

TEST_F(FenCheckTest, DroppedFieldsAreReportedAndTheRestLoaded)
{
    struct Case {
        const char* text;
        const char* loaded;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w KQkq -", "4k3/8/8/8/8/8/8/4K3 w - -"},
        {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", "r3k3/8/8/8/8/8/8/4K2R w Kq -"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d3", "4k3/8/8/3pP3/8/8/8/4K3 w - -"},
        {"4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", "4k3/8/8/4P3/8/8/8/4K3 w - -"},
        {"4k3/8/8/8/8/8/8/4K3 w K e6", "4k3/8/8/8/8/8/8/4K3 w - -"},
    };
    for (const Case& c : cases) {
        setup_game();
        const std::string out = run(std::string("position fen ") + c.text);
        EXPECT_TRUE(one_line_starting(out, "position(): FEN ")) << c.text << " printed:\n" << out;
        EXPECT_NE(out.find(": dropped "), std::string::npos) << out;
        EXPECT_EQ(fen_of_B(), c.loaded) << c.text;
        EXPECT_EQ(depth_of_B(), 0) << c.text;
        // The key must equal that of a board loaded directly from the trimmed FEN, so that a
        // dropped right or en passant square leaves no trace in it.
        EXPECT_EQ(get_key(&B), [&] {
            // One static board is reused for each case, and load_fen overwrites it every time.
            static Board fresh;
            load_fen(&fresh, c.loaded);
            return get_key(&fresh);
        }()) << c.text;
    }

    // The moves that follow are played on the position as loaded.
    setup_game();
    // Only Q is dropped: White has no rook on a1 but still has one on h1, so e1g1 remains legal
    // and Black can answer e8c8.
    const std::string out = run("position fen r3k2r/8/8/8/8/8/8/4K2R w KQkq - moves e1g1 e8c8");
    EXPECT_TRUE(one_line_starting(out, "position(): FEN ")) << out;
    EXPECT_EQ(fen_of_B(), "2kr3r/8/8/8/8/8/8/5RK1 w - -");
    EXPECT_EQ(depth_of_B(), 2);

    // Refused castling moves: the right was dropped, so e1c1 is illegal.
    const std::string out2 = run("position fen r3k2r/8/8/8/8/8/8/4K2R w KQkq - moves e1c1");
    // Two separate reports: one for the dropped right and one for the move that could not be
    // played.
    EXPECT_EQ(count_lines(out2), 2) << out2;
    EXPECT_EQ(fen_of_B(), "r3k2r/8/8/8/8/8/8/4K2R w Kkq -");
    EXPECT_EQ(depth_of_B(), 0);
}

TEST_F(FenCheckTest, BadMovesStopTheList)
{
    // After e2e4 e7e5 these fail for different reasons: e2 is already empty, d7d5 moves a black
    // pawn on White's turn, b1d2 lands on White's own pawn, e1g1 has a bishop and knight in the
    // way, and others are misspelt or carry a stray promotion letter.
    const char* bad[] = {
        "e1e3",  "e2e4",  "d7d5",  "b1d2",  "f1g3",  "a3a4",  "e1g1",  "a1a1",  "0000",  "e2e9",  "i2i4",
        "e2",    "xx",    "g1f3q", "g1f3x", "E2E4",  "d2d4d", "d2d4qq", "-",    "e1e1",  "d2d5",
    };
    for (const char* word : bad) {
        run("position startpos");
        // The two moves after the bad word are legal by themselves. Skipping the word and going on
        // would give depth 4 instead of 2, so this tells stopping from skipping.
        const std::string out = run(std::string("position startpos moves e2e4 e7e5 ") + word + " g1f3 b8c6");
        EXPECT_TRUE(one_line_starting(out, "position(): ")) << word << " printed:\n" << out;
        EXPECT_NE(out.find(word), std::string::npos) << "the diagnostic names the move: " << out;
        EXPECT_EQ(fen_of_B(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6") << word;
        EXPECT_EQ(depth_of_B(), 2) << word;
    }

    // Promotions need their letter, in lower case, and only n, b, r or q.
    for (const char* word : {"e7e8", "e7e8Q", "e7e8k", "e7e8p", "e7e8qq", "e7d8q"}) {
        // The last word, e7d8q, has a proper letter but is a capture onto an empty square.
        const std::string out = run(std::string("position fen 8/4P3/8/8/8/8/k7/4K3 w - - moves ") + word);
        EXPECT_TRUE(one_line_starting(out, "position(): ")) << word << " printed:\n" << out;
        EXPECT_EQ(fen_of_B(), "8/4P3/8/8/8/8/k7/4K3 w - -") << word;
        EXPECT_EQ(depth_of_B(), 0) << word;
    }

    // A bad first move: nothing is played, the FEN stays loaded.
    const std::string out = run("position fen 8/8/8/8/8/8/8/K6k w - - moves a1a3 a1a2");
    EXPECT_TRUE(one_line_starting(out, "position(): ")) << out;
    EXPECT_EQ(fen_of_B(), "8/8/8/8/8/8/8/K6k w - -");
    EXPECT_EQ(depth_of_B(), 0);
}

// Builds n legal moves from the start position, separated by single spaces. The knights go out and
// back in a cycle of four, so the start position returns whenever n is a multiple of 4.
std::string shuffle_moves(int n)
{
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string moves;
    for (int i = 0; i < n; ++i) {
        // The space goes before each move but the first, which leaves none at either end; n moves
        // take 5n - 1 characters.
        if (i)
            moves += ' ';
        moves += cycle[i % 4];
    }
    return moves;
}

TEST_F(FenCheckTest, LongMoveLists)
{
    // About 800 moves fit in one line and on the state stack.
    const std::string line = "position startpos moves " + shuffle_moves(800);
    // 800 moves take 3999 characters and the words before them 24, so the line is 4023 long. The
    // test stops here if that does not fit, since the string goes straight to loop_step.
    ASSERT_LT(line.size(), std::size_t(LINE_SIZE));
    EXPECT_EQ(run(line), "");
    // The start position recurs 200 times and no pawn moves or capture occurs, so the command must
    // keep playing through repetitions and long runs without progress.
    EXPECT_EQ(depth_of_B(), 800);
    EXPECT_EQ(fen_of_B(), StartFen4);
}

TEST_F(FenCheckTest, GameLengthCap)
{
    // Moves past the cap are not played; one line says so.
    setup_game();
    // Five legal moves too many, yet a single line is expected for them together. The three moves
    // of the earlier game must not count towards the cap.
    const std::string out = run("position startpos moves " + shuffle_moves(MAX_GAME_MOVES + 5));
    EXPECT_TRUE(one_line_starting(out, "position(): ")) << "printed:\n" << out;
    // Depth is an index into game_stack, so the stack needs at least MAX_GAME_MOVES + 1 entries:
    // one for the loaded position and one for each move.
    EXPECT_EQ(depth_of_B(), MAX_GAME_MOVES);
}

}  // namespace
