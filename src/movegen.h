// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Legal-only move generators (castling, piece moves, pawn moves, evasions, quiet
// checks) and perft.
#pragma once

#include <cstdint>

#include "board.h"

constexpr int MAX_MOVES = 256;

move* gen_castling(const Board* B, move* mlist);
move* gen_piece_moves(const Board* B, Bitboard targets, move* mlist, bool king_moves);
move* gen_pawn_moves(const Board* B, Bitboard targets, move* mlist, bool sub_promotions);
move* gen_evasion(const Board* B, move* mlist);
move* gen_quiet_checks(const Board* B, move* mlist);

// Every legal move, in the order perft lists them.
move* gen_legal(const Board* B, move* mlist);

// The number of moves gen_legal writes, counted without writing them.
int count_legal(const Board* B);
// The same count from the baseline copy, whatever the processor (for tests).
int count_legal_baseline(const Board* B);

std::uint64_t perft(Board* B, int depth, int ply);

// Whether `m` is a legal move of `B`, with its check field right.  A table
// slot may hold a move of another position with the same key, so a move read
// from one is tested before it is played.
bool pv_move_is_legal(const Board* B, move m);
