// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
#include "move.h"

#include "board.h"

// Turns packed moves into text and text back into moves. A move goes out either in coordinates,
// such as e7e8q, or in a fuller form, such as e7xd8=Q+; text comes in as coordinates only, and the
// board supplies the piece and the capture that the text leaves out. Both label rows are indexed
// by piece, Pawn first.
const char* const PieceLabel[2] = {"PNBRQK", "pnbrqk"};

static char* put_square(char* s, int sq)
{
    *s++ = char('a' + file(sq));
    *s++ = char('1' + rank(sq));
    return s;
}

// The longest text, such as e5xd6/ep+, takes 10 bytes with its terminator, and s must have room
// for it.
void move_to_string(const Board* B, move m, char* s, bool descriptive)
{
    assert(B->initialized && s);
    if (!descriptive) {
        // Chess960 castling is written as the king taking its own rook.
        const bool king_takes_rook = B->castling.chess960 && is_castling(m);
        s = put_square(put_square(s, m.fsq), king_takes_rook ? castle_rook_square(B, m) : int(m.tsq));
        if (m.promotion != NoPiece)
            *s++ = PieceLabel[Black][m.promotion];
        *s = '\0';
        return;
    }

    // Castling is tested first, because its en passant flag would otherwise print as /ep.
    if (is_castling(m)) {
        *s++ = 'O';
        *s++ = 'O';
        if (castle_side(m) == QueenSide)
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

// Does not test legality. s must hold two squares, then its end, a space or a lowercase promotion
// letter.
move string_to_move(const Board* B, const char* s)
{
    assert(B->initialized && s);
    move m = NoMove;
    m.fsq = square(s[1] - '1', s[0] - 'a');
    m.tsq = square(s[3] - '1', s[2] - 'a');
    m.piece = B->piece_on[m.fsq];
    m.capture = B->piece_on[m.tsq];
    // Chess960: the king onto its own castling rook.
    if (B->castling.chess960 && m.piece == King && m.capture == Rook)
        for (int i = 0; i < 4; ++i)
            if (B->castling.rook_sq[i] == int(m.tsq) && B->castling.king_move[i].fsq == m.fsq)
                return B->castling.king_move[i];
    m.ep = m.piece == Pawn && int(m.tsq) == B->st->epsq;
    // NoMove is all zeros, which in this field would mean Pawn, so the absence of a promotion has
    // to be stored.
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
