// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
#include "clock.h"

namespace {

// Waking the helpers and waiting for them to wind down costs well under a
// millisecond on an idle machine, but can take a hundred where more threads
// run than there are cores (a tournament playing many games at once): with
// little on the clock beyond the budget, the main thread searches alone.
constexpr std::int64_t HelpersClockReserveMs = 200;

}  // namespace

std::int64_t go_budget(std::int64_t time, std::int64_t inc, std::int64_t movetime, bool clock_given)
{
    if (time + inc >= 1) {
        const std::int64_t share = inc + time / 40, reserve = time - 25;
        const std::int64_t budget = share < reserve ? share : reserve;
        // A budget of exactly 0 would read as no limit at all.
        return budget == 0 ? 1 : budget;
    }
    if (movetime)
        return movetime;
    // A clock at zero or below (a GUI's lag) must not mean thinking forever.
    return clock_given ? 1 : 0;
}

std::int64_t budget_after(std::int64_t budget, std::int64_t spent)
{
    if (budget <= 0)
        return budget;
    return budget > spent ? budget - spent : 1;
}

int threads_for_clock(std::int64_t time, std::int64_t budget, bool clock_given, int threads)
{
    return clock_given && time - budget < HelpersClockReserveMs ? 1 : threads;
}

std::int64_t ponderhit_time_limit(std::int64_t now, std::int64_t start, std::int64_t budget)
{
    // A budget below zero (a clock nearly run out) stops the search at its
    // next look at the clock; only zero means no limit.
    return budget != 0 ? now - start + budget : 0;
}
