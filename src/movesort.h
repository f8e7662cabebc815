// The moves of one search node in the order the search tries them: generation by
// mode, ordering scores, lazy selection; the history table and killer updates.
#pragma once

#include "movegen.h"

struct SearchInfo;

enum { MSL_ALL = 0, MSL_CAPTURES_CHECKS = 1, MSL_CAPTURES = 2 };

constexpr int SeeUnknown = -32767;

struct MoveSortEntry {
    move m;
    mutable int see;  // SeeUnknown until msl_init scores by it or msl_see first reads it
    int score;
};

struct MoveSortList {
    MoveSortEntry ms[MAX_MOVES];
    int idx;
    int count;
};

extern int History[2][6][64];

void msl_init(const Board* B, MoveSortList* msl, int mode, const SearchInfo* si);
MoveSortEntry* msl_next(const Board* B, MoveSortList* msl);

// The exchange value of a handed-out move, computed when it is first read
// (before the move is played): most moves are searched or pruned without it.
inline int msl_see(const Board* B, const MoveSortEntry* e)
{
    if (e->see == SeeUnknown)
        e->see = see_move(B, e->m);
    return e->see;
}

void history_clear();

inline int get_history(const Board* B, move m)
{
    assert(!is_cop(m));
    return History[B->turn][m.piece][m.tsq];
}

void history_update(const Board* B, move m, int bonus);
void update_killers(SearchInfo* si, move m);
