// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
#include "movegen.h"

#include <cinttypes>
#include <cstdio>

static move* make_piece_move(const Board* B, int fsq, int tsq, move* mlist)
{
    assert(square_ok(fsq) && square_ok(tsq));
    const int k = B->king_pos[B->turn];
    // A pinned piece may only move along the line through its king.
    if ((B->st->pinned & SquareBB[fsq]) && !(RayBB[k][fsq] & SquareBB[tsq]))
        return mlist;
    const move m = make_move(fsq, tsq, B->piece_on[fsq], B->piece_on[tsq]);
    assert(m.piece != NoPiece && m.piece != Pawn);
    *mlist++ = m;
    return mlist;
}

// A pawn's move from fsq to tsq keeps its own king safe: a pinned pawn stays
// on the line through the king, and an en passant capture, where both pawns
// leave their squares, exposes the king along no rank or diagonal.
static bool pawn_move_allowed(const Board* B, int fsq, int tsq)
{
    const int us = B->turn, them = opp_color(us);
    const int k = B->king_pos[us];
    if ((B->st->pinned & SquareBB[fsq]) && !(RayBB[k][fsq] & SquareBB[tsq]))
        return false;
    if (tsq != B->st->epsq)
        return true;
    const int csq = pawn_push(them, tsq);
    const Bitboard occ = (B->st->occ & ~SquareBB[fsq] & ~SquareBB[csq]) | SquareBB[tsq];
    return !(rook_attack(k, occ) & get_RQ(B, them)) && !(bishop_attack(k, occ) & get_BQ(B, them));
}

static move* make_pawn_moves(const Board* B, int fsq, int tsq, move* mlist, bool sub_promotions)
{
    assert(square_ok(fsq) && square_ok(tsq));
    if (!pawn_move_allowed(B, fsq, tsq))
        return mlist;
    const int us = B->turn;
    const int ep = tsq == B->st->epsq;
    const int piece = B->piece_on[fsq], capture = B->piece_on[tsq];
    assert(piece == Pawn);

    if (PromotionRankBB[us] & SquareBB[tsq]) {
        *mlist++ = make_move(fsq, tsq, piece, capture, Queen, ep);
        if (sub_promotions) {
            *mlist++ = make_move(fsq, tsq, piece, capture, Knight, ep);
            *mlist++ = make_move(fsq, tsq, piece, capture, Rook, ep);
            *mlist++ = make_move(fsq, tsq, piece, capture, Bishop, ep);
        }
    } else
        *mlist++ = make_move(fsq, tsq, piece, capture, NoPiece, ep);
    return mlist;
}

// The squares of `to` a piece on fsq may go to: a pinned piece keeps only the
// line through its king, the test of make_piece_move on a whole set.
static Bitboard unpinned_targets(const Board* B, int fsq, Bitboard to)
{
    return (B->st->pinned & SquareBB[fsq]) ? to & RayBB[B->king_pos[B->turn]][fsq] : to;
}

// The moves of one piece on fsq to the squares in `to`, lowest first.
static move* add_piece_moves(const Board* B, int fsq, Bitboard to, move* mlist)
{
    to = unpinned_targets(B, fsq, to);
    const int piece = B->piece_on[fsq];
    assert(piece != NoPiece && piece != Pawn);
    while (to) {
        const int tsq = pop_bit(to);
        *mlist++ = make_move(fsq, tsq, piece, B->piece_on[tsq]);
    }
    return mlist;
}

