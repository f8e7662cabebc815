// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
#include "movesort.h"

#include <cstdint>
#include <cstring>

// The score bands of a full list, from the top: the table's move; captures
// and promotions by exchange value, a pawn's gain scoring CaptureScale; the
// two killers; the other quiet moves by history, within +-HistoryMax.  A
// quiet move whose history reached the bound passes the killers; an even
// exchange scores 0, among the quiet moves; a losing one below them.
constexpr int HistoryMax = 2000;
constexpr int KillerScore1 = HistoryMax - 1;
constexpr int KillerScore2 = KillerScore1 - 1;
constexpr int CaptureScale = HistoryMax;
// Above the capture score of any exchange value a score of 16 bits can hold.
constexpr int TTMoveScore = INF * CaptureScale;

static_assert(KillerScore2 < KillerScore1 && KillerScore1 < HistoryMax, "the killers sit at the top of the history");
static_assert(CaptureScale > KillerScore1, "winning a pawn beats the killers");
static_assert(std::int64_t(INF) * CaptureScale / PawnValue < TTMoveScore, "no capture reaches the table's move");
static_assert(TTMoveScore == 65534000);

// Captures-only lists (the quiescence search outside check): the most valuable
// victim first, a promotion counting as a victim, then the least valuable
// attacker.
constexpr int LvaValue[6] = {4, 3, 3, 2, 1, 5};
constexpr int VictimValue[7] = {1, 2, 2, 3, 4, 0, 0};
constexpr int VictimScale = 8;
static_assert([] {
    int low = LvaValue[0], high = LvaValue[0];
    for (int v : LvaValue) {
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    return VictimScale > high - low;
}(), "a better victim beats every order of attackers");

static move* generate(const Board* B, move* list, int mode)
{
    const int us = B->turn, them = opp_color(us);
    if (board_is_check(B))
        return gen_evasion(B, list);
    if (mode == MSL_ALL) {
        list = gen_piece_moves(B, ~B->all[us], list, true);
        list = gen_pawn_moves(B, ~B->all[us], list, true);
        return gen_castling(B, list);
    }
    list = gen_piece_moves(B, B->all[them], list, true);
    list = gen_pawn_moves(B, ~B->all[us] & (B->all[them] | PromotionRankBB[us]), list, false);
    if (mode == MSL_CAPTURES_CHECKS) {
        list = gen_castling(B, list);
        list = gen_quiet_checks(B, list);
    }
    return list;
}

void msl_init(Board* B, MoveSortList* msl, int mode, const SearchInfo* si, const HistoryTable* history)
{
    complete_sets(B);
    move list[MAX_MOVES];
    const int count = int(generate(B, list, mode) - list);
    const bool lva_order = mode == MSL_CAPTURES && !board_is_check(B);
    msl->idx = 0;
    msl->count = count;
    if (count)
        check_squares(B, msl->check_squares);

    for (int i = 0; i < count; ++i) {
        const move m = list[i];
        int score, see = SeeUnknown;
        if (move_equal(m, si->tt_move))
            score = TTMoveScore;
        else if (!is_cop(m))
            score = move_equal(m, si->killer[0]) ? KillerScore1
                : move_equal(m, si->killer[1])   ? KillerScore2
                                                 : get_history(history, B, m);
        else if (lva_order)
            score = LvaValue[m.piece] + VictimScale * (VictimValue[m.capture] + VictimValue[m.promotion]);
        else {
            see = see_move(B, m);
            score = see * CaptureScale / PawnValue;
        }
        msl_set(msl, i, m, score);
        msl->see[i] = see;
    }
}

// Called once per move searched: inlined into the two searches even where the
// compiler's budget for the whole program would have it stay a call (+0.5 %
// of bench's instructions).
INLINE_ACROSS_MODULES move msl_next(const Board* B, MoveSortList* msl)
{
    std::uint64_t* entry = msl->entry;
    const int idx = msl->idx, count = msl->count;
    // Selection by exchange: each entry that beats the best so far trades
    // places with it, so among equal scores the one met first keeps its place.
    // The best so far is held aside and written to entry[idx] once, at the
    // end: the same exchanges as swapping with entry[idx] every time.  An
    // entry beats the best when it is above every word of the best's score.
    std::uint64_t best = entry[idx];
    for (int i = idx + 1; i < count; ++i) {
        const std::uint64_t e = entry[i];
        const bool beats = std::int64_t(e) > std::int64_t(best | 0xffffffffu);
        entry[i] = beats ? best : e;
        best = beats ? e : best;
    }
    move m = bits_to_move(std::uint32_t(best & MslMoveMask));
    m.check = is_check(B, m, msl->check_squares);
    entry[idx] = (best & ~MslMoveMask) | move_to_bits(m);
    msl->idx = idx + 1;
    return m;
}

void history_clear(HistoryTable* history)
{
    std::memset(history, 0, sizeof *history);
}

void history_update(HistoryTable* history, const Board* B, move m, int bonus)
{
    assert(!is_cop(m));
    int& h = history->score[B->turn][history_index(m)];
    h += bonus;
    h = h > HistoryMax ? HistoryMax : h < -HistoryMax ? -HistoryMax : h;
}

void update_killers(SearchInfo* si, move m)
{
    if (!move_equal(m, si->killer[0])) {
        si->killer[1] = si->killer[0];
        si->killer[0] = m;
    }
}
