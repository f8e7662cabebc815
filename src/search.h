// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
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

// A worker's last completed iteration: what it would answer now.
struct Iteration {
    int depth;  // 0 before the first is done
    int score;
    move best;
};

// What only the main thread keeps: the lines it searches and shows.  The
// search asks whether a worker has a report, never which thread it is.
struct SearchReport {
    // Serves the input lines waiting on standard input, so that "stop",
    // "isready" and "quit" are answered while the main thread searches; the
    // front end gives it (none: no input is read).
    void (*poll_input)();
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
};

// What one search thread owns: the position it searches (the main thread's is
// the caller's board; a helper's is its own copy), its per-ply records, its
// history, its evaluation caches, its node count and its last iteration.
struct alignas(CacheLineBytes) SearchThread {
    Board* B;
    SearchInfo stack[MAX_PLY];
    HistoryTable history;
    EvalCaches* caches;
    std::uint64_t nodes;  // counted by this thread alone
    // A helper's count in units of the check interval, for the main thread.
    std::atomic<std::uint32_t> nodes_published;
    move first_root_move;  // the first move the root search took in this search
    bool root_decided;     // a single legal move, or a mate within the depth
    Iteration last;
    SearchReport* report;  // the main thread's; none in a helper
    // The depths this thread leaves out, chosen by the threads module: d
    // with (d + skip_phase) / skip_size odd; none when skip_size is 0.
    int skip_size;
    int skip_phase;
};

// Shared by every thread of a search, and written only through the functions
// below: the limits and the stop flag, which any thread may raise.
struct alignas(CacheLineBytes) SearchControl {
    std::atomic<bool> stop;
    std::uint64_t node_limit;
    std::int64_t time_limit;  // milliseconds, 0 for none; may be negative; only the main thread reads it
    std::int64_t start_time;  // wall clock, milliseconds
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

// Sets the limits of a new search searched by the main thread and
// `helper_count` helpers, and lowers the stop flag.
void search_start(std::int64_t time_limit, std::uint64_t node_limit, SearchThread* const* helpers, int helper_count);
// The search running, so far without a time limit, gets `time_limit`, counted
// from its start as the limit it began with (0: none); called by the main
// thread, from its input callback ("ponderhit").
void search_ponderhit(std::int64_t time_limit);
// Raises the stop flag: every thread unwinds and the search ends.
void search_stop();
// The nodes of the whole search: the main thread's exactly, the helpers' as
// last published while they run, exactly once they have all ended.
std::uint64_t search_nodes(const SearchThread* main, bool helpers_ended = false);
// Iterative deepening of one thread to `depth` (0: no limit); a thread with a
// report prints the search's lines.  The best move of the last iteration it
// trusts, which is also t->last.best.
move id_loop(SearchThread* t, int depth);
