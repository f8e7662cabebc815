// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Move text in both forms, reading the coordinate text an interface sends, and
// the gives-check test.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "bitboard.h"
#include "board.h"
#include "move.h"
#include "psq.h"
#include "uci.h"
#include "support.h"

namespace {

// The ordinary starting position. The reading test looks squares up on it, so "e2e4" has to come
// back as a pawn move that captures nothing; the text test loads it merely to have a board to pass
// along.
const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Every helper works on the one board held here: load() puts a position on it and text() prints
// against whatever was loaded last, so a test loads before it reads or prints a move.
class MoveTextAndCheck : public ::testing::Test {
protected:
    // Runs once, ahead of the first test of the suite, whereas SetUp() runs again before each
    // test.
    static void SetUpTestSuite() { init_tables(); }
    // A new Board for each test, so no position carries over from one test to the next. Cases
    // within a test do share the board, and each load() replaces the position of the case before.
    void SetUp() override { board = std::make_unique<Board>(); }

    // The returned pointer is borrowed from the fixture and stays owned by it. The next load()
    // rewrites the same Board, so an earlier pointer then shows the new position.
    Board* load(const char* fen)
    {
        load_fen(board.get(), fen);
        return board.get();
    }

    // The text as written into a roomy buffer; anything written past the ten
    // bytes the longest text needs is reported as a failure.
    std::string text(move m, bool descriptive)
    {
        // The fill character occurs in none of the expected texts, so a changed byte beyond the
        // limit can only come from the writer.
        char buf[32];
        std::memset(buf, '#', sizeof buf);
        move_to_string(board.get(), m, buf, descriptive);
        // "e5xd6/ep+" has nine characters and a terminator, which take indices 0 to 9; index 10 is
        // the first that must still hold the fill.
        for (std::size_t i = 10; i < sizeof buf; ++i)
            EXPECT_EQ(buf[i], '#') << "wrote past ten bytes";
        // Bounds the conversion to std::string even if the writer left no terminator. It has to
        // follow the loop, which still expects the fill character in this last byte.
        buf[sizeof buf - 1] = '\0';
        return buf;
    }

