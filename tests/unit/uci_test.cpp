// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The front end's own decisions: the clock budget of "go" and what happens when
// the memory for a bigger table cannot be had.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "clock.h"
#include "tt.h"
#include "uci.h"
#include "uci_option.h"

namespace {

struct BudgetCase {
    std::int64_t time, inc, movetime;
    bool clock_given;
    std::int64_t budget;
};

// Clock time and increment win over "movetime"; what is left on the clock is
// spent one fortieth at a time, never closer than 25 ms to the flag; a budget
// of exactly 0 would mean no limit, so it becomes 1 ms, and so does a clock
// that was sent at zero or below.
TEST(GoBudget, ClockArithmetic)
{
    const BudgetCase cases[] = {
        {60000, 1000, 0, true, 2500},  // min(1000 + 1500, 59975)
        {1000, 0, 0, true, 25},        // min(25, 975)
        {20000, 0, 3000, true, 500},   // the movetime is ignored beside a clock
        {0, 0, 3000, false, 3000},     // a movetime alone
        {0, 0, 0, false, 0},           // no limit at all
        {30, 0, 0, true, 1},           // 0 ms would read as no limit
        {39, 0, 0, true, 1},
        {40, 0, 0, true, 1},           // min(1, 15)
        {10, 0, 0, true, -15},         // below the reserve: stop at the first check
        {0, 5, 0, true, -25},          // an increment alone counts as a clock with nothing left
        {0, 0, 0, true, 1},            // a clock sent at zero
        {-200, 0, 0, true, 1},         // or below it
        {-200, 0, 700, true, 700},     // then a movetime still counts
    };
    for (const BudgetCase& c : cases)
        EXPECT_EQ(go_budget(c.time, c.inc, c.movetime, c.clock_given), c.budget)
            << "time " << c.time << " inc " << c.inc << " movetime " << c.movetime;
}

// The time the "go" took before the search began comes off its budget, which
// never reaches 0 (no limit) that way; no budget and a budget already spent
// stay as they are.
TEST(GoBudget, TimeSpentBeforeTheSearch)
{
    struct Case {
        std::int64_t budget, spent, left;
    };
    const Case cases[] = {{2500, 3, 2497}, {25, 25, 1}, {25, 400, 1}, {0, 7, 0}, {-15, 2, -15}, {1, 0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(budget_after(c.budget, c.spent), c.left) << c.budget << " - " << c.spent;
}

// The helpers search only when the clock keeps 200 ms beyond the budget.
TEST(GoBudget, ShortClockSearchesWithOneThread)
{
    struct Case {
        std::int64_t time, budget;
        bool clock_given;
        int threads;
    };
    const Case cases[] = {
        {60000, 2500, true, 4}, {1000, 25, true, 4},  {225, 25, true, 4}, {224, 25, true, 1},
        {100, 1, true, 1},      {0, 3000, false, 4},  {0, 0, false, 4},   {-200, 700, true, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(threads_for_clock(c.time, c.budget, c.clock_given, 4), c.threads) << "time " << c.time;
}

// After "ponderhit" the budget counts from then on: the limit, measured from
// the search's start, grows by the time already spent pondering.
TEST(GoBudget, PonderhitCountsFromNow)
{
    EXPECT_EQ(ponderhit_time_limit(10500, 10000, 2500), 3000);
    EXPECT_EQ(ponderhit_time_limit(10000, 10000, 25), 25);
    EXPECT_EQ(ponderhit_time_limit(12000, 10000, -15), 1985) << "a spent clock stops at the next check";
    EXPECT_EQ(ponderhit_time_limit(12000, 10000, 0), 0) << "no clock, no limit";
}

// The sanitizers' shadow memory needs the address space the test below takes
// away (ThreadSanitizer's fails to map as soon as it wants more).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool Sanitizer = true;
#else
constexpr bool Sanitizer = false;
#endif
#else
constexpr bool Sanitizer = false;
#endif

// Runs in a child process with its address space capped, so that a 4 GiB table
// cannot be had: the old table stays in use and the option keeps its value.
[[noreturn]] void refuse_table_beyond_memory()
{
    option_set_defaults();
    if (!tt_alloc(std::uint64_t(32) << 20))
        std::exit(10);
    tt_write(5, 3, Exact, NoMove, 0, 1234);
    const std::uint64_t count = TT.count;

    rlimit limit = {rlim_t(1) << 30, rlim_t(1) << 30};
    if (setrlimit(RLIMIT_AS, &limit))
        std::exit(11);

    char out[512] = "";
    std::FILE* capture = std::tmpfile();
    std::FILE* saved = stdout;
    stdout = capture;
    loop_step("setoption name Hash value 4096");
    stdout = saved;
    std::rewind(capture);
    if (!std::fgets(out, sizeof out, capture))
        std::exit(12);

    if (std::strcmp(out, "setoption(): cannot allocate 4096 MiB for \"Hash\", keeping 32 MiB\n"))
        std::exit(13);
    if (std::strcmp(option_get("Hash"), "32"))
        std::exit(14);
    TTHit hit;
    if (TT.count != count || !tt_find(5, &hit) || hit.eval != 1234)
        std::exit(15);
    std::exit(0);
}

TEST(HashOption, TableThatCannotBeHadLeavesTheOldOneInUse)
{
    if (Sanitizer)
        GTEST_SKIP() << "the sanitizer's shadow memory needs the address space this test takes away";
    EXPECT_EXIT(refuse_table_beyond_memory(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
