// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Position record: FEN in and out, the board printout, Zobrist keys,
// piece-square sums, the derived sets (pins, discovered-check candidates,
// attacks, checkers), making and unmaking moves, and draw detection.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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


// The positions whose perft counts are well known; they reach castling,
// en passant, promotions and pins within a couple of plies.
constexpr const char* ReferenceFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
};

// Shared base of the tests: it prepares the tables once and hands out a few reusable boards. The
// boards outlive each test, so a test must call load() or load_fen() before reading one and must
// not count on what an earlier test left there.
class BoardTest : public ::testing::Test {
protected:
    // GoogleTest calls this once, before the first test of the suite, so load() and the tests can
    // count on init_tables() having run.
    static void SetUpTestSuite() { init_tables(); }

    // Boards are far too large for the stack.
    static Board* board(int i = 0)
    {
        // Being a function-local static, the array is created at the first call and then kept
        // until the program ends. Valid indices are 0 to 2, and no range check is made.
        static std::unique_ptr<Board[]> boards(new Board[3]);
        return &boards[i];
    }

    // Loading into a slot overwrites the position that an earlier pointer to the same slot refers
    // to. Tests that compare two positions side by side therefore pass different values of i.
    static Board* load(const char* fen, int i = 0)
    {
        Board* b = board(i);
        load_fen(b, fen);
        return b;
    }
};

// Plays a move given as text. The null check matters because play() takes NoMove as a null move:
// without it, a mistyped move would quietly pass the turn. A failed ASSERT returns only from this
// helper, so the calling test carries on with the position unchanged.
void play_text(Board* b, const char* text)
{
    const move m = find_move(b, text);
    ASSERT_FALSE(move_equal(m, NoMove));
    play(b, m);
}

// ---------------------------------------------------------------------------
// Reference computations by walking the board square by square.

int piece_of_letter(char c)
{
    // The order of the letters has to match the piece constants from Pawn to King, since the
    // offset found here serves as a piece index: 'N' becomes 'n' and gives 1. Only the six piece
    // letters, in either case, are valid input, because the offset means nothing when strchr finds
    // no match.
    const char* letters = "pnbrqk";
    const char lower = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return int(std::strchr(letters, lower) - letters);
}

// Zobrist key of a FEN's placement and side to move, read from the text.
std::uint64_t key_from_text(const char* fen)
{
    std::uint64_t key = 0;
    // FEN text starts at a8, so the rank counts down from 7 while the file counts up. In "4k3" the
    // digit moves f from 0 to 4, and the king lands on 7 * 8 + 4 = 60, which is e8.
    int r = 7, f = 0;
    const char* s = fen;
    for (; *s != ' '; ++s) {
        if (*s == '/') {
            --r;
            f = 0;
        } else if (*s >= '1' && *s <= '8')
            f += *s - '0';
        else {
            const int color = (*s >= 'A' && *s <= 'Z') ? White : Black;
            key ^= ZobristPiece[color][piece_of_letter(*s)][r * 8 + f];
            ++f;
        }
    }
    // The loop stopped at the first space, so s[1] is the side to move. Castling and en passant
    // are left out on purpose: st->key does not contain them either, and only get_key() adds them.
    return s[1] == 'b' ? key ^ ZobristTurn : key;
}

