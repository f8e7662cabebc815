// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Static evaluation: symmetry, the term-by-term printout, the drawish
// material rules and hand-worked values of the individual terms.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "board.h"
#include "eval.h"
#include "movegen.h"
#include "psq.h"
#include "uci.h"
#include "support.h"

namespace {


class EvalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }

    static Board* load(const char* fen, int i = 0)
    {
        static std::unique_ptr<Board[]> boards(new Board[2]);
        load_fen(&boards[i], fen);
        return &boards[i];
    }
};

// One line of print_eval: W(op, eg) B(op, eg).
struct TermLine {
    std::string name;
    int w_op, w_eg, b_op, b_eg;
    bool operator==(const TermLine&) const = default;
};

struct Printout {
    std::vector<TermLine> terms;  // the six terms, then "total"
    int eval = 0;
    bool ok = false;
};

std::ostream& operator<<(std::ostream& os, const TermLine& t)
{
    return os << t.name << " W(" << t.w_op << ", " << t.w_eg << ") B(" << t.b_op << ", " << t.b_eg << ")";
}

Printout printout(Board* b)
{
    testing::internal::CaptureStdout();
    print_eval(b);
    const std::string text = testing::internal::GetCapturedStdout();
    Printout p;
    std::size_t start = 0;
    int lines = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1, ++lines) {
        const std::string line = text.substr(start, nl - start);
        char name[32];
        TermLine t;
        if (lines < 7 && std::sscanf(line.c_str(), "%31s = W(%d, %d) B(%d, %d)", name, &t.w_op, &t.w_eg, &t.b_op, &t.b_eg) == 5) {
            t.name = name;
            char again[128];
            std::snprintf(again, sizeof again, "%s = W(%d, %d) B(%d, %d)", name, t.w_op, t.w_eg, t.b_op, t.b_eg);
            EXPECT_EQ(line, again) << "line format";
            p.terms.push_back(t);
        } else if (lines == 7) {
            char tail;
            EXPECT_EQ(std::sscanf(line.c_str(), "=> eval: %d%c", &p.eval, &tail), 1) << line;
        } else
            ADD_FAILURE() << "unexpected line " << line;
    }
    EXPECT_EQ(start, text.size()) << "output does not end with a newline";
    const char* names[] = {"material", "mobility", "rooks", "pawns", "loose", "safety", "total"};
    p.ok = lines == 8 && p.terms.size() == 7;
    for (std::size_t i = 0; p.ok && i < 7; ++i)
        p.ok = p.terms[i].name == names[i];
    EXPECT_TRUE(p.ok) << "print_eval output:\n" << text;
    return p;
}

TermLine term(Board* b, const char* name)
{
    for (const TermLine& t : printout(b).terms)
        if (t.name == name)
            return t;
    return {};
}

TermLine line(const char* name, int w_op, int w_eg, int b_op, int b_eg) { return {name, w_op, w_eg, b_op, b_eg}; }

