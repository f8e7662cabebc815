// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The search's threads: the main thread's record and the helpers of the
// parallel search (each searches the same root with its own iterative
// deepening, sharing only the transposition table), started and ended by the
// "Threads" option, and the search of a position by all of them.
#pragma once

#include <cstdint>

#include "board.h"
#include "move.h"
#include "platform.h"
#include "search.h"

constexpr int MaxThreads = PlatformMaxThreads;

// Starts or ends helpers so that `count` threads search; false (the threads
// as they were) when the memory for a helper cannot be had.  Never called
// while a search runs.
bool threads_set(int count);
int threads_count();

struct SearchLimits {
    std::int64_t time_limit;  // milliseconds, 0 for none
    std::uint64_t node_limit;  // of all threads together, 0 for none
    int depth;                 // 0 for none
    int lines;                 // principal variations the main thread searches
    int shown;                 // of which it shows this many (0: one, as a single line)
};

// What a search answers, chosen among its threads.
struct SearchResult {
    move best;
    std::uint64_t nodes;  // of every thread
    // The root moves of the main thread's last complete iteration of several
    // lines, best first, with their scores.
    int line_count;
    move line_moves[MaxLines];
    int line_scores[MaxLines];
};

// Searches `B` with `threads` threads (at most the number started); the main
// thread searches `B` itself and prints the search's lines, and serves input
// through `poll_input` every 512 of its nodes; each helper sets up its own
// copy of the root.  Returns once every helper has stopped.
SearchResult threads_search(Board* B, const SearchLimits& limits, void (*poll_input)(), int threads);

// Which of `count` workers' last completed iterations gives the move played
// (the main thread's is the first): the main thread's, whose lines were shown.
int threads_choose(const Iteration* last, int count);

// Runs `job` over [p, p + bytes) in shares of whole large pages, one share
// per started thread, all at once; returns when every share is done.  Only
// while no search runs.
using RangeJob = void (*)(void* p, std::size_t bytes);
void threads_share(void* p, std::size_t bytes, RangeJob job);
// Maps the pages of a fresh table's zero range (platform_map_pages) with
// every thread: the system then zeroes them on all cores at once.
void threads_map_pages(void* p, std::size_t bytes);

// Ends the helpers and releases their memory.
void threads_free();