// One step on the board as a change of file and rank. Keeping the two apart lets on_board() reject
// a step over the edge, which a single square offset would carry round to the neighbouring rank.
struct Walk {
    int df, dr;
};
constexpr Walk RookDirs[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr Walk BishopDirs[4] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
constexpr Walk KnightSteps[8] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr Walk KingSteps[8] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

bool on_board(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

Bitboard occupancy(const Board* b) { return b->all[White] | b->all[Black]; }

// Attack set of a slider along four directions. The first occupied square on each ray is included,
// whatever its colour, and ends the ray: a rook on a1 with a piece on a3 gets a2 and a3 upwards,
// but not a4. The caller's set therefore also covers defended pieces of its own side.
Bitboard slide(int sq, const Walk* dirs, Bitboard occ)
{
    Bitboard a = 0;
    for (int d = 0; d < 4; ++d)
        for (int f = sq % 8 + dirs[d].df, r = sq / 8 + dirs[d].dr; on_board(f, r);
             f += dirs[d].df, r += dirs[d].dr) {
            a |= 1ull << (r * 8 + f);
            if (occ & (1ull << (r * 8 + f)))
                break;
        }
    return a;
}

// Attack set of a piece that makes single steps, with steps off the board dropped. A knight on b1
// (file 1, rank 0) keeps three of its eight steps: a3, c3 and d2.
Bitboard steps(int sq, const Walk* w, int n)
{
    Bitboard a = 0;
    for (int i = 0; i < n; ++i) {
        const int f = sq % 8 + w[i].df, r = sq / 8 + w[i].dr;
        if (on_board(f, r))
            a |= 1ull << (r * 8 + f);
    }
    return a;
}

Bitboard attack_from(int piece, int color, int sq, Bitboard occ)
{
    switch (piece) {
    case Pawn: {
        // Pawns attack diagonally forward, so the direction depends on the colour. Pushes are no
        // part of the set, and a target square counts even when it is empty.
        const int dr = color == White ? 1 : -1;
        const Walk w[2] = {{-1, dr}, {1, dr}};
        return steps(sq, w, 2);
    }
    case Knight: return steps(sq, KnightSteps, 8);
    case Bishop: return slide(sq, BishopDirs, occ);
    case Rook: return slide(sq, RookDirs, occ);
    case Queen: return slide(sq, BishopDirs, occ) | slide(sq, RookDirs, occ);
    // The king shares the default branch, so a caller must pass a real piece: NoPiece would be
    // given king steps without any warning.
    default: return steps(sq, KingSteps, 8);
    }
}

// Union of the attacks of all pieces of one kind. The occupancy holds both kings, so a slider's
// ray ends at the enemy king and the squares behind him are not counted.
Bitboard ref_attacks(const Board* b, int color, int piece)
{
    Bitboard a = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (b->b[color][piece] & (1ull << sq))
            a |= attack_from(piece, color, sq, occupancy(b));
    return a;
}

// Pieces of `color` that stand alone between the king of `kcolor` and a slider
// of `scolor` on a line the slider moves along.
Bitboard ref_shields(const Board* b, int color, int kcolor, int scolor)
{
    const int k = b->king_pos[kcolor];
    Bitboard result = 0;
    // Walks outwards from the king, once along diagonals and once along ranks and files, looking
    // only for sliders that can move that way. A bishop standing on a file is thus an ordinary
    // blocker there, while a queen counts in both passes.
    for (int straight = 0; straight < 2; ++straight) {
        const Walk* dirs = straight ? RookDirs : BishopDirs;
        const Bitboard sliders = b->b[scolor][Queen] | b->b[scolor][straight ? Rook : Bishop];
        for (int d = 0; d < 4; ++d) {
            int blockers = 0, blocker = -1;
            for (int f = k % 8 + dirs[d].df, r = k / 8 + dirs[d].dr; on_board(f, r);
                 f += dirs[d].df, r += dirs[d].dr) {
                const int sq = r * 8 + f;
                if (!(occupancy(b) & (1ull << sq)))
                    continue;
                if (sliders & (1ull << sq)) {
                    // With no blocker so far the slider attacks the king directly and there is no
                    // shield. Example: king e1, knight e2, rook e8. The walk up the file records
                    // e2 as the single blocker, then meets the rook and adds e2. With another
                    // piece on e4 the count reaches two and the walk ends before e8.
                    if (blockers == 1 && (b->all[color] & (1ull << blocker)))
                        result |= 1ull << blocker;
                    break;
                }
                if (++blockers > 1)
                    break;
                blocker = sq;
            }
        }
    }
    return result;
}

// Compares every derived set of the current state with the reference.
void expect_derived_sets(Board* b)
{
    // This must come before any attack set is read, since the sets of the side to move may not be
    // filled in yet. It changes the current state, so a Snapshot taken earlier need not match it
    // any more.
    complete_attacks(b);  // the side to move's attacks wait for their first use
    const int us = b->turn, them = opp_color(us);
    const std::string where = fen_of(b);
    Bitboard occ = occupancy(b);
    EXPECT_EQ(b->st->occ, occ) << where;
    for (int c = White; c <= Black; ++c) {
        Bitboard all = 0;
        for (int p = Pawn; p <= King; ++p) {
            EXPECT_EQ(b->st->attacks[c][p], ref_attacks(b, c, p)) << where << " colour " << c << " piece " << p;
            all |= ref_attacks(b, c, p);
        }
        // The slot at index NoPiece holds the union of the six sets of that colour, so it has to
        // be kept in step whenever one of them changes.
        EXPECT_EQ(b->st->attacks[c][NoPiece], all) << where;
    }
    EXPECT_EQ(b->st->attacked, b->st->attacks[them][NoPiece]) << where;
    // Both sets hold pieces of the side to move and differ in king and slider. A pinned piece
    // shields its own king from an enemy slider; a discovered-check candidate stands between the
    // enemy king and a slider of its own side.
    EXPECT_EQ(b->st->pinned, ref_shields(b, us, us, them)) << where;
    EXPECT_EQ(b->st->dcheckers, ref_shields(b, us, them, us)) << where;
    Bitboard checkers = 0;
    // The loop stops at Queen because a king can never give check. Looking from each enemy piece
    // towards our king, rather than outwards from the king, keeps this independent of a lookup by
    // reversed attacks.
    for (int p = Pawn; p <= Queen; ++p)
        for (int sq = 0; sq < 64; ++sq)
            if ((b->b[them][p] & (1ull << sq)) && (attack_from(p, them, sq, occ) & (1ull << b->king_pos[us])))
                checkers |= 1ull << sq;
    EXPECT_EQ(b->st->checkers, checkers) << where;
}

// Everything that play followed by undo must leave as it was.
struct Snapshot {
    Bitboard b[2][6];
    Bitboard all[2];
    int turn;
    int piece_on[64];
    int king_pos[2];
    // The pointer itself is kept as well as the contents, so undo must step back to the very same
    // stack slot and not merely to an equal state.
    GameState* st;
    bool initialized;
    GameState state;

    explicit Snapshot(const Board* bd)
    {
        std::memcpy(b, bd->b, sizeof b);
        std::memcpy(all, bd->all, sizeof all);
        turn = bd->turn;
        std::memcpy(piece_on, bd->piece_on, sizeof piece_on);
        std::memcpy(king_pos, bd->king_pos, sizeof king_pos);
        st = bd->st;
        initialized = bd->initialized;
        // Copied as raw bytes because same_as() compares raw bytes, padding included. Copying
        // member by member could leave different padding and report a difference where none
        // exists.
        std::memcpy(static_cast<void*>(&state), bd->st, sizeof state);
    }

    bool same_as(const Board* bd) const
    {
        return !std::memcmp(b, bd->b, sizeof b) && !std::memcmp(all, bd->all, sizeof all) && turn == bd->turn
            && !std::memcmp(piece_on, bd->piece_on, sizeof piece_on)
            && !std::memcmp(king_pos, bd->king_pos, sizeof king_pos) && st == bd->st
            && initialized == bd->initialized && !std::memcmp(static_cast<const void*>(&state), bd->st, sizeof state);
    }
};

// ---------------------------------------------------------------------------
// FEN, printout, keys and sums

TEST_F(BoardTest, InitialPositionLoads)
{
    const Board* b = load(StartFen);
    // All four rights together: 1 + 2 + 4 + 8, in the order K, Q, k, q.
    EXPECT_EQ(b->st->crights, 15);
    EXPECT_EQ(b->st->epsq, NoSquare);
    EXPECT_EQ(b->st->rule50, 0);
    EXPECT_EQ(b->turn, White);
    EXPECT_EQ(b->st->checkers, 0u);
    EXPECT_TRUE(move_equal(b->st->last_move, NoMove));
    EXPECT_EQ(b->st - b->game_stack, 0);
    // The starting position is a mirror image, so both sides must reach the same sums. A
    // piece-square table read from the wrong side for one colour would show up here.
    EXPECT_EQ(b->st->psq[White].op, b->st->psq[Black].op);
    EXPECT_EQ(b->st->psq[White].eg, b->st->psq[Black].eg);
    EXPECT_EQ(b->st->piece_psq[White], b->st->piece_psq[Black]);
    EXPECT_EQ(calc_psq(b, White, Opening), calc_psq(b, Black, Opening));
    EXPECT_EQ(calc_psq(b, White, Endgame), calc_psq(b, Black, Endgame));
    EXPECT_EQ(b->king_pos[White], E1);
    EXPECT_EQ(b->king_pos[Black], E8);
    // Sixteen set bits at each end are ranks 1 and 2 in the low half and ranks 7 and 8 in the high
    // half, since a1 is bit 0 and h8 is bit 63.
    EXPECT_EQ(b->st->occ, 0xffff00000000ffffull);
    EXPECT_EQ(fen_of(b), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
}

TEST_F(BoardTest, WriteFenGivesBackTheFirstFourFields)
{
    struct Case {
        const char* fen;
        const char* written;
    };
    // The rows vary what follows the placement: missing counters, present counters, en passant
    // squares for either side, a partial castling field and a trailing move list. The text after
    // the fourth field must neither come back nor disturb the load, so "5 40" still leaves rule50
    // at 0.
    const Case cases[] = {
        {ReferenceFens[1], "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -"},
        {ReferenceFens[2], "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -"},
        {ReferenceFens[3], "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -"},
        {ReferenceFens[4], "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -"},
        {ReferenceFens[5], "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -"},
        {"rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6", "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6"},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "4k3/8/8/8/3pP3/8/8/4K3 b - e3"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 5 40", "r3k2r/8/8/8/8/8/8/R3K2R b Kq -"},
        {"8/8/8/8/8/8/8/K6k w - - 0 1 moves a1a2", "8/8/8/8/8/8/8/K6k w - -"},
    };
    for (const Case& c : cases) {
        const Board* b = load(c.fen);
        EXPECT_EQ(fen_of(b), c.written) << c.fen;
        EXPECT_EQ(b->st->rule50, 0) << "the counters are never read: " << c.fen;
    }
}

TEST_F(BoardTest, CastlingFieldBits)
{
    struct Case {
        const char* fen;
        int crights;
    };
    // Each letter is tested alone to fix its bit, then in mixtures to show that the bits add up:
    // "Kq" is 1 + 8 = 9 and "Qk" is 2 + 4 = 6. Other tests rely on these numbers when they mask
    // rights out of 15.
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w - -", 0},     {"r3k2r/8/8/8/8/8/8/R3K2R w K -", 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Q -", 2},     {"r3k2r/8/8/8/8/8/8/R3K2R w k -", 4},
        {"r3k2r/8/8/8/8/8/8/R3K2R w q -", 8},     {"r3k2r/8/8/8/8/8/8/R3K2R w Kq -", 9},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qk -", 6},    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(load(c.fen)->st->crights, c.crights) << c.fen;
}

TEST_F(BoardTest, EnPassantSquareTakenAsWritten)
{
    // No white pawn can take on c6, yet the square is kept.
    const Board* b = load("rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6");
    EXPECT_EQ(b->st->epsq, C6);
    EXPECT_EQ(get_epsq_bb(b), 1ull << C6);
    // The en passant square enters only the full key. The printout marks the same square with an
    // asterisk, although no piece stands there.
    EXPECT_EQ(get_key(b), b->st->key ^ ZobristCastle[15] ^ ZobristEp[C6]);

    testing::internal::CaptureStdout();
    print_board(b);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed,
              " r n b q k b n r\n"
              " p p . p p p p p\n"
              " . . * . . . . .\n"
              " . . p . . . . .\n"
              " . . . . P . . .\n"
              " . . . . . . . .\n"
              " P P P P . P P P\n"
              " R N B Q K B N R\n");
}

TEST_F(BoardTest, PrintBoardOfTheInitialPosition)
{
    const Board* b = load(StartFen);
    testing::internal::CaptureStdout();
    print_board(b);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " r n b q k b n r\n"
              " p p p p p p p p\n"
              " . . . . . . . .\n"
              " . . . . . . . .\n"
              " . . . . . . . .\n"
              " . . . . . . . .\n"
              " P P P P P P P P\n"
              " R N B Q K B N R\n");
}