// The position with colours exchanged and the board turned over.
std::string mirror(const std::string& fen)
{
    const std::size_t sp1 = fen.find(' '), sp2 = fen.find(' ', sp1 + 1), sp3 = fen.find(' ', sp2 + 1);
    const std::string placement = fen.substr(0, sp1), side = fen.substr(sp1 + 1, sp2 - sp1 - 1),
                      castling = fen.substr(sp2 + 1, sp3 - sp2 - 1), ep = fen.substr(sp3 + 1);
    std::vector<std::string> ranks;
    for (std::size_t start = 0;;) {
        const std::size_t slash = placement.find('/', start);
        ranks.push_back(placement.substr(start, slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    std::string out;
    for (auto r = ranks.rbegin(); r != ranks.rend(); ++r) {
        if (!out.empty())
            out += '/';
        for (char c : *r)
            out += std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : char(std::toupper(c));
    }
    out += side == "w" ? " b " : " w ";
    std::string rights;
    if (castling.find('k') != std::string::npos)
        rights += 'K';
    if (castling.find('q') != std::string::npos)
        rights += 'Q';
    if (castling.find('K') != std::string::npos)
        rights += 'k';
    if (castling.find('Q') != std::string::npos)
        rights += 'q';
    out += (rights.empty() ? "-" : rights) + " ";
    out += ep == "-" ? ep : std::string{ep[0], char('9' - ep[1] + '0')};
    return out;
}

// A few hundred positions from random games out of varied starting points,
// with a fixed seed; only positions whose side to move is not in check.
const std::vector<std::string>& corpus()
{
    static std::vector<std::string> positions;
    if (!positions.empty())
        return positions;
    const char* starts[] = {
        StartFen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "8/5k2/8/3P4/8/8/2K5/8 w - -",
        "4k3/8/8/8/8/8/8/1N2KN2 b - -",
        "r3k3/8/8/8/8/8/8/R1B1K3 w - -",
        "6k1/pp3ppp/8/8/8/8/PP3PPP/6K1 w - -",
    };
    static std::unique_ptr<Board> board(new Board);
    std::uint64_t seed = 0x9e3779b97f4a7c15ull;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (const char* start : starts)
        for (int game = 0; game < 3; ++game) {
            load_fen(board.get(), start);
            for (int ply = 0; ply < 30; ++ply) {
                move list[MAX_MOVES];
                const move* end = gen_legal(board.get(), list);
                if (end == list || board->st - board->game_stack > 200)
                    break;
                if (!board_is_check(board.get()))
                    positions.push_back(fen_of(board.get()));
                play(board.get(), list[next() % std::uint64_t(end - list)]);
            }
        }
    return positions;
}

// ---------------------------------------------------------------------------

TEST_F(EvalTest, InitialPositionIsLevel)
{
    EXPECT_EQ(calc_eval(load(StartFen)), 0);
    EXPECT_EQ(calc_eval(load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -")), 0);
}

TEST_F(EvalTest, MirrorGivesTheSameScore)
{
    const std::vector<std::string>& positions = corpus();
    ASSERT_GE(positions.size(), 250u);
    int failures = 0;
    for (const std::string& fen : positions) {
        const std::string flipped = mirror(fen);
        Board* a = load(fen.c_str(), 0);
        Board* m = load(flipped.c_str(), 1);
        ASSERT_EQ(fen_of(m), flipped);
        const int score = calc_eval(a);
        EXPECT_EQ(calc_eval(m), score) << fen << " vs " << flipped;
        EXPECT_EQ(calc_eval(a), score) << fen << ": a second evaluation differs";

        const Printout pa = printout(a), pm = printout(m);
        if (!pa.ok || !pm.ok)
            break;
        for (std::size_t i = 0; i < pa.terms.size(); ++i) {
            const TermLine& t = pa.terms[i];
            EXPECT_EQ(pm.terms[i], line(t.name.c_str(), t.b_op, t.b_eg, t.w_op, t.w_eg)) << fen << " vs " << flipped;
        }
        EXPECT_EQ(pm.eval, pa.eval) << fen;
        if (HasFailure() && ++failures > 5)
            break;
    }
}

// The value computed by the copy this processor runs, the same value again from
// the cache of computed values, and the baseline copy's value, computed afresh.
TEST_F(EvalTest, CopiesAndCacheAgree)
{
    int compared = 0;
    for (const std::string& fen : corpus()) {
        Board* b = load(fen.c_str());
        if (board_is_check(b))
            continue;
        const int first = calc_eval(b);
        EXPECT_EQ(calc_eval(b), first) << fen << ": from the cache";
        EXPECT_EQ(calc_eval_baseline(b), first) << fen << ": baseline copy";
        ++compared;
    }
    EXPECT_GE(compared, 200);
}

TEST_F(EvalTest, PrintoutAddsUpToTheScore)
{
    for (const std::string& fen : corpus()) {
        Board* b = load(fen.c_str());
        const Printout p = printout(b);
        if (!p.ok)
            return;
        TermLine sum = line("total", 0, 0, 0, 0);
        for (int i = 0; i < 6; ++i) {
            sum.w_op += p.terms[i].w_op;
            sum.w_eg += p.terms[i].w_eg;
            sum.b_op += p.terms[i].b_op;
            sum.b_eg += p.terms[i].b_eg;
        }
        EXPECT_EQ(p.terms[6], sum) << fen;
        EXPECT_EQ(p.eval, calc_eval(b)) << fen;

        // The blend: endgame weight from the non-pawn material of both sides.
        const float phase = float(b->st->piece_psq[White] + b->st->piece_psq[Black]) / 8480;
        const float w = phase >= 1 ? 0.0f : phase > 0 ? 1 - phase : 1.0f;
        const int us = b->turn;
        const int op = us == White ? sum.w_op - sum.b_op : sum.b_op - sum.w_op;
        const int eg = us == White ? sum.w_eg - sum.b_eg : sum.b_eg - sum.w_eg;
        const float opening = (1 - w) * float(op);
        const float endgame = w * float(eg);
        EXPECT_EQ(p.eval, int(opening + endgame)) << fen;
        if (HasFailure())
            return;
    }
}

TEST_F(EvalTest, DrawishMaterial)
{
    struct Case {
        const char* fen;
        bool drawish;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/1N2KN2 w - -", true},       // two knights against the bare king
        {"4k3/8/8/8/8/8/8/1NB1KN2 w - -", true},      // two knights and a bishop
        {"4k3/8/8/8/8/8/8/1NN1KN2 w - -", false},     // three knights
        {"4k3/8/8/8/8/8/8/1NB1K3 w - -", false},      // bishop and knight
        {"4k3/8/8/8/8/8/8/2B1K3 w - -", true},        // one minor piece
        {"4k3/8/8/8/8/8/8/2B1KB2 w - -", false},      // two bishops
        {"2b1k3/8/8/8/8/8/8/1N2KN2 w - -", true},     // minor pieces one apart
        {"1n2kn2/8/8/8/8/8/8/1N2KN2 w - -", true},
        {"r3k3/8/8/8/8/8/8/R1B1K3 w - -", true},      // rook and bishop against rook
        {"r3k3/8/8/8/8/8/8/R1B1KB2 w - -", false},    // rook and two bishops against rook
        {"r3k3/8/8/8/8/8/8/RN2KN2 w - -", true},      // rook and two knights against rook
        {"r3k3/8/8/8/8/8/8/R3K3 w - -", true},
        {"3qk3/8/8/8/8/8/8/3QK3 w - -", true},
        {"r2qk3/8/8/8/8/8/8/R2QK3 w - -", false},     // two heavy pieces each
        {"r3k2r/8/8/8/8/8/8/R3K2R w - -", false},
        {"2b1k3/8/8/8/8/8/8/R3K3 w - -", true},       // rook against a minor piece
        {"1n2kn2/8/8/8/8/8/8/R3K3 w - -", true},      // rook against two
        {"1nb1kn2/8/8/8/8/8/8/R3K3 w - -", false},    // rook against three
        {"r3k3/8/8/8/8/8/8/2B1K3 w - -", true},       // the same with Black's rook
        {"r3k3/8/8/8/8/8/8/1N1BK3 w - -", true},
        {"1n2k3/8/8/8/8/8/8/RN2K3 w - -", false},     // rook and knight against knight
        {"4k3/8/8/8/8/8/8/R3K3 w - -", false},
        {"4k3/8/8/8/8/8/8/3QK3 w - -", false},
        {"r3k2r/8/8/8/8/8/8/3QK3 w - -", true},       // queen against two rooks
        {"3qk3/8/8/8/8/8/8/R3K2R w - -", true},
        {"rn2k2r/8/8/8/8/8/8/1N1QK3 w - -", true},
        {"r3k2r/8/8/8/8/8/8/1N1QK3 w - -", false},    // minor pieces differ
        {"r3k3/8/8/8/8/8/8/3QK3 w - -", false},
        {"2b1kb2/8/8/8/8/8/8/3QK3 w - -", false},
        {"4k3/4p3/8/8/8/8/8/1N2KN2 w - -", false},    // any pawn rules it out
        {"4k3/8/8/8/8/8/4P3/2B1K3 w - -", false},
    };
    for (const Case& c : cases) {
        for (const std::string& fen : {std::string(c.fen), mirror(c.fen)}) {
            Board* b = load(fen.c_str());
            const TermLine material = term(b, "material");
            TermLine expected;
            if (c.drawish)
                expected = line("material", get_psqtab(White, Opening, King, b->king_pos[White]),
                                get_psqtab(White, Endgame, King, b->king_pos[White]),
                                get_psqtab(Black, Opening, King, b->king_pos[Black]),
                                get_psqtab(Black, Endgame, King, b->king_pos[Black]));
            else {
                const int pair_w = count_bit(b->b[White][Bishop]) >= 2 ? 50 : 0;
                const int pair_b = count_bit(b->b[Black][Bishop]) >= 2 ? 50 : 0;
                expected = line("material", b->st->psq[White].op + pair_w, b->st->psq[White].eg + pair_w,
                                b->st->psq[Black].op + pair_b, b->st->psq[Black].eg + pair_b);
            }
            EXPECT_EQ(material, expected) << fen << (c.drawish ? " is drawish" : " is not drawish");
        }
    }
}

TEST_F(EvalTest, BishopPair)
{
    // A side with two bishops gets +50 in both phases.
    Board* b = load("rn2k3/pppppppp/8/8/8/8/PPPPPPPP/1NB1KB2 w - -");
    EXPECT_EQ(term(b, "material"), line("material", b->st->psq[White].op + 50, b->st->psq[White].eg + 50,
                                        b->st->psq[Black].op, b->st->psq[Black].eg));
    // Bishops on squares of one colour count as a pair too.
    b = load("4k3/pppppppp/8/8/8/8/PPPPPPPP/3BKB2 w - -");
    EXPECT_EQ(term(b, "material"), line("material", b->st->psq[White].op + 50, b->st->psq[White].eg + 50,
                                        b->st->psq[Black].op, b->st->psq[Black].eg));
}

TEST_F(EvalTest, TermValues)
{
    struct Case {
        const char* fen;
        TermLine expected;
    };
    const Case cases[] = {
        // Mobility: knights from 3, rook lines from 5, diagonals from 4.
        {"4k3/8/8/8/8/8/8/N3K3 w - -", line("mobility", -4, -4, 0, 0)},
        {"4k3/8/8/8/8/8/2P5/N3K3 w - -", line("mobility", -8, -8, 0, 0)},
        {"4k3/8/8/8/2p5/8/8/N3K3 w - -", line("mobility", -8, -8, 0, 0)},
        {"4k3/8/8/8/8/8/8/R3K3 w - -", line("mobility", 12, 24, 0, 0)},
        {"4k3/8/8/8/8/8/8/3QK3 w - -", line("mobility", 9, 18, 0, 0)},
        // Rooks look through each other, not through a queen.
        {"4k3/8/8/8/8/8/R7/R3K3 w - -", line("mobility", 30, 60, 0, 0)},
        {"4k3/8/8/8/8/8/R7/Q3K3 w - -", line("mobility", 27, 54, 0, 0)},
        // Rooks on open and half-open files and on the seventh rank.
        {"4k3/8/8/8/8/8/8/R3K3 w - -", line("rooks", 16, 8, 0, 0)},
        {"4k3/8/8/p7/8/8/8/R3K3 w - -", line("rooks", 8, 4, 0, 0)},
        {"4k3/8/8/8/8/8/P7/R3K3 w - -", line("rooks", 0, 0, 0, 0)},
        {"4k3/R7/8/8/8/8/8/4K3 w - -", line("rooks", 36, 48, 0, 0)},
        {"8/R7/4k3/8/8/8/8/4K3 w - -", line("rooks", 16, 8, 0, 0)},
        {"8/R5p1/4k3/8/8/8/8/4K3 w - -", line("rooks", 36, 48, 0, 0)},
        {"4k3/Q7/8/8/8/8/8/4K3 w - -", line("rooks", 10, 20, 0, 0)},
        {"r3k3/8/8/8/8/8/8/4K3 w - -", line("rooks", 0, 0, 16, 8)},
        {"4k3/8/8/8/8/8/r7/4K3 w - -", line("rooks", 0, 0, 36, 48)},
        // A passed pawn on e5 supported from d4, own king e4, enemy king e8:
        // e5 5 + 25 / 50, d4 5 / 10.
        {"4k3/8/8/4P3/3PK3/8/8/8 w - -", line("pawns", 35, 60, 0, 0)},
        // An isolated passer that the king catches only when Black is to move.
        {"8/8/5k2/8/P7/8/8/7K w - -", line("pawns", -15, 580, 0, 0)},
        {"8/8/5k2/8/P7/8/8/7K b - -", line("pawns", -15, -20, 0, 0)},
        {"k7/8/8/8/P7/8/8/7K b - -", line("pawns", -15, -20, 0, 0)},
        {"k7/8/8/8/P7/8/8/7K w - -", line("pawns", -15, -20, 0, 0)},
        // Nothing in front of the passer: +10 / +20 when the defender has pieces.
        {"8/8/1P5k/7n/8/8/8/K7 w - -", line("pawns", 15, 50, 0, 0)},
        {"7n/8/1P5k/8/8/8/8/K7 w - -", line("pawns", 5, 30, 0, 0)},
        // A backward pawn on d3, the supported passer c4, the isolated e5.
        {"6k1/8/8/4p3/2P5/3P4/8/6K1 w - -", line("pawns", 4, 20, -20, -20)},
        // Doubled and isolated.
        {"4k3/8/8/8/4P3/4P3/8/4K3 w - -", line("pawns", -35, -50, 0, 0)},
        // Loose pieces and pawns.
        {"4r1k1/8/8/8/4N3/8/8/4K3 w - -", line("loose", -15, -20, 0, 0)},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", line("loose", -7, -13, -7, -13)},
        {"4k3/8/8/3p4/4N3/5P2/8/4K3 w - -", line("loose", -15, -20, 0, 0)},
        // In check the king itself may count as loose.
        {"4k3/8/8/8/8/8/8/r3K3 w - -", line("loose", -5, -10, 0, 0)},
        // King safety: shelter and placement, opening only.
        {"6k1/5ppp/8/8/8/8/5PPP/6K1 w - -", line("safety", 0, 0, 0, 0)},
        {"6k1/8/8/8/8/8/8/6K1 w - -", line("safety", -27, 0, -27, 0)},
        {"4k3/8/8/8/8/8/8/4K3 w - -", line("safety", -45, 0, -45, 0)},
        // Attacks on the squares next to the king (the bare black king on h8
        // always pays (1 + 3) x 9).
        {"5r1k/8/8/8/8/8/5PPP/6K1 w - -", line("safety", -3, 0, -36, 0)},
        {"7k/8/8/8/8/7p/5PPP/6K1 w - -", line("safety", -1, 0, -36, 0)},
        {"7k/8/8/8/7n/8/5PPP/6K1 w - -", line("safety", -2, 0, -36, 0)},
        {"7k/1b6/8/8/8/8/5PPP/6K1 w - -", line("safety", -2, 0, -36, 0)},
        {"7k/1b6/8/8/8/8/5PPP/4N1K1 w - -", line("safety", 0, 0, -36, 0)},
        {"7k/8/8/8/7q/8/5PPP/6K1 w - -", line("safety", -10, 0, -36, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(term(load(c.fen), c.expected.name.c_str()), c.expected) << c.fen;
}

}  // namespace