    // Empty until SetUp() has run; load() and text() pass the raw pointer on without giving up
    // ownership.
    std::unique_ptr<Board> board;
};

// The fields sit at fixed bit positions from bit 0 up; the table keeps the low
// three bytes of a move, so the layout matters.
TEST(MoveValue, FieldLayout)
{
    // One set bit and the value each field must then read; a field that does not own the bit must
    // read 0.
    struct Case {
        int bit;
        unsigned fsq, tsq, piece, capture, promotion, ep, check;
    };
    // The first and last bit of each field are tried, which pins both of its ends: bit 0 gives fsq
    // 1 and bit 5 gives fsq 32, then bit 6 already belongs to tsq. That puts piece at bits 12 to
    // 14, capture at 15 to 17, promotion at 18 to 20, ep at 21 and check at 22 and 23, so all
    // fields fit in 24 bits.
    const Case cases[] = {
        {0, 1, 0, 0, 0, 0, 0, 0},  {5, 32, 0, 0, 0, 0, 0, 0},  {6, 0, 1, 0, 0, 0, 0, 0},
        {11, 0, 32, 0, 0, 0, 0, 0}, {12, 0, 0, 1, 0, 0, 0, 0}, {14, 0, 0, 4, 0, 0, 0, 0},
        {15, 0, 0, 0, 1, 0, 0, 0},  {17, 0, 0, 0, 4, 0, 0, 0}, {18, 0, 0, 0, 0, 1, 0, 0},
        {20, 0, 0, 0, 0, 4, 0, 0},  {21, 0, 0, 0, 0, 0, 1, 0}, {22, 0, 0, 0, 0, 0, 0, 1},
        {23, 0, 0, 0, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        // With a single bit set, a field that is shifted or too wide shows up as a wrong value in
        // its neighbour as well.
        const move m = bits_to_move(1u << c.bit);
        EXPECT_EQ(m.fsq, c.fsq) << "bit " << c.bit;
        EXPECT_EQ(m.tsq, c.tsq) << "bit " << c.bit;
        EXPECT_EQ(m.piece, c.piece) << "bit " << c.bit;
        EXPECT_EQ(m.capture, c.capture) << "bit " << c.bit;
        EXPECT_EQ(m.promotion, c.promotion) << "bit " << c.bit;
        EXPECT_EQ(m.ep, c.ep) << "bit " << c.bit;
        EXPECT_EQ(m.check, c.check) << "bit " << c.bit;
    }
    // The empty move is all zero bits, and zero in the promotion field means a pawn, not NoPiece.
    // A real move without a promotion therefore has to store NoPiece explicitly.
    EXPECT_EQ(move_to_bits(NoMove), 0u);
    EXPECT_EQ(int(NoMove.promotion), Pawn);
}

TEST(MoveValue, IdentityAndCapturesOrPromotions)
{
    // The optional arguments follow in the order capture, promotion, ep, check.
    const move quiet = field_move(G1, F3, Knight);
    move checking = quiet;
    // Moves read from text carry 0 here until is_check() fills the field in, so an equality that
    // looked at it would tell a move apart from itself.
    checking.check = 2;
    EXPECT_TRUE(move_equal(quiet, checking)) << "the check field is not part of a move's identity";
    // This pair and the three after it each differ in one field: capture, target square, en
    // passant flag, promotion piece.
    EXPECT_FALSE(move_equal(quiet, field_move(G1, F3, Knight, Pawn)));
    EXPECT_FALSE(move_equal(quiet, field_move(G1, H3, Knight)));
    EXPECT_FALSE(move_equal(field_move(E5, D6, Pawn), field_move(E5, D6, Pawn, NoPiece, NoPiece, 1)));
    EXPECT_FALSE(move_equal(field_move(E7, E8, Pawn, NoPiece, Queen), field_move(E7, E8, Pawn, NoPiece, Knight)));
    EXPECT_FALSE(move_equal(quiet, NoMove));

    EXPECT_FALSE(is_cop(quiet));
    // Castling moves two pieces, yet neither its capture nor its promotion field is set, so it
    // counts as quiet.
    EXPECT_FALSE(is_cop(field_move(E1, G1, King)));
    EXPECT_TRUE(is_cop(field_move(E5, D6, Pawn, NoPiece, NoPiece, 1)));  // en passant: nothing on the target
    EXPECT_TRUE(is_cop(field_move(B5, C6, Bishop, Knight)));
    EXPECT_TRUE(is_cop(field_move(E7, E8, Pawn, NoPiece, Knight)));
    EXPECT_TRUE(is_cop(NoMove));  // its capture and promotion fields hold a pawn

    EXPECT_TRUE(is_castling(field_move(E1, G1, King)));
    EXPECT_TRUE(is_castling(field_move(E8, C8, King)));
    // The two refusals break one half of the condition each: a king going one file, then a rook
    // going the king's two files.
    EXPECT_FALSE(is_castling(field_move(E1, F1, King)));
    EXPECT_FALSE(is_castling(field_move(E1, G1, Rook)));
}

TEST_F(MoveTextAndCheck, TextForms)
{
    // The cases need not be playable here: b5 is empty at the start, and "Bb5xc6+" is expected all
    // the same, since the text follows from the fields of the move.
    load(StartFen);
    struct Case {
        move m;
        // Null where the descriptive form is not compared.
        const char* descriptive;
        const char* coordinate;
    };
    // Check values 1 and 2 both print one "+", and the coordinate form shows neither. En passant
    // prints "x" although its capture field is NoPiece, so the mark has to come from the ep flag
    // there. Promotion is "=Q" in one form and a lower-case "q" in the other.
    const Case cases[] = {
        {field_move(G1, F3, Knight), "Ng1f3", "g1f3"},
        {field_move(E2, E4, Pawn), "e2e4", "e2e4"},
        {field_move(B5, C6, Bishop, Knight, NoPiece, 0, 1), "Bb5xc6+", "b5c6"},
        {field_move(E5, D6, Pawn, NoPiece, NoPiece, 1), "e5xd6/ep", "e5d6"},
        {field_move(E5, D6, Pawn, NoPiece, NoPiece, 1, 2), "e5xd6/ep+", "e5d6"},  // the longest text
        {field_move(D4, E3, Pawn, NoPiece, NoPiece, 1), "d4xe3/ep", "d4e3"},
        {field_move(B7, A8, Pawn, Rook, Queen), "b7xa8=Q", "b7a8q"},
        {field_move(E7, E8, Pawn, NoPiece, Knight, 0, 1), "e7e8=N+", "e7e8n"},
        {field_move(A2, A1, Pawn, NoPiece, Rook), "a2a1=R", "a2a1r"},
        {field_move(G2, H1, Pawn, Queen, Bishop, 0, 2), "g2xh1=B+", "g2h1b"},
        {field_move(E1, G1, King), "OO", "e1g1"},
        {field_move(E8, C8, King, NoPiece, NoPiece, 0, 1), "OOO+", "e8c8"},
        {field_move(E8, G8, King, NoPiece, NoPiece, 0, 2), "OO+", "e8g8"},
        {field_move(E1, C1, King), "OOO", "e1c1"},
        {field_move(E1, F1, King), "Ke1f1", "e1f1"},
        {field_move(D1, D8, Queen, Rook, NoPiece, 0, 1), "Qd1xd8+", "d1d8"},
        {field_move(H8, A8, Rook), "Rh8a8", "h8a8"},
        // No move has a pawn in its promotion field.
        {NoMove, nullptr, "a1a1p"},
    };
    for (const Case& c : cases) {
        // Comparing a std::string with a null pointer is undefined, so the null entry must be
        // skipped before the comparison.
        if (c.descriptive) {
            EXPECT_EQ(text(c.m, true), c.descriptive);
        }
        EXPECT_EQ(text(c.m, false), c.coordinate);
    }
}

TEST_F(MoveTextAndCheck, ReadingCoordinateText)
{
    // A position, the text sent, and the fields expected from the two together: the text gives
    // squares and promotion letter, the board gives piece and capture.
    struct Case {
        const char* fen;
        const char* text;
        int fsq, tsq, piece, capture, promotion, ep;
    };
    // The e7 pawn can promote straight ahead on e8 or by taking the rook on d8, so one position
    // covers both kinds.
    const char* const promo = "3r2k1/4P3/8/8/8/8/8/4K3 w - - 0 1";
    // Pawn e5 and knight c4 both reach the en passant square d6, but only the pawn's move may get
    // the ep flag.
    const char* const white_ep = "4k3/8/8/3pP3/2N5/8/8/4K3 w - d6 0 1";
    // The same for Black, with e3 as the en passant square; here the knight on c3 can also make an
    // ordinary capture of the pawn on e4.
    const char* const black_ep = "4k3/8/8/8/3pP3/2n5/8/4K3 b - e3 0 1";
    // The a- and h-files are open between the rooks, so the position serves for castling and for
    // rook takes rook.
    const char* const castles_w = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const char* const castles_b = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
    const Case cases[] = {
        {StartFen, "e2e4", E2, E4, Pawn, NoPiece, NoPiece, 0},
        {StartFen, "g1f3", G1, F3, Knight, NoPiece, NoPiece, 0},
        {StartFen, "e2e4 e7e5", E2, E4, Pawn, NoPiece, NoPiece, 0},  // the next move is not read
        {promo, "e7e8q", E7, E8, Pawn, NoPiece, Queen, 0},
        {promo, "e7e8r", E7, E8, Pawn, NoPiece, Rook, 0},
        {promo, "e7e8b", E7, E8, Pawn, NoPiece, Bishop, 0},
        {promo, "e7e8n", E7, E8, Pawn, NoPiece, Knight, 0},
        {promo, "e7e8", E7, E8, Pawn, NoPiece, NoPiece, 0},
        {promo, "e7e8 ", E7, E8, Pawn, NoPiece, NoPiece, 0},
        {promo, "e7d8q", E7, D8, Pawn, Rook, Queen, 0},
        {promo, "e7d8n e1d1", E7, D8, Pawn, Rook, Knight, 0},
        {promo, "e1e2", E1, E2, King, NoPiece, NoPiece, 0},
        {white_ep, "e5d6", E5, D6, Pawn, NoPiece, NoPiece, 1},
        {white_ep, "e5e6", E5, E6, Pawn, NoPiece, NoPiece, 0},
        {white_ep, "c4d6", C4, D6, Knight, NoPiece, NoPiece, 0},  // a knight on the en passant square
        {white_ep, "c4d2", C4, D2, Knight, NoPiece, NoPiece, 0},
        {black_ep, "d4e3", D4, E3, Pawn, NoPiece, NoPiece, 1},
        {black_ep, "c3e4", C3, E4, Knight, Pawn, NoPiece, 0},
        {black_ep, "d4d3", D4, D3, Pawn, NoPiece, NoPiece, 0},
        {castles_w, "e1g1", E1, G1, King, NoPiece, NoPiece, 0},
        {castles_w, "e1c1", E1, C1, King, NoPiece, NoPiece, 0},
        {castles_w, "a1a8", A1, A8, Rook, Rook, NoPiece, 0},
        {castles_b, "e8g8", E8, G8, King, NoPiece, NoPiece, 0},
        {castles_b, "e8c8", E8, C8, King, NoPiece, NoPiece, 0},
        {castles_b, "h8h1", H8, H1, Rook, Rook, NoPiece, 0},
    };
    for (const Case& c : cases) {
        // The move is read against the position loaded in this same call, and text() below prints
        // with that board still in place.
        const move m = string_to_move(load(c.fen), c.text);
        const std::string where = std::string(c.fen) + " : \"" + c.text + "\"";
        EXPECT_EQ(int(m.fsq), c.fsq) << where;
        EXPECT_EQ(int(m.tsq), c.tsq) << where;
        EXPECT_EQ(int(m.piece), c.piece) << where;
        EXPECT_EQ(int(m.capture), c.capture) << where;
        EXPECT_EQ(int(m.promotion), c.promotion) << where;
        EXPECT_EQ(int(m.ep), c.ep) << where;
        // Reading does not work out whether the move checks, even when it does; is_check() is a
        // separate step.
        EXPECT_EQ(int(m.check), 0) << where;
        EXPECT_TRUE(move_equal(m, field_move(c.fsq, c.tsq, c.piece, c.capture, c.promotion, c.ep))) << where;
        // Castling is nothing but the king's two-file step.
        const bool two_file_king_step = c.piece == King && (c.tsq - c.fsq == 2 || c.fsq - c.tsq == 2);
        // Neighbouring files are one square number apart and ranks eight: e1g1 is 4 to 6, a
        // difference of 2, while the king step e1e2 differs by 8 and is no castling.
        EXPECT_EQ(is_castling(m), two_file_king_step) << where;
        // And the coordinate text reads back as it was sent.
        const std::size_t len = c.text[4] && c.text[4] != ' ' ? 5 : 4;
        // The fifth character counts unless it is the terminator or a space: "e7d8n e1d1" compares
        // as "e7d8n", "e2e4 e7e5" as "e2e4". A promotion sent without its letter also prints
        // without one.
        EXPECT_EQ(text(m, false), std::string(c.text, len)) << where;
    }
}

// Each case is a legal position with its mover to play; the move is read from
// its coordinate text as the interface would send it. The descriptive text is
// printed with the check field filled in.
TEST_F(MoveTextAndCheck, GivesCheck)
{
    struct Case {
        const char* what;
        const char* fen;
        const char* text;
        // 0 is no check, 1 a check by the piece that moved, appeared by promotion or castled as
        // the rook, 2 a check uncovered from another piece. When both happen at once, an ordinary
        // move reports 2 (knight e4 to d6 in front of the rook on e1) but a promotion reports 1
        // (b7b8n in front of the rook on a7).
        int check;
        const char* descriptive;
    };
    // Several cases hinge on squares that change besides the target. En passant with king a5 and
    // rook h5 empties d5 and e5 together, and the rook sees the king only when both are gone. A
    // queen promoting on e8 checks a king on e2 through e7, the square its own pawn has just left.
    const Case cases[] = {
        // Castling: the rook lands with check.
        {"short castling, rook checks on the f-file", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 1, "OO+"},
        {"long castling, rook checks on the d-file", "3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", 1, "OOO+"},
        {"black short castling, rook checks on the f-file", "4k2r/8/8/8/8/8/8/5K2 b k - 0 1", "e8g8", 1, "OO+"},
        {"castling, no check", "k7/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 0, "OO"},
        {"long castling, no check", "7k/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", 0, "OOO"},
        // En passant.
        {"en passant clears the fifth rank for a rook", "8/8/8/k2pP2R/8/8/8/4K3 w - d6 0 1", "e5d6", 2,
         "e5xd6/ep+"},
        {"en passant removes the pawn that blocked a bishop", "6B1/8/8/3pP3/8/8/k7/4K3 w - d6 0 1", "e5d6", 2,
         "e5xd6/ep+"},
        {"black en passant clears the fourth rank for a rook", "8/8/8/8/r2pP2K/8/8/4k3 b - e3 0 1", "d4e3", 2,
         "d4xe3/ep+"},
        {"en passant, the capturing pawn checks", "8/4k3/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 1, "e5xd6/ep+"},
        {"en passant, no check", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0, "e5xd6/ep"},
        // Promotion: the new piece stands on the last rank, the pawn's square is empty.
        {"knight promotion checks", "8/4P1k1/8/8/8/8/8/K7 w - - 0 1", "e7e8n", 1, "e7e8=N+"},
        {"queen promotion misses the king", "8/4P1k1/8/8/8/8/8/K7 w - - 0 1", "e7e8q", 0, "e7e8=Q"},
        {"bishop promotion misses the king", "8/4P1k1/8/8/8/8/8/K7 w - - 0 1", "e7e8b", 0, "e7e8=B"},
        {"queen promotion checks down the file it left", "8/4P3/8/8/8/8/4k3/K7 w - - 0 1", "e7e8q", 1, "e7e8=Q+"},
        {"rook promotion checks down the file it left", "8/4P3/8/8/8/8/4k3/K7 w - - 0 1", "e7e8r", 1, "e7e8=R+"},
        {"knight promotion on that file does not", "8/4P3/8/8/8/8/4k3/K7 w - - 0 1", "e7e8n", 0, "e7e8=N"},
        {"rook promotion uncovers a bishop", "7B/6P1/8/8/8/8/8/k6K w - - 0 1", "g7g8r", 2, "g7g8=R+"},
        {"knight promotion uncovers a bishop", "7B/6P1/8/8/8/8/8/k6K w - - 0 1", "g7g8n", 2, "g7g8=N+"},
        {"knight promotion checks and uncovers a rook", "8/RP1k4/8/8/8/8/8/K7 w - - 0 1", "b7b8n", 1, "b7b8=N+"},
        {"queen promotion only uncovers a rook", "8/RP1k4/8/8/8/8/8/K7 w - - 0 1", "b7b8q", 2, "b7b8=Q+"},
        {"black queen promotion checks along the first rank", "4k3/8/8/8/8/8/1p6/4K3 b - - 0 1", "b2b1q", 1,
         "b2b1=Q+"},
        {"black knight promotion does not", "4k3/8/8/8/8/8/1p6/4K3 b - - 0 1", "b2b1n", 0, "b2b1=N"},
        // Discovered checks by other pieces.
        {"king steps off a bishop's diagonal", "8/8/5k2/8/8/2K5/8/B7 w - - 0 1", "c3c4", 2, "Kc3c4+"},
        {"king steps sideways off the diagonal", "8/8/5k2/8/8/2K5/8/B7 w - - 0 1", "c3d3", 2, "Kc3d3+"},
        {"king steps along the diagonal, towards the king", "8/8/5k2/8/8/2K5/8/B7 w - - 0 1", "c3d4", 0,
         "Kc3d4"},
        {"king steps along the diagonal, towards the bishop", "8/8/5k2/8/8/2K5/8/B7 w - - 0 1", "c3b2", 0,
         "Kc3b2"},
        {"knight uncovers a rook and checks itself", "4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1", "e4d6", 2, "Ne4d6+"},
        {"knight uncovers a rook", "4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1", "e4c3", 2, "Ne4c3+"},
        // Direct checks.
        {"knight checks", "4k3/8/8/8/4N3/8/8/K7 w - - 0 1", "e4d6", 1, "Ne4d6+"},
        {"knight move without check", "4k3/8/8/8/4N3/8/8/K7 w - - 0 1", "e4c3", 0, "Ne4c3"},
        {"pawn push checks", "8/8/3k4/8/4P3/8/8/K7 w - - 0 1", "e4e5", 1, "e4e5+"},
        {"black pawn push checks", "4k3/8/8/8/8/3p4/8/4K3 b - - 0 1", "d3d2", 1, "d3d2+"},
        {"black knight checks", "4k3/8/8/8/3n4/8/8/4K3 b - - 0 1", "d4f3", 1, "Nd4f3+"},
        {"black knight move without check", "4k3/8/8/8/3n4/8/8/4K3 b - - 0 1", "d4b5", 0, "Nd4b5"},
        {"bishop checks on the long diagonal", "7k/8/8/8/8/8/8/K1B5 w - - 0 1", "c1b2", 1, "Bc1b2+"},
        {"bishop blocked by a pawn", "7k/6p1/8/8/8/8/8/K1B5 w - - 0 1", "c1b2", 0, "Bc1b2"},
        {"queen captures with check", "3qk3/8/8/8/8/8/8/K2Q4 w - - 0 1", "d1d8", 1, "Qd1xd8+"},
    };
    for (const Case& c : cases) {
        const Board* B = load(c.fen);
        // Key and occupancy are noted before the move is read and compared after is_check(), so
        // neither call may leave a trace in them.
        const std::uint64_t key = B->st->key;
        const Bitboard occ = B->st->occ;
        move m = string_to_move(B, c.text);
        // Asked while the move is still unplayed: the mover stands on its old square, and the
        // answer has to allow for the position after the move.
        const int got = is_check(B, m);
        EXPECT_EQ(got, c.check) << c.what << " (" << c.fen << " " << c.text << ")";
        EXPECT_EQ(B->st->key, key) << c.what << ": the board was changed";
        EXPECT_EQ(B->st->occ, occ) << c.what << ": the board was changed";
        // The computed value goes in, not the expected one, so the printed text depends on what
        // is_check() answered.
        m.check = got;
        // This catches a missing or surplus "+", but 1 and 2 print alike; telling them apart rests
        // on the comparison with c.check above.
        EXPECT_EQ(text(m, true), c.descriptive) << c.what;
    }
}

}  // namespace