move* gen_piece_moves(const Board* B, Bitboard targets, move* mlist, bool king_moves)
{
    const int us = B->turn;
    assert(B->st->sets_ready);
    assert(!king_moves || !board_is_check(B));
    assert(!(targets & B->all[us]));
    const Bitboard occ = B->st->occ;
    const Bitboard(&b)[6] = B->b[us];
    Bitboard knights = b[Knight], rq = b[Rook] | b[Queen], bq = b[Bishop] | b[Queen];
    // Where the evaluation has found this side's attack sets, a piece type
    // that attacks no target is left out (captures often have none).
    const Bitboard(&a)[7] = B->st->attacks[us];
    if (a[NoPiece]) {
        knights &= (a[Knight] & targets) ? ~Bitboard(0) : 0;
        rq &= ((a[Rook] & targets) ? ~Bitboard(0) : ~b[Rook]) & ((a[Queen] & targets) ? ~Bitboard(0) : ~b[Queen]);
        bq &= ((a[Bishop] & targets) ? ~Bitboard(0) : ~b[Bishop]) & ((a[Queen] & targets) ? ~Bitboard(0) : ~b[Queen]);
    }

    for (Bitboard pieces = knights; pieces;) {
        const int fsq = pop_bit(pieces);
        mlist = add_piece_moves(B, fsq, KnightAttacks[fsq] & targets, mlist);
    }
    for (Bitboard pieces = rq; pieces;) {
        const int fsq = pop_bit(pieces);
        mlist = add_piece_moves(B, fsq, rook_attack(fsq, occ) & targets, mlist);
    }
    for (Bitboard pieces = bq; pieces;) {
        const int fsq = pop_bit(pieces);
        mlist = add_piece_moves(B, fsq, bishop_attack(fsq, occ) & targets, mlist);
    }
    if (king_moves) {
        const int k = B->king_pos[us];
        mlist = add_piece_moves(B, k, KingAttacks[k] & targets & ~B->st->attacked, mlist);
    }
    return mlist;
}

// One pawn move, in line for the common case (an unpinned pawn, no promotion,
// not onto the en passant square), else through make_pawn_moves.
static inline move* add_pawn_move(const Board* B, int fsq, int tsq, Bitboard special, move* mlist,
                                  bool sub_promotions)
{
    if ((special & (SquareBB[fsq] | SquareBB[tsq])) == 0) {
        assert(B->piece_on[fsq] == Pawn);
        *mlist++ = make_move(fsq, tsq, Pawn, B->piece_on[tsq]);
        return mlist;
    }
    return make_pawn_moves(B, fsq, tsq, mlist, sub_promotions);
}

move* gen_pawn_moves(const Board* B, Bitboard targets, move* mlist, bool sub_promotions)
{
    assert(B->st->sets_ready);
    const int us = B->turn, them = opp_color(us);
    const int push = us == White ? 8 : -8;
    const int left = us == White ? 7 : -9;
    const int right = us == White ? 9 : -7;
    const Bitboard pawns = B->b[us][Pawn];
    const Bitboard occ = B->st->occ;
    const Bitboard enemies = B->all[them] | get_epsq_bb(B);
    // Pinned pawns, the promotion rank and the en passant square take the long way.
    const Bitboard special = B->st->pinned | PromotionRankBB[us] | get_epsq_bb(B);

    const Bitboard single = shift_bit(pawns, push) & ~occ;
    const Bitboard double_push = shift_bit(shift_bit(pawns & InitialRankBB[us], push) & ~occ, push) & ~occ;
    const Bitboard capL = shift_bit(pawns & NotFileA, left) & enemies;
    const Bitboard capR = shift_bit(pawns & NotFileH, right) & enemies;

    for (Bitboard dest = targets & (single | double_push | capL | capR); dest;) {
        const int tsq = pop_bit(dest);
        const Bitboard bit = SquareBB[tsq];
        if (single & bit)
            mlist = add_pawn_move(B, tsq - push, tsq, special, mlist, sub_promotions);
        else if (double_push & bit)
            mlist = add_pawn_move(B, tsq - 2 * push, tsq, special, mlist, sub_promotions);
        else {
            if (capL & bit)
                mlist = add_pawn_move(B, tsq - left, tsq, special, mlist, sub_promotions);
            if (capR & bit)
                mlist = add_pawn_move(B, tsq - right, tsq, special, mlist, sub_promotions);
        }
    }
    return mlist;
}

