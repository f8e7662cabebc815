// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The position: piece sets and the per-ply state stack with incremental keys and
// piece-square sums, the derived pin/check/attack sets, FEN, making and unmaking
// moves, draws and static exchange evaluation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "bitboard.h"
#include "move.h"
#include "platform.h"
#include "psq.h"

// The state stack: a game of 4,095 plies as a GUI sends it, a search of up to
// 128 plies on top, and the loaded position itself.
constexpr int MAX_GAME_PLY = 4224;

struct GameState {
    int epsq;
    int crights;
    move last_move;
    std::uint64_t key;
    std::uint64_t kpkey;
    Bitboard pinned;
    Bitboard dcheckers;
    Bitboard attacked;
    Bitboard checkers;
    Bitboard occ;
    Eval psq[2];
    int piece_psq[2];
    int rule50;
    Bitboard attacks[2][7];
    bool sets_ready;  // pinned, dcheckers and attacked computed
};

// Castling as the loaded position defines it, one entry per right (the bit
// index of the right in crights: White king side, White queen side, Black
// king side, Black queen side).  The squares stay fixed for the whole game:
// rights are only ever lost.
struct CastlingRules {
    int rook_sq[4];             // the rook that castles, NoSquare when no right was given
    Bitboard must_be_empty[4];  // the king's and the rook's paths, both pieces' own squares left out
    Bitboard king_path[4];      // the squares the king crosses or reaches, its start left out
    move king_move[4];          // the castling move as the generator emits it
    std::uint64_t key[16];      // the key of each set of rights held
    bool chess960;              // castling text as the king taking its own rook
};

struct alignas(CacheLineBytes) Board {
    Bitboard b[2][6];
    Bitboard all[2];
    int turn;
    int piece_on[64];
    int king_pos[2];
    GameState game_stack[MAX_GAME_PLY];
    GameState* st;
    CastlingRules castling;
    bool initialized;
};

extern bool ZobristInitialized;
extern std::uint64_t ZobristPiece[2][6][64];
extern std::uint64_t ZobristTurn;
extern std::uint64_t ZobristCastle[16];
// One key per colour and file of a castling rook, so that rights to different
// rooks of the same placement never share a key.
extern std::uint64_t ZobristCastleFile[2][8];
extern std::uint64_t ZobristEp[64];

void zobrist_init();

void set_square(Board* B, int color, int piece, int sq, bool update);
void clear_square(Board* B, int color, int piece, int sq, bool update);

// Castling sides, as flags of a colour's two bits of rights.
enum { KingSide = 1, QueenSide = 2 };

// The index of a colour's right to castle to `side` in CastlingRules.
inline int castle_index(int color, int side)
{
    return 2 * color + (side == QueenSide);
}

// The side a castling move goes to: the king always lands on the g- or c-file.
inline int castle_side(move m)
{
    return file(m.tsq) == FileG ? KingSide : QueenSide;
}

// The rook's square of castling move m, the colour read from its rank.
inline int castle_rook_square(const Board* B, move m)
{
    return B->castling.rook_sq[castle_index(rank(m.fsq) == Rank1 ? White : Black, castle_side(m))];
}

inline int make_crights(int color, int cflag)
{
    assert(color_ok(color) && !(cflag & ~(KingSide | QueenSide)));
    return cflag << (2 * color);
}

inline int color_on(const Board* B, int sq)
{
    assert(B->initialized && square_ok(sq));
    return (B->all[White] & SquareBB[sq]) ? White : (B->all[Black] & SquareBB[sq]) ? Black : NoColor;
}

inline Bitboard get_RQ(const Board* B, int color)
{
    assert(B->initialized && color_ok(color));
    return B->b[color][Rook] | B->b[color][Queen];
}

inline Bitboard get_BQ(const Board* B, int color)
{
    assert(B->initialized && color_ok(color));
    return B->b[color][Bishop] | B->b[color][Queen];
}

inline Bitboard get_all_RQ(const Board* B)
{
    assert(B->initialized);
    return get_RQ(B, White) | get_RQ(B, Black);
}

inline Bitboard get_epsq_bb(const Board* B)
{
    assert(B->initialized);
    return B->st->epsq <= 63 ? SquareBB[B->st->epsq] : 0;
}

