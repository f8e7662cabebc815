// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the unit tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "board.h"
#include "movegen.h"
#include "uci.h"

constexpr const char* StartFen = START_FEN;

// Every constant table, each built once, as the program does at start.
inline void init_tables() { tables_init(); }

// A move built field by field, independently of the engine's own packing.
inline move field_move(int fsq, int tsq, int piece, int capture = NoPiece, int promotion = NoPiece, int ep = 0,
                       int check = 0)
{
    move m = NoMove;
    m.fsq = fsq;
    m.tsq = tsq;
    m.piece = piece;
    m.capture = capture;
    m.promotion = promotion;
    m.ep = ep;
    m.check = check;
    return m;
}

// One board per test file (a board is too large for the stack), loaded afresh.
inline Board* load_board(const char* fen)
{
    static std::unique_ptr<Board> board(new Board);
    load_fen(board.get(), fen);
    return board.get();
}

// A cheap, reproducible source of noise (xorshift; the state must not be 0).
inline std::uint64_t next_random(std::uint64_t& s)
{
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
}

// The square of a name such as "e4".
inline int sq_of(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

inline Bitboard squares(std::initializer_list<const char*> names)
{
    Bitboard b = 0;
    for (const char* n : names)
        b |= 1ull << sq_of(n);
    return b;
}

inline std::string fen_of(const Board* b)
{
    char text[FEN_SIZE];
    write_fen(b, text);
    return text;
}

// The FEN of the position with the board turned over and the colours
// exchanged: side to move, castling rights and en passant square follow.
// Read from the squares, not from the FEN text of the position.
inline std::string mirrored_fen(const Board* b)
{
    std::string fen;
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            const int from = square(7 - r, f);
            const int c = color_on(b, from);
            if (c == NoColor) {
                ++empty;
                continue;
            }
            if (empty)
                fen += char('0' + empty);
            empty = 0;
            fen += PieceLabel[opp_color(c)][b->piece_on[from]];
        }
        if (empty)
            fen += char('0' + empty);
        if (r)
            fen += '/';
    }
    fen += b->turn == White ? " b " : " w ";
    // White's two rights sit below Black's two.
    const int rights = ((b->st->crights & 3) << 2) | (b->st->crights >> 2);
    for (int i = 0; i < 4; ++i)
        if (rights & (1 << i))
            fen += "KQkq"[i];
    if (!rights)
        fen += '-';
    fen += ' ';
    if (b->st->epsq == NoSquare)
        fen += '-';
    else {
        const int ep = b->st->epsq ^ 56;
        fen += char('a' + file(ep));
        fen += char('1' + rank(ep));
    }
    return fen;
}

inline std::string coord(const Board* b, move m)
{
    char text[16];
    move_to_string(b, m, text, false);
    return text;
}

inline std::vector<move> legal_moves(const Board* b)
{
    move list[MAX_MOVES];
    const std::size_t count = std::size_t(gen_legal(b, list) - list);
    std::vector<move> moves(count);
    std::copy(list, list + count, moves.begin());
    return moves;
}

// The legal move with this coordinate text; fails the test when there is none.
inline move find_move(const Board* b, const std::string& text)
{
    for (move m : legal_moves(b))
        if (coord(b, m) == text)
            return m;
    ADD_FAILURE() << "no legal move " << text << " in " << fen_of(b);
    return NoMove;
}