move* gen_castling(const Board* B, move* mlist)
{
    assert(!board_is_check(B));
    if (!(B->st->crights & make_crights(B->turn, KingSide | QueenSide)))
        return mlist;
    const move* castle = B->castling.king_move + castle_index(B->turn, KingSide);
    if (can_castle(B, KingSide))
        *mlist++ = castle[0];
    if (can_castle(B, QueenSide))
        *mlist++ = castle[1];
    return mlist;
}

move* gen_evasion(const Board* B, move* mlist)
{
    assert(board_is_check(B) && B->st->sets_ready);
    const int us = B->turn, k = B->king_pos[us];
    const Bitboard checkers = B->st->checkers;

    Bitboard king_dest = KingAttacks[k] & ~B->all[us] & ~B->st->attacked;
    // The king may not retreat along a slider's line: that square is hidden
    // behind the king in the attack set.
    for (Bitboard c = checkers; c;) {
        const int s = pop_bit(c);
        if (is_slider(B->piece_on[s]))
            king_dest &= ~RayBB[s][k];
    }
    for (; king_dest;)
        mlist = make_piece_move(B, k, pop_bit(king_dest), mlist);

    if (checkers & (checkers - 1))
        return mlist;

    const int c = first_bit(checkers);
    const Bitboard T = is_slider(B->piece_on[c]) ? SegmentBB[k][c] : checkers;
    Bitboard T2 = T;
    if (B->piece_on[c] == Pawn && B->st->epsq != NoSquare)
        T2 |= SquareBB[B->st->epsq];
    mlist = gen_piece_moves(B, T, mlist, false);
    return gen_pawn_moves(B, T2, mlist, true);
}

move* gen_quiet_checks(const Board* B, move* mlist)
{
    assert(!board_is_check(B) && B->st->sets_ready);
    const int us = B->turn, ks = B->king_pos[opp_color(us)];
    const Bitboard occ = B->st->occ, empty = ~occ;

    for (int piece = Knight; piece <= Queen; ++piece) {
        const Bitboard checking = piece_attack(piece, ks, occ);
        for (Bitboard pieces = B->b[us][piece]; pieces;) {
            const int fsq = pop_bit(pieces);
            Bitboard allowed = checking;
            if (B->st->dcheckers & SquareBB[fsq])
                allowed |= ~RayBB[ks][fsq];
            for (Bitboard t = piece_attack(piece, fsq, occ) & empty & allowed; t;)
                mlist = make_piece_move(B, fsq, pop_bit(t), mlist);
        }
    }
    return mlist;
}

move* gen_legal(const Board* B, move* mlist)
{
    if (board_is_check(B))
        return gen_evasion(B, mlist);
    const Bitboard targets = ~B->all[B->turn];
    mlist = gen_castling(B, mlist);
    mlist = gen_piece_moves(B, targets, mlist, true);
    return gen_pawn_moves(B, targets, mlist, true);
}

// The number of moves make_pawn_moves writes for one pawn move (gen_legal
// asks for the under-promotions).
static int count_pawn_moves(const Board* B, int fsq, int tsq)
{
    if (!pawn_move_allowed(B, fsq, tsq))
        return 0;
    return (PromotionRankBB[B->turn] & SquareBB[tsq]) ? 4 : 1;
}

// The pawn moves onto the squares of `dest`, each from `offset` squares back:
// those with neither end special count as one each, the rest one by one.
static ALWAYS_INLINE int count_pawn_set(const Board* B, Bitboard dest, int offset, Bitboard special)
{
    // A special from-square moved by the offset marks its destination (a file
    // wrap marks too many, which only sends a plain move the long way).
    const Bitboard slow = special | shift_bit(special, offset);
    int n = count_bit(dest & ~slow);
    for (Bitboard s = dest & slow; s;) {
        const int tsq = pop_bit(s);
        n += count_pawn_moves(B, tsq - offset, tsq);
    }
    return n;
}