// Where the rook of castling move m lands: f1 or d1 (f8, d8), next to the king.
inline int castle_rook_destination(move m)
{
    return square(rank(m.fsq), castle_side(m) == KingSide ? FileF : FileD);
}

// Castling to `side` is open: the right is held, the squares the king and the
// rook pass over or reach are empty but for those two, none the king crosses or
// reaches is attacked (the king is not in check: callers ask only then), and
// the rook is not pinned along the back rank: a rook on b1 shielding its king
// from a queen or rook on a1 would leave the king in check on c1.  The pieces
// themselves are not looked at: the rights are kept in step with the board.
inline bool can_castle(const Board* B, int side)
{
    const GameState* st = B->st;
    const int us = B->turn, i = castle_index(us, side);
    assert(st->sets_ready);
    if (!(st->crights & make_crights(us, side)))
        return false;
    const CastlingRules& c = B->castling;
    return !(st->occ & c.must_be_empty[i]) && !(st->attacked & c.king_path[i]) && !(st->pinned & SquareBB[c.rook_sq[i]]);
}

inline bool board_is_check(const Board* B)
{
    assert(B->initialized);
    return B->st->checkers != 0;
}

inline std::uint64_t get_key(const Board* B)
{
    assert(B->initialized);
    std::uint64_t key = B->st->key ^ B->castling.key[B->st->crights];
    if (B->st->epsq != NoSquare)
        key ^= ZobristEp[B->st->epsq];
    return key;
}

// The key the position will have after m, to start loading what the child
// reads before the move is made.  Castling-right changes and a new en-passant
// square are left out: after such a move the early load is merely useless.
inline std::uint64_t key_after(const Board* B, move m)
{
    const int us = B->turn;
    std::uint64_t key = B->st->key ^ B->castling.key[B->st->crights] ^ ZobristTurn
        ^ ZobristPiece[us][m.piece][m.fsq] ^ ZobristPiece[us][m.promotion != NoPiece ? m.promotion : m.piece][m.tsq];
    if (m.capture != NoPiece && !m.ep)
        key ^= ZobristPiece[opp_color(us)][m.capture][m.tsq];
    return key;
}

std::uint64_t calc_key(const Board* B);
std::uint64_t calc_kpkey(const Board* B);
// From-scratch sums of the piece-square values, for the consistency checks.
int calc_psq(const Board* B, int color, int phase);
bool psq_ok(const Board* B);

Bitboard hidden_checkers(const Board* B, int find_pins, int color);
void calc_attacks(Board* B);
void color_attacks(Board* B, int color);

// color_attacks_with's consistency checks live outside the template: a failed
// check names its function, and there a lambda argument's type name would
// carry the build's source path into the program.
inline void check_knight_walk([[maybe_unused]] Bitboard walked, [[maybe_unused]] Bitboard knights)
{
    assert(walked == knight_attacks_bb(knights));
}
inline void check_king_square([[maybe_unused]] const Board* B, [[maybe_unused]] int c)
{
    assert(B->b[c][King] == SquareBB[B->king_pos[c]]);
}

// The attack sets of colour c, each slider's attacks also shown to
// seen(piece, line, square, attacks), line being Bishop for its diagonals and
// Rook for its ranks and files, and, when given, each knight's to
// knight_seen(attacks).
template <class SliderFn, class KnightFn = std::nullptr_t>
ALWAYS_INLINE void color_attacks_with(Board* B, int c, SliderFn seen, KnightFn knight_seen = nullptr)
{
    const Bitboard occ = B->st->occ;
    const Bitboard(&b)[6] = B->b[c];
    Bitboard knights = 0, bishops = 0, rooks = 0, queens = 0;
    // Without a look at each knight the shifted set is cheaper than the walk.
    if constexpr (std::is_same_v<KnightFn, std::nullptr_t>)
        knights = knight_attacks_bb(b[Knight]);
    else
        for (Bitboard s = b[Knight]; s;) {
            const Bitboard a = KnightAttacks[pop_bit(s)];
            knight_seen(a);
            knights |= a;
        }
    check_knight_walk(knights, b[Knight]);
    for (Bitboard s = b[Bishop]; s;) {
        const int sq = pop_bit(s);
        const Bitboard a = bishop_attack(sq, occ);
        seen(Bishop, Bishop, sq, a);
        bishops |= a;
    }
    for (Bitboard s = b[Rook]; s;) {
        const int sq = pop_bit(s);
        const Bitboard a = rook_attack(sq, occ);
        seen(Rook, Rook, sq, a);
        rooks |= a;
    }
    for (Bitboard s = b[Queen]; s;) {
        const int sq = pop_bit(s);
        const Bitboard diagonals = bishop_attack(sq, occ), lines = rook_attack(sq, occ);
        seen(Queen, Bishop, sq, diagonals);
        seen(Queen, Rook, sq, lines);
        queens |= diagonals | lines;
    }
    Bitboard(&a)[7] = B->st->attacks[c];
    a[Pawn] = pawn_attacks_bb(c, b[Pawn]);
    a[Knight] = knights;
    a[Bishop] = bishops;
    a[Rook] = rooks;
    a[Queen] = queens;
    check_king_square(B, c);
    a[King] = KingAttacks[B->king_pos[c]];
    a[NoPiece] = a[Pawn] | a[Knight] | bishops | rooks | queens | a[King];
}