TEST_F(BoardTest, ZobristKeysFollowTheFixedGenerator)
{
    // The keys come from Jenkins' small fast generator with a fixed start:
    // pieces (colour, piece, square), then the side, castling and en passant.
    std::uint64_t a = 0x5bc5cd8748be9fe8ull, b = 0x05164ed10aa17c81ull, c = 0x105730377a2a0e9cull,
                  d = 0xe6b137acae0d8b76ull;
    // The shift count must lie between 1 and 63, because k = 0 would shift a 64-bit value by 64,
    // which C++ leaves undefined.
    auto rot = [](std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
    // Captures the four words by reference, so each call advances the generator. Every table entry
    // must take exactly one draw, in table order: one draw too many or too few shifts all later
    // keys.
    auto next = [&] {
        const std::uint64_t e = a - rot(b, 7);
        a = b ^ rot(c, 13);
        b = c + rot(d, 37);
        c = d + e;
        d = e + a;
        return d;
    };
    EXPECT_EQ(ZobristPiece[White][Pawn][0], 0xb3af069643735df1ull);
    int mismatches = 0;
    for (int col = White; col <= Black; ++col)
        for (int p = Pawn; p <= King; ++p)
            for (int sq = 0; sq < 64; ++sq)
                mismatches += ZobristPiece[col][p][sq] != next();
    // By now 2 * 6 * 64 = 768 draws are used up, so the side key is draw 769. The literal pins its
    // absolute value, while the running comparison checks its place in the sequence.
    EXPECT_EQ(ZobristTurn, 0x5ab76916015f54e0ull);
    mismatches += ZobristTurn != next();
    for (std::uint64_t k : ZobristCastle)
        mismatches += k != next();
    for (std::uint64_t k : ZobristEp)
        mismatches += k != next();
    EXPECT_EQ(mismatches, 0);
}

TEST_F(BoardTest, KeysOfLoadedPositions)
{
    const char* extra[] = {
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3",
        "4k3/8/8/8/8/8/8/4K3 b - -",
    };
    std::vector<const char*> fens(std::begin(ReferenceFens), std::end(ReferenceFens));
    fens.insert(fens.end(), std::begin(extra), std::end(extra));
    for (const char* fen : fens) {
        const Board* b = load(fen);
        // Three routes have to agree: the key stored by the loader, the one worked out from the
        // FEN text, and the one that calc_key() rebuilds from the board.
        EXPECT_EQ(b->st->key, key_from_text(fen)) << fen;
        EXPECT_EQ(calc_key(b), b->st->key) << fen;
        EXPECT_EQ(calc_kpkey(b), b->st->kpkey) << fen;
        EXPECT_TRUE(psq_ok(b)) << fen;
        // The king and pawn key covers pawns and kings of both colours and nothing else. The side
        // to move is left out, so positions that differ only in the turn share it.
        std::uint64_t kp = 0;
        for (int c = White; c <= Black; ++c) {
            for (int sq = 0; sq < 64; ++sq)
                if (b->b[c][Pawn] & (1ull << sq))
                    kp ^= ZobristPiece[c][Pawn][sq];
            kp ^= ZobristPiece[c][King][b->king_pos[c]];
        }
        EXPECT_EQ(b->st->kpkey, kp) << fen;
        // The full key is the stored key plus one castling entry, picked by the whole 4-bit rights
        // value, plus an en passant entry if there is such a square. The guard is needed because
        // NoSquare must not be used as an index.
        std::uint64_t full = b->st->key ^ ZobristCastle[b->st->crights];
        if (b->st->epsq != NoSquare)
            full ^= ZobristEp[b->st->epsq];
        EXPECT_EQ(get_key(b), full) << fen;
    }
}

TEST_F(BoardTest, SideToMoveIsInTheKey)
{
    const Board* w = load("4k3/8/8/8/8/8/8/4K3 w - -", 0);
    const Board* bl = load("4k3/8/8/8/8/8/8/4K3 b - -", 1);
    EXPECT_EQ(w->st->key ^ ZobristTurn, bl->st->key);
    EXPECT_EQ(calc_key(bl), bl->st->key);
    EXPECT_EQ(w->st->kpkey, bl->st->kpkey);
}

TEST_F(BoardTest, CastlingRightsOnlyInTheFullKey)
{
    const Board* a = load("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 0);
    const Board* b = load("r3k2r/8/8/8/8/8/8/R3K2R w Kk -", 1);
    EXPECT_EQ(a->st->key, b->st->key);
    EXPECT_NE(get_key(a), get_key(b));
}

TEST_F(BoardTest, ColourOfSquares)
{
    const Board* b = load(StartFen);
    EXPECT_EQ(color_on(b, E1), White);
    EXPECT_EQ(color_on(b, D8), Black);
    // An empty square gives 2, which is neither White nor Black. PieceSquareSums relies on this:
    // comparing with a colour skips empty squares as well as enemy pieces.
    EXPECT_EQ(color_on(b, E4), 2);
    EXPECT_EQ(b->piece_on[E4], NoPiece);
    EXPECT_EQ(b->piece_on[G8], Knight);
}

TEST_F(BoardTest, PieceSquareSums)
{
    // piece_psq holds the opening values of everything but pawns, kings included.
    for (const char* fen : ReferenceFens) {
        const Board* b = load(fen);
        for (int c = White; c <= Black; ++c) {
            int op = 0, eg = 0, pieces = 0;
            for (int sq = 0; sq < 64; ++sq) {
                if (color_on(b, sq) != c)
                    continue;
                const int p = b->piece_on[sq];
                op += get_psqtab(c, Opening, p, sq);
                eg += get_psqtab(c, Endgame, p, sq);
                if (p != Pawn)
                    pieces += get_psqtab(c, Opening, p, sq);
            }
            EXPECT_EQ(b->st->psq[c].op, op) << fen;
            EXPECT_EQ(b->st->psq[c].eg, eg) << fen;
            EXPECT_EQ(b->st->piece_psq[c], pieces) << fen;
        }
    }
}

TEST_F(BoardTest, KingPawnKeyFollowsOnlyPawnsAndKings)
{
    Board* b = load(StartFen);
    const std::uint64_t kp0 = b->st->kpkey;
    play_text(b, "g1f3");
    EXPECT_EQ(b->st->kpkey, kp0);
    // game_stack keeps the states of earlier plies, and entry 0 is the loaded position. Its key
    // must differ after a knight move even though the king and pawn key does not.
    EXPECT_NE(b->st->key, board(0)->game_stack[0].key);
    play_text(b, "e7e5");
    const std::uint64_t kp1 = b->st->kpkey;
    // Only the squares left and entered by the pawn change the key. There is no ZobristTurn term,
    // although the turn has changed too.
    EXPECT_EQ(kp1, kp0 ^ ZobristPiece[Black][Pawn][E7] ^ ZobristPiece[Black][Pawn][E5]);
    play_text(b, "b1c3");
    EXPECT_EQ(b->st->kpkey, kp1);
    play_text(b, "e8e7");
    EXPECT_EQ(b->st->kpkey, kp1 ^ ZobristPiece[Black][King][E8] ^ ZobristPiece[Black][King][E7]);
}

// ---------------------------------------------------------------------------
// Derived sets

TEST_F(BoardTest, DerivedSetExamples)
{
    struct Case {
        const char* fen;
        Bitboard pinned, dcheckers, checkers;
    };
    const Case cases[] = {
        // Knight e2 shields its king from the rook e8.
        {"4r2k/8/8/8/8/8/4N3/4K3 w - -", squares({"e2"}), 0, 0},
        // A black knight between them is no pin.
        {"4r2k/8/8/8/8/8/4n3/4K3 w - -", 0, 0, 0},
        // Two white pieces on the line: neither is pinned.
        {"4r2k/8/8/8/4B3/8/4N3/4K3 w - -", 0, 0, 0},
        // Diagonal pin of a pawn by a bishop.
        {"7k/8/8/b7/8/2P5/8/4K3 w - -", squares({"c3"}), 0, 0},
        // The bishop a4 shields the black king a8 from the rook a1.
        {"k7/8/8/8/B7/8/8/R3K3 w - -", 0, squares({"a4"}), 0},
        // Black to move: the sets belong to Black.
        {"k7/8/8/8/B7/8/8/R3K3 b - -", 0, 0, 0},
        {"k7/n7/8/8/8/8/8/R3K3 b - -", squares({"a7"}), 0, 0},
        // Double check by rook e8 and knight d3.
        {"4r2k/8/8/8/8/3n4/8/4K3 w - -", 0, 0, squares({"e8", "d3"})},
        // Pawn check.
        {"4k3/8/8/8/8/8/3p4/4K3 w - -", 0, 0, squares({"d2"})},
        // The white queen pins the black rook to its king.
        {"4k3/4r3/8/8/4Q3/8/8/4K3 b - -", squares({"e7"}), 0, 0},
    };
    for (const Case& c : cases) {
        const Board* b = load(c.fen);
        EXPECT_EQ(b->st->pinned, c.pinned) << c.fen;
        EXPECT_EQ(b->st->dcheckers, c.dcheckers) << c.fen;
        EXPECT_EQ(b->st->checkers, c.checkers) << c.fen;
        EXPECT_EQ(board_is_check(b), c.checkers != 0) << c.fen;
        // The second argument selects the set: 1 asks for shields of the side's own king, 0 for
        // pieces that hide a check on the enemy king. Both calls must agree with the sets stored
        // when the position was loaded.
        EXPECT_EQ(hidden_checkers(b, 1, b->turn), c.pinned) << c.fen;
        EXPECT_EQ(hidden_checkers(b, 0, b->turn), c.dcheckers) << c.fen;
        EXPECT_EQ(calc_checkers(b, b->turn), c.checkers) << c.fen;
    }
}

TEST_F(BoardTest, KnightAttacksComeAndGo)
{
    Board* b = load(StartFen);
    EXPECT_EQ(b->st->attacks[White][Knight], squares({"a3", "c3", "d2", "f3", "h3", "e2"}));
    EXPECT_EQ(b->st->attacks[Black][Pawn], 0x0000ff0000000000ull);

    // Black rooks take both white knights.
    b = load("1r2k1r1/8/8/8/8/8/8/1N2K1N1 b - -");
    EXPECT_EQ(b->st->attacks[White][Knight], squares({"a3", "c3", "d2", "e2", "f3", "h3"}));
    play_text(b, "b8b1");
    EXPECT_TRUE(board_is_check(b));
    play_text(b, "e1e2");
    play_text(b, "g8g1");
    // After g8g1 White is to move, so White's attack sets are the ones that may still be waiting.
    // The empty knight set must come from a fresh computation and not from what the slot held
    // before.
    complete_attacks(b);
    EXPECT_EQ(b->st->attacks[White][Knight], 0u);
    EXPECT_EQ(b->b[White][Knight], 0u);
    expect_derived_sets(b);
}

TEST_F(BoardTest, DerivedSetsAlongTheReferenceTrees)
{
    // Every state reached within two plies.
    for (const char* fen : ReferenceFens) {
        Board* b = load(fen);
        expect_derived_sets(b);
        for (move m1 : legal_moves(b)) {
            play(b, m1);
            expect_derived_sets(b);
            for (move m2 : legal_moves(b)) {
                play(b, m2);
                expect_derived_sets(b);
                undo(b);
            }
            undo(b);
        }
        // Failures are checked once per tree: after a broken position the remaining trees are
        // skipped, which keeps one fault from flooding the output.
        if (::testing::Test::HasFailure())
            return;
    }
}

// ---------------------------------------------------------------------------
// Making and unmaking moves

TEST_F(BoardTest, PlayUndoRestoresEverything)
{
    for (const char* fen : ReferenceFens) {
        Board* b = load(fen);
        for (move m1 : legal_moves(b)) {
            // The range expression legal_moves(b) has already run when this snapshot is taken, so
            // whatever it fills in the current state is part of the snapshot. The same order holds
            // for the inner loop. Taking the snapshot before the moves are generated could report
            // such a filled-in set as a fault of undo.
            const Snapshot before(b);
            play(b, m1);
            EXPECT_EQ(b->st - b->game_stack, 1);
            EXPECT_TRUE(move_equal(b->st->last_move, m1));
            for (move m2 : legal_moves(b)) {
                const Snapshot mid(b);
                play(b, m2);
                undo(b);
                EXPECT_TRUE(mid.same_as(b)) << fen << " " << coord(b, m1) << " then " << coord(b, m2);
            }
            undo(b);
            EXPECT_TRUE(before.same_as(b)) << fen << " " << coord(b, m1);
        }
    }
}

TEST_F(BoardTest, DoubleStepSetsTheEnPassantSquareAndKey)
{
    Board* b = load(StartFen);
    const Snapshot before(b);
    const std::uint64_t key0 = b->st->key;
    play_text(b, "e2e4");
    EXPECT_EQ(b->st->epsq, E3);
    EXPECT_EQ(b->st->rule50, 0);
    EXPECT_EQ(b->turn, Black);
    // The stored key changes by the two pawn squares and the side to move only. The new en passant
    // square shows up in the line below, through get_key().
    EXPECT_EQ(b->st->key, key0 ^ ZobristPiece[White][Pawn][E2] ^ ZobristPiece[White][Pawn][E4] ^ ZobristTurn);
    EXPECT_EQ(get_key(b), b->st->key ^ ZobristCastle[15] ^ ZobristEp[E3]);
    undo(b);
    EXPECT_TRUE(before.same_as(b));

    // Set whether or not an enemy pawn could take.
    play_text(b, "a2a4");
    EXPECT_EQ(b->st->epsq, A3);
    play_text(b, "g8f6");
    EXPECT_EQ(b->st->epsq, NoSquare);
    EXPECT_EQ(b->st->rule50, 1);
    play_text(b, "a4a5");
    EXPECT_EQ(b->st->epsq, NoSquare);
    play_text(b, "b7b5");
    EXPECT_EQ(b->st->epsq, B6);
}

TEST_F(BoardTest, CastlingMovesTheRookAndClearsRights)
{
    struct Case {
        const char* fen;
        const char* castle;
        const char* after;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq -"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1c1", "r3k2r/8/8/8/8/8/8/2KR3R b kq -"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8g8", "r4rk1/8/8/8/8/8/8/R3K2R w KQ -"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8c8", "2kr3r/8/8/8/8/8/8/R3K2R w KQ -"},
    };
    for (const Case& c : cases) {
        Board* b = load(c.fen);
        const Snapshot before(b);
        play_text(b, c.castle);
        EXPECT_EQ(fen_of(b), c.after) << c.castle;
        // The turn has already passed to the other side, so the king that castled belongs to the
        // opponent of b->turn. Its square is read from the last two characters of the move text,
        // as in "e1g1".
        EXPECT_EQ(b->king_pos[opp_color(b->turn)], sq_of(c.castle + 2));
        undo(b);
        EXPECT_TRUE(before.same_as(b)) << c.castle;
        EXPECT_EQ(fen_of(b), std::string(c.fen));
    }
}

// Chess960 castling, written as the king taking its own rook: the king and
// the rook land on g1 and f1 or c1 and d1 from wherever they stood, and undo
// puts both back.
TEST_F(BoardTest, Chess960CastlingAndUndo)
{
    struct Case {
        const char* fen;
        const char* castle;
        const char* after;
    };
    // The rows cover overlapping squares, where moving one piece after the other could wipe out
    // the second. With king f1 and rook g1 the two simply swap places, and in other rows the king
    // or the rook ends where it began. Undo has to cope with the same overlaps.
    const Case cases[] = {
        {"1r4kr/8/8/8/8/8/8/1R4KR w KQkq - 0 1", "g1h1", "1r4kr/8/8/8/8/8/8/1R3RK1 b kq -"},  // the king stays
        {"1r4kr/8/8/8/8/8/8/1R4KR w KQkq - 0 1", "g1b1", "1r4kr/8/8/8/8/8/8/2KR3R b kq -"},
        {"4k3/8/8/8/8/8/8/R4KR1 w KQ - 0 1", "f1g1", "4k3/8/8/8/8/8/8/R4RK1 b - -"},      // onto its rook's square
        {"4k3/8/8/8/8/8/8/3RK2R w KQ - 0 1", "e1d1", "4k3/8/8/8/8/8/8/2KR3R b - -"},      // the rook stays
        {"3k4/8/8/8/8/8/8/RK6 w Q - 0 1", "b1a1", "3k4/8/8/8/8/8/8/2KR4 b - -"},
        {"rk5r/8/8/8/8/8/8/RK5R b KQkq - 0 1", "b8a8", "2kr3r/8/8/8/8/8/8/RK5R w KQ -"},
    };
    for (const Case& c : cases) {
        Board* b = board();
        load_fen(b, c.fen, true);
        const Snapshot before(b);
        play_text(b, c.castle);
        EXPECT_EQ(fen_of(b), c.after) << c.fen << " " << c.castle;
        undo(b);
        EXPECT_TRUE(before.same_as(b)) << c.fen << " " << c.castle;
    }
}

// Rights to different rooks of one placement have different keys, and the
// FEN names an inner rook by its file (X-FEN).
TEST_F(BoardTest, Chess960RightsByRookFile)
{
    Board* a = board(0);
    Board* b = board(1);
    load_fen(a, "4k3/8/8/8/8/8/8/RR2K3 w A - 0 1", true);
    load_fen(b, "4k3/8/8/8/8/8/8/RR2K3 w B - 0 1", true);
    // Both positions hold the same queen-side bit, so the bits alone cannot tell the rooks apart;
    // the full key must do it. The outer rook on a1 is written as Q, while the inner one on b1
    // needs its file letter. Two board slots are used because both positions are compared at once.
    EXPECT_EQ(a->st->crights, b->st->crights);
    EXPECT_NE(get_key(a), get_key(b));
    EXPECT_EQ(fen_of(a), "4k3/8/8/8/8/8/8/RR2K3 w Q -");
    EXPECT_EQ(fen_of(b), "4k3/8/8/8/8/8/8/RR2K3 w B -");
}

TEST_F(BoardTest, RightsLostByRookMovesAndCaptures)
{
    struct Case {
        const char* fen;
        const char* move;
        int crights;
    };
    // A right goes when the king or its rook leaves home, or when that rook is captured there. One
    // move can cost both sides a right: h1h8 clears White's bit 1 and Black's bit 4, leaving 10. A
    // king move clears both of its side's bits at once, so e1e2 leaves 12.
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "a1b1", 15 & ~2},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "h1g1", 15 & ~1},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "a8b8", 15 & ~8},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "h8h7", 15 & ~4},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1e2", 12},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "h1h8", 15 & ~1 & ~4},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "a1a8", 15 & ~2 & ~8},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "h8h1", 15 & ~1 & ~4},
        // A rook on a1 whose right is already gone: the move changes nothing.
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kkq -", "a1a2", 13},
        // A knight captured on h8 takes no right away.
        {"r3k2n/8/8/8/8/8/8/R3K2R w KQq -", "h1h8", 8 | 2},
        // A rook captured off its corner takes no right away.
        {"r3k2r/8/8/8/8/8/7r/R3K2R w KQkq -", "h1h2", 15 & ~1},
        // A black rook captured on h1 by Black is White's king-side right.
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "a8a1", 15 & ~8 & ~2},
    };
    for (const Case& c : cases) {
        Board* b = load(c.fen);
        const Snapshot before(b);
        play_text(b, c.move);
        EXPECT_EQ(b->st->crights, c.crights) << c.fen << " " << c.move;
        undo(b);
        EXPECT_TRUE(before.same_as(b)) << c.fen << " " << c.move;
    }
}

