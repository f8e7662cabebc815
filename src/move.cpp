#include "move.h"

#include "board.h"

const char* const PieceLabel[2] = {"PNBRQK", "pnbrqk"};

static char* put_square(char* s, int sq)
{
    *s++ = char('a' + file(sq));
    *s++ = char('1' + rank(sq));
    return s;
}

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

int is_check(const Board* B, move m)
{
    assert(B->initialized);
    const int us = B->turn;
    const int ksq = B->king_pos[opp_color(us)];
    const Bitboard occ = B->st->occ;
    const int fsq = m.fsq, tsq = m.tsq;

    if (is_castling(m)) {
        const int rsq = file(tsq) == file(fsq) + 2 ? tsq - 1 : tsq + 1;
        const Bitboard rooks = get_RQ(B, us) | SquareBB[rsq];
        if (rook_attack(ksq, occ & ~SquareBB[fsq]) & rooks)
            return 1;
    } else if (m.ep) {
        const int csq = us == White ? tsq - 8 : tsq + 8;
        const Bitboard occ2 = (occ & ~SquareBB[fsq] & ~SquareBB[csq]) | SquareBB[tsq];
        if (rook_attack(ksq, occ2) & get_RQ(B, us))
            return 2;
        if (bishop_attack(ksq, occ2) & get_BQ(B, us))
            return 2;
    } else if (m.promotion != NoPiece) {
        if (piece_attack(m.promotion, tsq, occ & ~SquareBB[fsq]) & SquareBB[ksq])
            return 1;
    }

    if ((B->st->dcheckers & SquareBB[fsq]) && !(RayBB[ksq][fsq] & SquareBB[tsq]))
        return 2;
    if (m.promotion != NoPiece)
        return 0;

    const Bitboard attacks = m.piece == Pawn ? PawnAttacks[us][tsq] : piece_attack(m.piece, tsq, occ);
    return (attacks & SquareBB[ksq]) ? 1 : 0;
}
