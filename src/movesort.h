// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The moves of one search node in the order the search tries them: generation by
// mode, ordering scores, lazy selection; the history table and killer updates.
#pragma once

#include "movegen.h"

// The search's record of one ply: what the ordering reads (the table's move,
// the killers) beside what the search keeps there (the best move so far, the
// move being searched, its reduction).
struct SearchInfo {
    move best;
    move m;
    move tt_move;
    int reduction;
    move killer[2];
};

enum { MSL_ALL = 0, MSL_CAPTURES_CHECKS = 1, MSL_CAPTURES = 2 };

constexpr int SeeUnknown = -32767;

// Each entry is one word, so that the selection moves a single register: the
// score in the high half, where a signed comparison orders by it first, then
// the entry's place in generation order (the index of its exchange value),
// then the move.
struct MoveSortList {
    std::uint64_t entry[MAX_MOVES];
    int see[MAX_MOVES];  // by generation index; SeeUnknown until scored by it or first read
    Bitboard check_squares[6];
    int idx;
    int count;
};
static_assert(MAX_MOVES == 256 && MoveBits <= 24, "the generation index takes bits 24 to 31");

constexpr std::uint64_t MslMoveMask = (1u << MoveBits) - 1;

inline void msl_set(MoveSortList* msl, int i, move m, int score)
{
    msl->entry[i] = std::uint64_t(std::int64_t(score)) << 32 | std::uint64_t(i) << MoveBits | move_to_bits(m);
}

inline move msl_move(const MoveSortList* msl, int i) { return bits_to_move(std::uint32_t(msl->entry[i] & MslMoveMask)); }
inline int msl_score(const MoveSortList* msl, int i) { return int(std::int64_t(msl->entry[i]) >> 32); }
inline int* msl_see_slot(MoveSortList* msl, int i) { return &msl->see[(msl->entry[i] >> MoveBits) & (MAX_MOVES - 1)]; }

// How often a quiet move was best, by side, then piece and destination square
// as one index (piece * 64 + square); each search thread keeps its own.
struct HistoryTable {
    int score[2][6 * 64];
};

void msl_init(Board* B, MoveSortList* msl, int mode, const SearchInfo* si, const HistoryTable* history);
// The best remaining move, its check field filled in.
move msl_next(const Board* B, MoveSortList* msl);

// The exchange value of the move handed out last, or one of the same sign
// (zero counting as positive) when the list did not score by it: the search
// only asks whether a move loses material.  Computed when first read (before
// the move is played): most moves are searched or pruned without it.
inline int msl_see(const Board* board, MoveSortList* msl)
{
    int* see = msl_see_slot(msl, msl->idx - 1);
    if (*see == SeeUnknown)
        *see = see_sign(board, msl_move(msl, msl->idx - 1));
    return *see;
}

void history_clear(HistoryTable* history);

// The piece and destination fields side by side (bits 6 to 14) are the
// history index: one shift and one mask instead of two fields.
inline int history_index(move m)
{
    return move_to_bits(m) >> 6 & 0x1ff;
}

inline int get_history(const HistoryTable* history, const Board* board, move m)
{
    assert(!is_cop(m) && history_index(m) == int(m.piece) * 64 + int(m.tsq));
    return history->score[board->turn][history_index(m)];
}

void history_update(HistoryTable* history, const Board* B, move m, int bonus);
void update_killers(SearchInfo* si, move m);