// gen_legal's count out of check, from the target sets without writing a move:
// the same tests as the generators, each set counted at once.
static ALWAYS_INLINE int count_legal_quiet(const Board* B)
{
    const int us = B->turn, them = opp_color(us), k = B->king_pos[us];
    const Bitboard targets = ~B->all[us], occ = B->st->occ;
    int n = can_castle(B, KingSide) + can_castle(B, QueenSide);
    for (Bitboard pieces = B->b[us][Knight]; pieces;) {
        const int fsq = pop_bit(pieces);
        n += count_bit(unpinned_targets(B, fsq, KnightAttacks[fsq] & targets));
    }
    for (Bitboard pieces = get_RQ(B, us); pieces;) {
        const int fsq = pop_bit(pieces);
        n += count_bit(unpinned_targets(B, fsq, rook_attack(fsq, occ) & targets));
    }
    for (Bitboard pieces = get_BQ(B, us); pieces;) {
        const int fsq = pop_bit(pieces);
        n += count_bit(unpinned_targets(B, fsq, bishop_attack(fsq, occ) & targets));
    }
    // The king is never among the pinned pieces.
    n += count_bit(KingAttacks[k] & targets & ~B->st->attacked);

    const int push = us == White ? 8 : -8;
    const int left = us == White ? 7 : -9;
    const int right = us == White ? 9 : -7;
    const Bitboard pawns = B->b[us][Pawn];
    const Bitboard enemies = B->all[them] | get_epsq_bb(B);
    const Bitboard special = B->st->pinned | PromotionRankBB[us] | get_epsq_bb(B);
    const Bitboard single = shift_bit(pawns, push) & ~occ & targets;
    const Bitboard double_push =
        shift_bit(shift_bit(pawns & InitialRankBB[us], push) & ~occ, push) & ~occ & targets & ~single;
    // gen_pawn_moves takes a destination as a push before it looks for captures.
    const Bitboard captures = targets & ~single & ~double_push;
    const Bitboard capL = shift_bit(pawns & NotFileA, left) & enemies & captures;
    const Bitboard capR = shift_bit(pawns & NotFileH, right) & enemies & captures;
    return n + count_pawn_set(B, single, push, special) + count_pawn_set(B, double_push, 2 * push, special)
        + count_pawn_set(B, capL, left, special) + count_pawn_set(B, capR, right, special);
}

POPCOUNT_TARGET static int count_legal_quiet_counting(const Board* B) { return count_legal_quiet(B); }
static int count_legal_quiet_baseline(const Board* B) { return count_legal_quiet(B); }

static const auto CountLegalQuiet = pick_for_processor(&count_legal_quiet_counting, &count_legal_quiet_baseline);

int count_legal(const Board* B)
{
    if (board_is_check(B)) {
        move list[MAX_MOVES];
        return int(gen_evasion(B, list) - list);
    }
    return CountLegalQuiet(B);
}

int count_legal_baseline(const Board* B)
{
    if (board_is_check(B))
        return count_legal(B);
    return count_legal_quiet_baseline(B);
}

static void print_root_move(Board* B, move m, const std::uint64_t* count)
{
    char text[16];
    m.check = is_check(B, m);
    move_to_string(B, m, text, true);
    if (count)
        std::printf("%s\t%" PRIu64 "\n", text, *count);
    else
        std::printf("%s\n", text);
}

std::uint64_t perft(Board* B, int depth, int ply)
{
    const unsigned d = unsigned(depth);
    // Below the root the last level is only counted.
    if (d <= 1 && ply > 0)
        return std::uint64_t(count_legal(B));
    move list[MAX_MOVES];
    const move* end = gen_legal(B, list);

    if (d <= 1) {
        if (ply == 0)
            for (const move* m = list; m != end; ++m)
                print_root_move(B, *m, nullptr);
        return std::uint64_t(end - list);
    }

    std::uint64_t total = 0;
    for (const move* m = list; m != end; ++m) {
        play(B, *m);
        const std::uint64_t sub = perft(B, depth - 1, ply + 1);
        undo(B);
        if (ply == 0)
            print_root_move(B, *m, &sub);
        total += sub;
    }
    return total;
}

