// SPDX-License-Identifier: GPL-3.0-or-later
// Alpha-beta and quiescence search with the search-control state, and the
// iterative-deepening driver behind "go" and the benchmark.
#pragma once

#include <cstdint>

#include "board.h"

constexpr int MAX_DEPTH = 127;

struct SearchInfo {
    move best;
    move m;
    move tt_move;
    int reduction;
    move killer[2];
};

struct SearchControl {
    bool stop;
    std::uint64_t nodes;
    std::uint64_t node_limit;
    std::int64_t time_limit;  // milliseconds, 0 for none; may be negative
    std::int64_t start_time;  // wall clock, milliseconds
    move first_root_move;     // the first move the root search took in this search
};

extern SearchControl Search;
extern bool verbose;

inline bool is_mate_score(int score)
{
    assert(abs(score) <= 0x7fff);
    return abs(score) > MATE_BOUND;
}

bool alpha_beta_ok(int alpha, int beta, bool is_pv);
int search(Board* B, int alpha, int beta, int depth, int ply, bool is_pv, SearchInfo* si);
int qsearch(Board* B, int alpha, int beta, int depth, int ply, bool is_pv, SearchInfo* si);
void check_limits();

// Serves the input lines waiting on standard input while a search runs; the
// front end provides it, so that "stop", "isready" and "quit" are answered
// from inside the search.
void poll_input();

move id_loop(Board* B, std::int64_t time_limit, std::uint64_t node_limit, int depth);
bool pv_move_is_legal(const Board* B, move m);
