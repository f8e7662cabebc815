// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The clock of a game: the time a move may take (a "go"'s budget, the budget
// that counts from a "ponderhit"), the threads a short clock can afford, and
// the test of the search against its budget.  Times are in milliseconds.
#pragma once

#include <cstdint>

#include "platform.h"

// The time budget of a "go" for the side to move (0: none); `clock_given`
// says whether the side's clock time was sent at all.
std::int64_t go_budget(std::int64_t time, std::int64_t inc, std::int64_t movetime, bool clock_given);

// The budget left once `spent` of it has gone (the time the "go" took to get
// the search going); never 0, which would mean no limit.
std::int64_t budget_after(std::int64_t budget, std::int64_t spent);

// The threads to search with, of the `threads` started: one when the clock
// leaves too little beyond the budget for waking the helpers and waiting
// for them.
int threads_for_clock(std::int64_t time, std::int64_t budget, bool clock_given, int threads);

// The time limit, counted from the search's start at `start`, of a search
// that gets `budget` from `now` on (a "ponderhit"); `budget` 0 (none) leaves
// it without one.
std::int64_t ponderhit_time_limit(std::int64_t now, std::int64_t start, std::int64_t budget);

// The search begun at `start` with the time limit `limit` (0: none) has used
// it up.  The clock is read only when there is a limit.
inline bool time_is_up(std::int64_t start, std::int64_t limit)
{
    return limit && wall_time_ms() - start >= limit;
}
