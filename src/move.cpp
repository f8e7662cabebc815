// SPDX-License-Identifier: GPL-3.0-or-later
#include "move.h"

#include "board.h"

// Turns moves into text and back, and tells whether a move gives check. The labels are indexed by
// colour and piece type, and both directions of the conversion use them. The check test works on
// the position before the move is played: check_squares prepares the opposing king's lines once,
// and is_check then tests each move against them, treating castling, en passant and promotion
// apart because they change more than one man's square.
const char* const PieceLabel[2] = {"PNBRQK", "pnbrqk"};

// Returns the place after the two characters and writes no terminator, so calls can be nested.
static char* put_square(char* s, int sq)
{
    *s++ = char('a' + file(sq));
    *s++ = char('1' + rank(sq));
    return s;
}

// The plain form is like e7e8q. The descriptive one needs up to 10 characters with the terminator,
// as in e5xd6/ep+.
void move_to_string(const Board* B, move m, char* s, bool descriptive)
{
    assert(B->initialized && s);
    (void)B;
    if (!descriptive) {
        s = put_square(put_square(s, m.fsq), m.tsq);
        if (m.promotion != NoPiece)
            *s++ = PieceLabel[Black][m.promotion];
        *s = '\0';
        return;
    }

    if (m.piece == King && file(m.tsq) == file(m.fsq) + 2) {
        *s++ = 'O';
        *s++ = 'O';
    } else if (m.piece == King && file(m.tsq) == file(m.fsq) - 2) {
        *s++ = 'O';
        *s++ = 'O';
        *s++ = 'O';
    } else {
        if (m.piece != Pawn)
            *s++ = PieceLabel[White][m.piece];
        s = put_square(s, m.fsq);
        // An en passant capture lands on an empty square, so its capture field is NoPiece.
        if (m.capture != NoPiece || m.ep)
            *s++ = 'x';
        s = put_square(s, m.tsq);
        if (m.ep) {
            *s++ = '/';
            *s++ = 'e';
            *s++ = 'p';
        } else if (m.promotion != NoPiece) {
            *s++ = '=';
            *s++ = PieceLabel[White][m.promotion];
        }
    }
    if (m.check)
        *s++ = '+';
    *s = '\0';
}

// Expects at least four characters of coordinates and does not test legality; the other fields are
// read from the board, so B must be the position before the move.
move string_to_move(const Board* B, const char* s)
{
    assert(B->initialized && s);
    move m = NoMove;
    m.fsq = square(s[1] - '1', s[0] - 'a');
    m.tsq = square(s[3] - '1', s[2] - 'a');
    m.piece = B->piece_on[m.fsq];
    m.capture = B->piece_on[m.tsq];
    m.ep = m.piece == Pawn && int(m.tsq) == B->st->epsq;
    m.promotion = NoPiece;
    // A fifth character other than a space is a promotion letter, in lower case.
    if (s[4] != '\0' && s[4] != ' ') {
        int piece = Knight;
        while (piece < King && PieceLabel[Black][piece] != s[4])
            ++piece;
        assert(piece < King);
        m.promotion = piece;
    }
    m.check = 0;
    return m;
}

void check_squares(const Board* B, Bitboard squares[6])
{
    assert(B->initialized);
    // Attacks are symmetric: a piece on s attacks the king exactly when the
    // same piece on the king's square would attack s.
    const int them = opp_color(B->turn), ksq = B->king_pos[them];
    const Bitboard occ = B->st->occ;
    // The colour is the king's own: with a black king on e8, a black pawn there would attack d7
    // and f7, just where a white pawn gives check.
    squares[Pawn] = PawnAttacks[them][ksq];
    squares[Knight] = KnightAttacks[ksq];
    squares[Bishop] = bishop_attack(ksq, occ);
    squares[Rook] = rook_attack(ksq, occ);
    squares[Queen] = squares[Bishop] | squares[Rook];
    squares[King] = 0;  // kings never stand next to each other
}

int is_check(const Board* B, move m)
{
    Bitboard squares[6];
    check_squares(B, squares);
    return is_check(B, m, squares);
}

int is_check(const Board* B, move m, const Bitboard squares[6])
{
    assert(B->initialized && B->st->sets_ready);
    const int us = B->turn;
    const int ksq = B->king_pos[opp_color(us)];
    const Bitboard occ = B->st->occ;
    const int fsq = m.fsq, tsq = m.tsq;

    if (is_castling(m)) {
        const int rsq = file(tsq) == file(fsq) + 2 ? tsq - 1 : tsq + 1;
        const Bitboard rooks = get_RQ(B, us) | SquareBB[rsq];
        // The king's old square is cleared because the rook may check across it: with the enemy
        // king on a1 and b1 to d1 empty, e1g1 checks from f1.
        if (rook_attack(ksq, occ & ~SquareBB[fsq]) & rooks)
            return 1;
    } else if (m.ep) {
        const int csq = us == White ? tsq - 8 : tsq + 8;
        // Two pawns leave and one square fills, so the lines to the king are looked up anew: e5xd6
        // empties both e5 and d5.
        const Bitboard occ2 = (occ & ~SquareBB[fsq] & ~SquareBB[csq]) | SquareBB[tsq];
        if (rook_attack(ksq, occ2) & get_RQ(B, us))
            return 2;
        if (bishop_attack(ksq, occ2) & get_BQ(B, us))
            return 2;
    } else if (m.promotion != NoPiece) {
        // The pawn's old square is cleared, as the new piece may attack back through it: e7e8q
        // checks a king on e1 if the file between is empty.
        if (piece_attack(m.promotion, tsq, occ & ~SquareBB[fsq]) & SquareBB[ksq])
            return 1;
    }

    // Leaving the line uncovers the slider behind; a move along the ray from the king keeps it
    // shut.
    if ((B->st->dcheckers & SquareBB[fsq]) && !(RayBB[ksq][fsq] & SquareBB[tsq]))
        return 2;
    // The new piece was tested above, and no pawn remains to give check.
    if (m.promotion != NoPiece)
        return 0;
    // The squares were found with the mover still on fsq, as is the
    // occupancy above: a piece that stood between its new square and the king
    // would have been giving check already.
    return (squares[m.piece] & SquareBB[tsq]) ? 1 : 0;
}