// ---------------------------------------------------------------------------
// A move read from the transposition table

namespace {

bool pawn_move_is_legal(const Board* B, move m)
{
    const GameState* st = B->st;
    const int us = B->turn, them = opp_color(us), ksq = B->king_pos[us];
    const int fsq = m.fsq, tsq = m.tsq, diff = tsq - fsq;
    if ((st->pinned & SquareBB[fsq]) && !(RayBB[ksq][fsq] & SquareBB[tsq]))
        return false;
    const bool on_last_rank = PromotionRankBB[us] & SquareBB[tsq];
    if (on_last_rank != (m.promotion != NoPiece))
        return false;

    const int push = us == White ? 8 : -8;
    const bool capture_step = us == White ? (diff == 7 && file(fsq) != FileA) || (diff == 9 && file(fsq) != FileH)
                                          : (diff == -9 && file(fsq) != FileA) || (diff == -7 && file(fsq) != FileH);
    if (m.ep) {
        if (tsq != st->epsq || !capture_step)
            return false;
        const int csq = tsq - push;
        const Bitboard line = RayBB[ksq][csq];
        if (line) {
            const Bitboard occ = (st->occ & ~SquareBB[fsq] & ~SquareBB[csq]) | SquareBB[tsq];
            if (rook_attack(ksq, occ) & get_RQ(B, them) & line)
                return false;
            if (bishop_attack(ksq, occ) & get_BQ(B, them) & line)
                return false;
        }
        return true;
    }
    if (capture_step)
        return m.capture != NoPiece;
    if (diff == push)
        return m.capture == NoPiece;
    if (diff == 2 * push)
        return m.capture == NoPiece && B->piece_on[fsq + push] == NoPiece && (InitialRankBB[us] & SquareBB[fsq]);
    return false;
}

}  // namespace

bool pv_move_is_legal(const Board* B, move m)
{
    const GameState* st = B->st;
    const int us = B->turn, them = opp_color(us), ksq = B->king_pos[us];
    const int fsq = m.fsq, tsq = m.tsq;

    if (B->piece_on[fsq] != int(m.piece) || !(B->all[us] & SquareBB[fsq]))
        return false;
    // A castling move is one of the two this side may make, exactly.
    if (is_castling(m)) {
        const int side = castle_side(m);
        return !st->checkers && move_equal(m, B->castling.king_move[castle_index(us, side)]) && can_castle(B, side)
            && is_check(B, m) == int(m.check);
    }
    if (B->piece_on[tsq] != int(m.capture))
        return false;
    if (m.capture == NoPiece ? ((B->all[White] | B->all[Black]) & SquareBB[tsq]) != 0 : !(B->all[them] & SquareBB[tsq]))
        return false;
    // Anything but a real promotion piece can never pass the rules below.
    if (m.promotion != NoPiece && (m.promotion < Knight || m.promotion > Queen))
        return false;
    if (is_check(B, m) != int(m.check))
        return false;

    if (st->checkers) {
        move list[MAX_MOVES];
        const move* end = gen_evasion(B, list);
        for (const move* l = list; l != end; ++l)
            if (move_equal(*l, m))
                return true;
        return false;
    }

    switch (m.piece) {
    case Knight:
    case Bishop:
    case Rook:
    case Queen:
        if (m.promotion != NoPiece || m.ep || !(piece_attack(m.piece, fsq, st->occ) & SquareBB[tsq]))
            return false;
        return !(st->pinned & SquareBB[fsq]) || (RayBB[ksq][fsq] & SquareBB[tsq]);
    case King:
        if (m.promotion != NoPiece || m.ep)
            return false;
        return (KingAttacks[fsq] & SquareBB[tsq]) && !(st->attacked & SquareBB[tsq]);
    default:
        return pawn_move_is_legal(B, m);
    }
}