TEST_F(BoardTest, RightsDoNotComeBack)
{
    Board* b = load("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
    play_text(b, "e1d1");
    play_text(b, "a8b8");
    play_text(b, "d1e1");
    play_text(b, "b8a8");
    // e1d1 clears 1 and 2, a8b8 clears 8, and the moves back restore nothing: 15 - 3 - 8 = 4.
    EXPECT_EQ(b->st->crights, 4);
}

TEST_F(BoardTest, EnPassantCaptureAndUndo)
{
    Board* b = load("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
    const Snapshot before(b);
    const move m = find_move(b, "e5d6");
    EXPECT_TRUE(m.ep);
    // The destination square is empty, so the capture field says NoPiece and only the ep flag
    // tells that a pawn disappears. Code that asks whether a move captures has to look at both.
    EXPECT_EQ(m.capture, NoPiece);
    play(b, m);
    EXPECT_EQ(fen_of(b), "4k3/8/3P4/8/8/8/8/4K3 b - -");
    EXPECT_EQ(b->st->rule50, 0);
    undo(b);
    EXPECT_TRUE(before.same_as(b));
    // The captured pawn must return to d5, one rank behind the square where the capturing pawn
    // landed, and d6 must be empty again.
    EXPECT_EQ(b->piece_on[D5], Pawn);
    EXPECT_EQ(b->piece_on[D6], NoPiece);

    b = load("4k3/8/8/8/3pP3/8/8/4K3 b - e3");
    play_text(b, "d4e3");
    EXPECT_EQ(fen_of(b), "4k3/8/8/8/8/4p3/8/4K3 w - -");
    undo(b);
    EXPECT_EQ(fen_of(b), "4k3/8/8/8/3pP3/8/8/4K3 b - e3");
}

TEST_F(BoardTest, PromotionWithCapture)
{
    Board* b = load("r3k2n/1P6/8/8/8/8/8/4K3 w q - 7 50");
    play_text(b, "e1e2");
    play_text(b, "h8g6");
    // The count comes from the two quiet moves just played; the 7 in the FEN was not read.
    // Starting from 2 makes the reset to 0 by the promotion visible.
    ASSERT_EQ(b->st->rule50, 2);
    ASSERT_EQ(b->st->crights, 8);
    const Snapshot before(b);
    play_text(b, "b7a8q");
    EXPECT_EQ(fen_of(b), "Q3k3/8/6n1/8/8/8/4K3/8 b - -");
    EXPECT_EQ(b->st->rule50, 0);
    // Taking the rook on a8 also removes Black's queen-side right, so this one move changes pawn,
    // queen and rook sets, the counter and the rights, and undo has to restore them all.
    EXPECT_EQ(b->st->crights, 0);
    EXPECT_EQ(b->b[White][Pawn], 0u);
    EXPECT_EQ(b->b[White][Queen], 1ull << A8);
    EXPECT_EQ(b->b[Black][Rook], 0u);
    undo(b);
    EXPECT_TRUE(before.same_as(b));

    for (const char* text : {"b7b8n", "b7b8b", "b7b8r", "b7a8n"}) {
        play_text(b, text);
        EXPECT_EQ(b->piece_on[sq_of(text + 2)], piece_of_letter(text[4])) << text;
        undo(b);
        EXPECT_TRUE(before.same_as(b)) << text;
    }
}

TEST_F(BoardTest, NullMove)
{
    Board* b = load("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3");
    play_text(b, "g8f6");
    play_text(b, "d2d4");
    ASSERT_EQ(b->st->epsq, D3);
    const Snapshot before(b);
    const std::uint64_t key = b->st->key;
    const int rule50 = b->st->rule50;
    play(b, NoMove);
    EXPECT_EQ(b->turn, White);
    // No piece moves, so the side key is the only change. The en passant square d3 is dropped as
    // well, but it was never part of this key.
    EXPECT_EQ(b->st->key, key ^ ZobristTurn);
    EXPECT_EQ(b->st->epsq, NoSquare);
    EXPECT_EQ(b->st->rule50, rule50 + 1);
    EXPECT_EQ(b->st->crights, 15);
    EXPECT_EQ(fen_of(b), "rnbqkb1r/pppppppp/5n2/8/3PP3/8/PPP2PPP/RNBQKBNR w KQkq -");
    expect_derived_sets(b);
    undo(b);
    EXPECT_TRUE(before.same_as(b));
}

TEST_F(BoardTest, FiftyMoveCounter)
{
    Board* b = load(StartFen);
    const char* moves[] = {"g1f3", "b8c6", "f3g5", "e7e6", "g5e6", "d7e6", "b1c3"};
    // Pawn moves and captures reset the count, and other moves add one: e7e6 is a pawn move, g5e6
    // a knight's capture, d7e6 both, and b1c3 starts again at 1.
    const int rule50[] = {1, 2, 3, 0, 0, 0, 1};
    for (int i = 0; i < 7; ++i) {
        play_text(b, moves[i]);
        EXPECT_EQ(b->st->rule50, rule50[i]) << moves[i];
    }
}

// ---------------------------------------------------------------------------
// Draws

TEST_F(BoardTest, KnightShuffleRepeatsAtTheFourthPly)
{
    Board* b = load(StartFen);
    EXPECT_FALSE(board_is_draw(b));
    const char* moves[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 4; ++i) {
        play_text(b, moves[i]);
        // Only the fourth ply brings back the starting position with the same side to move. One
        // earlier occurrence is enough for a draw here; a third is not required.
        EXPECT_EQ(board_is_draw(b), i == 3) << "ply " << i + 1;
    }
    EXPECT_EQ(b->st->rule50, 4);
    // Two plies later the repetition is still seen.
    play_text(b, "g1f3");
    play_text(b, "g8f6");
    EXPECT_TRUE(board_is_draw(b));
}

TEST_F(BoardTest, RepetitionIgnoresCastlingRights)
{
    Board* b = load("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
    const std::uint64_t full0 = get_key(b);
    for (const char* m : {"a1b1", "a8b8", "b1a1", "b8a8"})
        play_text(b, m);
    // The rook moves from a1 and a8 cost the bits 2 and 8, leaving 15 - 10 = 5. The placement and
    // the turn are as before, so the stored key matches while the full key does not.
    EXPECT_EQ(b->st->crights, 5);
    EXPECT_EQ(b->st->key, b->game_stack[0].key);
    EXPECT_NE(get_key(b), full0);
    EXPECT_TRUE(board_is_draw(b));
}

TEST_F(BoardTest, RepetitionReachesBackToTheLastPawnMove)
{
    // After e7e6 the position recurs four plies later, with the pawn move's
    // own state as the earliest one compared.
    Board* b = load(StartFen);
    const char* moves[] = {"g1f3", "g8f6", "f3g1", "e7e6", "g1f3", "f8e7", "f3g1", "e7f8"};
    for (int i = 0; i < 8; ++i) {
        play_text(b, moves[i]);
        // Ply 8 repeats the position after ply 4. With rule50 at 4 the search has to look back
        // exactly four states, so a bound one short would miss this draw.
        EXPECT_EQ(board_is_draw(b), i == 7) << moves[i];
    }
    EXPECT_EQ(b->st->rule50, 4);
}

TEST_F(BoardTest, FiftyMovesWithoutRepetition)
{
    // Walk with rooks and kings, never capturing and never repeating a
    // position, until a hundred plies have passed.
    Board* b = load("r3k2r/8/8/8/8/8/8/R3K2R w - -");
    std::set<std::uint64_t> seen = {b->st->key};
    for (int ply = 1; ply <= 100; ++ply) {
        bool played = false;
        for (move m : legal_moves(b)) {
            if (is_cop(m))
                continue;
            play(b, m);
            // A move is kept only if it reaches a new placement and leaves the opponent a reply.
            // Repeats would signal a draw too early, and a position without moves would end the
            // walk. A rejected move is undone before the next is tried, while the accepted one
            // stays on the board.
            if (!seen.count(b->st->key) && !legal_moves(b).empty()) {
                seen.insert(b->st->key);
                played = true;
                break;
            }
            undo(b);
        }
        ASSERT_TRUE(played) << "walk stuck at ply " << ply;
        ASSERT_EQ(b->st->rule50, ply);
        // At ply 99 the answer must still be no and at ply 100 yes, which pins the limit to a
        // hundred plies.
        EXPECT_EQ(board_is_draw(b), ply >= 100) << "ply " << ply;
    }
}

TEST_F(BoardTest, InsufficientMaterial)
{
    struct Case {
        const char* fen;
        bool draw;
    };
    // The verdict follows piece-square values rather than a list of material: a lone knight is a
    // draw at 355 - 140 = 215 but not at 360 + 80 = 440. Changing the knight or king opening
    // values can therefore flip rows. Pawns are not part of piece_psq, so the two pawn rows have
    // to be told from bare kings in another way.
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - -", true},
        // Knight f3 355, kings on e1 and e8 -70 each: 215.
        {"4k3/8/8/8/8/5N2/8/4K3 w - -", true},
        {"4k3/8/8/8/8/5N2/8/4K3 b - -", true},
        {"4k3/8/8/8/8/8/8/2B1K3 w - -", true},
        {"2b1k3/8/8/8/8/8/8/4K3 w - -", true},
        // The kings' squares count: knight e4 360, kings a8 and a1 40 each.
        {"K7/8/8/8/4N3/8/8/k7 w - -", false},
        {"4k3/8/8/8/8/2N2N2/8/4K3 w - -", false},
        {"4k3/8/8/8/8/8/8/R3K3 w - -", false},
        {"4k3/8/8/8/8/8/4P3/4K3 w - -", false},
        {"4k3/4p3/8/8/8/8/8/4K3 w - -", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(board_is_draw(load(c.fen)), c.draw) << c.fen;
}

}  // namespace
