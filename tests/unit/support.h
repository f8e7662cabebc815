// Helpers shared by the unit tests.
#pragma once

#include <memory>

#include "board.h"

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
