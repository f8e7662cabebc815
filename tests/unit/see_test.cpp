// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Static exchange evaluation: full_see on two squares, the see_move front
// end with its shortcut for captures of more valuable pieces, and see_sign.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board.h"
#include "movegen.h"
#include "psq.h"
#include "uci.h"
#include "support.h"

namespace {

class SeeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }

    static Board* load(const char* fen)
    {
        return load_board(fen);
    }
};

struct Case {
    const char* fen;
    const char* move;  // coordinate text, a legal move
    int full;          // full_see of its two squares
    int cheap;         // see_move of the move
};

TEST_F(SeeTest, Exchanges)
{
    const Case cases[] = {
        // Pawn takes a knight: the shortcut gives 340 - 85 whether or not the
        // knight is defended; the full exchange sees the difference.
        {"4k3/8/8/3n4/4P3/8/8/4K3 w - -", "e4d5", 340, 255},
        {"4k3/8/2p5/3n4/4P3/8/8/4K3 w - -", "e4d5", 255, 255},
        // Rook takes a pawn defended by a pawn.
        {"4k3/8/2p5/3p4/8/8/8/3RK3 w - -", "d1d5", -465, -465},
        // Queen takes a defended rook; the rook behind the queen joins in
        // through the square the queen left: rook, queen, rook.
        {"3r2k1/3r4/8/8/3Q4/8/8/3R2K1 w - -", "d4d7", 0, 0},
        {"3r2k1/3r4/8/8/3Q4/8/8/6K1 w - -", "d4d7", -550, -550},
        // The king is the only defender, and the bishop also attacks: the king
        // cannot recapture.
        {"3k4/3p4/8/1B6/8/8/8/3RK3 w - -", "d1d7", 85, 85},
        {"3k4/3p4/8/8/8/8/8/3RK3 w - -", "d1d7", -465, -465},
        // Equal trades go to the full exchange.
        {"4k3/8/8/3n4/8/1B6/8/4K3 w - -", "b3d5", 340, 340},
        {"4k3/8/2p5/3n4/8/1B6/8/4K3 w - -", "b3d5", 0, 0},
        // Captures of more valuable pieces and king captures take the shortcut.
        {"4k3/8/2p5/3q4/8/8/8/3RK3 w - -", "d1d5", 550, 550},
        {"4k3/8/8/8/8/8/3p4/4K3 w - -", "e1d2", 85, 85},
        {"4k3/8/8/8/8/8/3r4/4K3 w - -", "e1d2", 550, 550},
        // Promotion with capture: the pawn gains the queen's surplus and is
        // taken as a queen.
        {"1r2k3/P7/8/8/8/8/8/4K3 w - -", "a7b8q", 550 + 1015, 930},
        {"1r2k3/P2n4/8/8/8/8/8/4K3 w - -", "a7b8q", 465, 930},
        {"1r2k3/P1Pn4/8/8/8/8/8/4K3 w - -", "a7b8q", 1565, 930},
        {"1r2k3/P2n4/8/8/8/8/8/4K3 w - -", "a7b8n", 465, 170},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - -", "a7a8q", -85, 930},
        {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8r", 1015, 550 - 85 - 85},
        {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8b", 1015, 170},
        // Black promotes on the first rank.
        {"4k3/8/8/8/8/8/p7/1R2K3 b - -", "a2b1q", 1565, 930},
        // En passant: the captured pawn is worth 85 and leaves the occupancy,
        // so the rook behind the d-file sees through its square.
        {"3rk3/8/8/3pP3/8/8/8/3RK3 w - d6", "e5d6", 85, 85},
        {"3rk3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", 0, 0},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", 85, 85},
        // Quiet moves: the moving piece is lost to the pawn.
        {"4k3/8/8/2p5/8/5N2/8/4K3 w - -", "f3d4", -340, -340},
        {"4k3/8/8/2p5/8/5N2/8/4K3 w - -", "f3e5", 0, 0},
        {"4k3/8/8/2p5/8/5N2/8/3QK3 w - -", "d1d4", -1015, -1015},
        // Least valuable attacker first: the pawn recaptures before the queen
        // (queen first would let White win it: 85).
        {"4k3/3q4/2p5/3p4/8/8/3R4/3RK3 w - -", "d2d5", -465, -465},
    };
    for (const Case& c : cases) {
        const Board* b = load(c.fen);
        const move m = find_move(b, c.move);
        EXPECT_EQ(full_see(b, m.fsq, m.tsq), c.full) << c.fen << " " << c.move;
        EXPECT_EQ(see_move(b, m), c.cheap) << c.fen << " " << c.move;
    }
}

TEST_F(SeeTest, SideIsThatOfTheMovingPiece)
{
    // White to move, but the exchange is scored for the piece on the first
    // square, here Black's.
    const Board* b = load("4k3/8/8/3p4/4P3/8/8/4K3 w - -");
    EXPECT_EQ(full_see(b, sq_of("d5"), sq_of("e4")), 85);
    EXPECT_EQ(full_see(b, sq_of("e4"), sq_of("d5")), 85);
    const Board* d = load("4k3/8/8/3p4/4P3/5P2/8/4K3 w - -");
    EXPECT_EQ(full_see(d, sq_of("d5"), sq_of("e4")), 0);
}

TEST_F(SeeTest, XRaysBehindTheAttackers)
{
    // Rooks doubled on the d-file against a pawn defended by a rook and a
    // knight: R, R, N... the second white rook joins behind the first.
    const Board* b = load("3rk3/8/8/3p4/5n2/8/3R4/3RK3 w - -");
    const move m = find_move(b, "d2d5");
    // RxP, NxR, RxN, RxR: the balances 85, 465, -125, 675 back up to -465.
    EXPECT_EQ(full_see(b, m.fsq, m.tsq), -465);

    // A bishop behind a queen on the diagonal: QxP, PxQ, BxP.
    const Board* q = load("4k3/8/5p2/4p3/3Q4/2B5/8/4K3 w - -");
    EXPECT_EQ(full_see(q, sq_of("d4"), sq_of("e5")), 85 - 1100 + 85);
}

// see_sign answers whether a move loses material exactly as see_move does,
// for every legal move of positions full of exchanges (equal trades, x-rays,
// a king among the defenders, en passant, promotions).
TEST_F(SeeTest, SignAgreesWithTheExchange)
{
    const char* const fens[] = {
        "3rk3/8/8/3p4/5n2/8/3R4/3RK3 w - -",
        "4k3/3q4/2p5/3p4/8/8/3R4/3RK3 w - -",
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6",
        "1n2k3/P1P5/8/3b4/4K3/8/8/8 w - -",
        "8/8/3k4/3p4/2P1P3/3K4/8/8 b - -",
    };
    for (const char* fen : fens) {
        const Board* b = load(fen);
        move list[MAX_MOVES];
        const move* end = gen_legal(b, list);
        for (const move* m = list; m != end; ++m)
            EXPECT_EQ(see_sign(b, *m) >= 0, see_move(b, *m) >= 0) << fen << " " << coord(b, *m);
    }
}

}  // namespace