// The attack sets of both sides, which a move leaves to be computed on first
// use (attacks[c][NoPiece] is 0 until then: a king always attacks).
inline void complete_attacks(Board* B)
{
    assert(B->initialized);
    for (int c = White; c <= Black; ++c)
        if (!B->st->attacks[c][NoPiece])
            color_attacks(B, c);
}
Bitboard calc_checkers(const Board* B, int kcolor);

void derive_sets(Board* B);

// The pins, discovered-check candidates and attacked squares that move
// generation reads: a searched move leaves them to be computed on first use,
// since a quarter of the positions the search enters generate no move.
inline void complete_sets(Board* B)
{
    assert(B->initialized);
    if (!B->st->sets_ready)
        derive_sets(B);
}

// The four FEN fields the engine reads (placement, side, castling, en passant);
// counters and anything after them are ignored.
struct FenFields {
    int piece[64];  // NoPiece on an empty square
    int color[64];  // NoColor on an empty square
    int placement_length;
    int turn;
    int crights;
    int castle_file[4];  // the file of each right's rook, by CastlingRules index
    int epsq;
};

constexpr int FEN_SIZE = 96;  // the four fields of a FEN never need more than 82 bytes

// The grammar: null when `text` reads as the four fields, else why not.  With
// chess960 the castling field may name rooks by file (Shredder-FEN "HAha",
// X-FEN "KQkq" with a file letter where the outermost rook is not the one),
// and each right needs its king and rook on the first rank.
const char* parse_fen(const char* text, FenFields* f, bool chess960 = false);

// Checks FEN text from the command stream: the grammar and every rule that
// makes a position playable. Returns null and writes the FEN to load into
// `canonical` (FEN_SIZE bytes, with unusable castling rights and en passant
// square dropped, described in `dropped`, empty when nothing was), or returns
// the reason the text is refused.
// With chess960 a right without its king or rook is refused, not dropped, and
// the canonical text names the rooks by file.
const char* fen_check(const char* text, char* canonical, char* dropped, int dropped_size, bool chess960 = false);

void reset_board(Board* B);
// Loads text that the grammar accepts; anything else is a broken precondition.
void load_fen(Board* B, const char* fen, bool chess960 = false);
void write_fen(const Board* B, char* fen);
void print_board(const Board* B);

void play(Board* B, move m);
// play for a move as the move list hands it out, whose check field is exact:
// only the checkers are found, the other derived sets wait for complete_sets.
void play_searched(Board* B, move m);

// Copies a position with the part of its state stack that a search of it can
// look back on (the states since the last capture or pawn move), for a search
// thread of its own.
void board_copy(Board* dst, const Board* src);
void undo(Board* B);
bool board_is_draw(const Board* B);

// The gives-check test of a move not yet made: NoCheck, DirectCheck or
// DiscoveredCheck.  check_squares gives the squares from which a piece of each
// type would attack the opponent's king, for testing many moves of one position.
void check_squares(const Board* B, Bitboard squares[6]);
int is_check(const Board* B, move m, const Bitboard squares[6]);
int is_check(const Board* B, move m);

int full_see(const Board* B, int fsq, int tsq);
// The exchange value of a capture, a promotion or a quiet move other than
// castling (see_sign takes castling too).
int see_move(const Board* B, move m);
// A value of the same sign as see_move's (zero counting as positive), found
// without the exchange when its sign is plain.
int see_sign(const Board* B, move m);
