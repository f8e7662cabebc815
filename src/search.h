// SPDX-License-Identifier: GPL-3.0-or-later
// Alpha-beta and quiescence search with the search-control state, and the
// iterative-deepening driver behind "go" and the benchmark.
#pragma once

#include <atomic>
#include <cstdint>

#include "board.h"
#include "eval.h"
#include "movesort.h"

constexpr int MAX_DEPTH = 127;
// Principal variations searched and shown at once ("MultiPV").
constexpr int MaxLines = 256;

// What one search thread owns: the position it searches (the main thread's is
// the caller's board; a helper's is its own copy), its per-ply records, its
// history and its evaluation caches.
struct SearchThread {
    Board* B;
    SearchInfo stack[MAX_PLY];
    HistoryTable history;
    EvalCaches* caches;
    std::uint64_t nodes;  // counted by this thread alone
    // A helper's count in units of the check interval, for the main thread.
    std::atomic<std::uint32_t> nodes_published;
    move first_root_move;  // the first move the root search took in this search
    bool root_decided;     // a single legal move, or a mate within the depth
    bool is_main;
    // The lines each iteration searches, best first: each leaves out the
    // root moves of the ones before.
    int lines;
    int shown;  // lines printed (0: the first alone, as a single line)
    int excluded_count;
    move excluded[MaxLines];
    // The last complete iteration's lines, best first.
    int line_count;
    move line_moves[MaxLines];
    int line_scores[MaxLines];
    int id;  // 0 for the main thread, 1, 2, ... for the helpers
};

// Shared by every thread of a search: the limits, set before it starts, and
// the stop flag, which any thread may raise.
struct SearchControl {
    std::atomic<bool> stop;
    std::uint64_t node_limit;
    std::int64_t time_limit;  // milliseconds, 0 for none; may be negative
    std::int64_t start_time;  // wall clock, milliseconds
    // Serves the input lines waiting on standard input, so that "stop",
    // "isready" and "quit" are answered while the main thread searches; the
    // front end gives it.
    void (*poll_input)();
    SearchThread* const* helpers;
    int helper_count;
};

extern SearchControl Search;
extern bool verbose;

inline bool stopped() { return Search.stop.load(std::memory_order_relaxed); }

inline bool is_mate_score(int score)
{
    assert(abs(score) <= 0x7fff);
    return abs(score) > MATE_BOUND;
}

bool alpha_beta_ok(int alpha, int beta, bool is_pv);
int search(SearchThread* t, int alpha, int beta, int depth, int ply, bool is_pv, SearchInfo* si);
int qsearch(SearchThread* t, int alpha, int beta, int depth, int ply, bool is_pv, SearchInfo* si);
void check_limits(SearchThread* t);

// Sets the limits of a new search and lowers the stop flag; the helpers (if
// any) are named afterwards, in Search.helpers.
void search_start(std::int64_t time_limit, std::uint64_t node_limit, void (*poll_input)());
// The nodes of the whole search so far: the main thread's exactly, the
// helpers' as last published.
std::uint64_t search_nodes(const SearchThread* main);
// Iterative deepening of one thread to `depth` (0: no limit); the main thread
// prints the search's lines.  The best move of the last iteration it trusts.
move id_loop(SearchThread* t, int depth);
bool pv_move_is_legal(const Board* B, move m);
