// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The search's threads: starting and ending helpers (and a start that fails
// part way), the choice of the move played among the threads' last
// iterations, a job over a range in shares, a fresh table mapped by them
// being zero, and a search by several threads.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "board.h"
#include "movegen.h"
#include "platform.h"
#include "support.h"
#include "threads.h"
#include "tt.h"

namespace {

// Adds one to every byte of the range, so that a byte done twice or never
// shows.
void count_once(void* p, std::size_t bytes)
{
    unsigned char* b = static_cast<unsigned char*>(p);
    for (std::size_t i = 0; i < bytes; ++i)
        ++b[i];
}

void zero_range(void* p, std::size_t bytes)
{
    std::memset(p, 0, bytes);
}

class ThreadsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }
    void TearDown() override
    {
        tt_free();
        threads_free();
    }
};

TEST_F(ThreadsTest, StartAndEndHelpers)
{
    for (const int count : {1, 4, 2, 2, 7, 1}) {
        ASSERT_TRUE(threads_set(count)) << count;
        EXPECT_EQ(threads_count(), count);
    }
    ASSERT_TRUE(threads_set(0));
    EXPECT_EQ(threads_count(), 1) << "fewer than one is one";
    threads_free();
    EXPECT_EQ(threads_count(), 1);
}

// The main thread's move is played whatever the helpers reached: its lines
// are the ones shown, and the last of them heads with that move.
TEST(ThreadsChoose, PlaysTheMainThreadsMove)
{
    const move a = field_move(6, 21, Knight), b = field_move(1, 18, Knight);
    struct Case {
        const char* what;
        std::vector<Iteration> last;
    } const cases[] = {
        {"the main thread alone", {{7, 30, a}}},
        {"a helper deeper", {{7, 30, a}, {9, 10, b}}},
        {"a helper as deep with a better score", {{7, 30, a}, {7, 90, b}, {6, 200, b}}},
        {"the main thread interrupted in its first iteration", {{0, 0, NoMove}, {5, 0, b}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(threads_choose(c.last.data(), int(c.last.size())), 0) << c.what;
}

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The memory this process has mapped, in bytes.
std::uint64_t mapped_bytes()
{
    unsigned long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return std::uint64_t(pages) * std::uint64_t(sysconf(_SC_PAGESIZE));
}

// Room for a few helpers' stacks and records but not for sixty: the start
// fails part way, and the threads that were there stay, and still work.
TEST_F(ThreadsTest, KeepsTheOldCountWhenAThreadCannotStart)
{
    ASSERT_TRUE(threads_set(3));
    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    rlimit tight = old;
    tight.rlim_cur = rlim_t(mapped_bytes() + (std::uint64_t(96) << 20));
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    const bool started = threads_set(60);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &old), 0);
    EXPECT_FALSE(started);
    EXPECT_EQ(threads_count(), 3);
    std::vector<unsigned char> range(3 * LargePageBytes, 0);
    threads_share(range.data(), range.size(), count_once);
    std::size_t once = 0;
    for (unsigned char b : range)
        once += b == 1;
    EXPECT_EQ(once, range.size());
}
#endif

// Ranges smaller than one share, of whole shares and with a ragged end, at
// thread counts that divide them evenly and unevenly.
TEST_F(ThreadsTest, SharesCoverTheRangeOnce)
{
    const std::size_t sizes[] = {1, LargePageBytes - 1, 3 * LargePageBytes, 5 * LargePageBytes + 4097};
    for (int threads : {1, 2, 3, 5}) {
        ASSERT_TRUE(threads_set(threads));
        for (std::size_t bytes : sizes) {
            std::vector<unsigned char> range(bytes + 2, 0);
            threads_share(range.data() + 1, bytes, count_once);
            EXPECT_EQ(range.front(), 0) << threads << " threads, " << bytes << " bytes";
            EXPECT_EQ(range.back(), 0) << threads << " threads, " << bytes << " bytes";
            std::size_t once = 0;
            for (std::size_t i = 1; i <= bytes; ++i)
                once += range[i] == 1;
            EXPECT_EQ(once, bytes) << threads << " threads, " << bytes << " bytes";
        }
    }
}

// A table grown with every thread mapping its pages: the kept slots hold what
// they held, every new one is zero.
TEST_F(ThreadsTest, GrownTableMappedByTheThreadsIsZero)
{
    ASSERT_TRUE(threads_set(3));
    ASSERT_TRUE(tt_alloc(std::uint64_t(4) << 20, threads_map_pages));
    const std::uint64_t kept = TT.count;
    std::memset(static_cast<void*>(TT.table), 0x5a, std::size_t(kept * sizeof(TTEntry)));
    ASSERT_TRUE(tt_alloc(std::uint64_t(24) << 20, threads_map_pages));
    ASSERT_GT(TT.count, kept);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(TT.table);
    const std::size_t kept_bytes = std::size_t(kept * sizeof(TTEntry)), all = std::size_t(TT.count * sizeof(TTEntry));
    std::size_t kept_intact = 0, zero = 0;
    for (std::size_t i = 0; i < kept_bytes; ++i)
        kept_intact += bytes[i] == 0x5a;
    for (std::size_t i = kept_bytes; i < all; ++i)
        zero += bytes[i] == 0;
    EXPECT_EQ(kept_intact, kept_bytes);
    EXPECT_EQ(zero, all - kept_bytes);
}

// Every byte of the range is zeroed, whatever its length beside the 2 MiB
// shares, and nothing beyond it.
TEST_F(ThreadsTest, ZeroARangeInShares)
{
    constexpr std::size_t Guard = 64;
    const std::size_t sizes[] = {0, 1, 4096 + 7, LargePageBytes - 1, LargePageBytes * 3 + 5, LargePageBytes * 8};
    for (const int count : {1, 3, 4}) {
        ASSERT_TRUE(threads_set(count));
        for (const std::size_t size : sizes) {
            std::vector<unsigned char> buffer(size + 2 * Guard, 0xab);
            threads_share(buffer.data() + Guard, size, zero_range);
            std::size_t wrong = 0;
            for (std::size_t i = 0; i < buffer.size(); ++i) {
                const bool inside = i >= Guard && i < Guard + size;
                wrong += buffer[i] != (inside ? 0 : 0xab);
            }
            EXPECT_EQ(wrong, 0u) << size << " bytes by " << count << " threads";
        }
    }
}

// Several threads answer with a legal move of the position, count every
// thread's nodes, and a request for more threads than were started uses those
// there are.
TEST_F(ThreadsTest, SearchByHelpers)
{
    ASSERT_TRUE(tt_alloc(16ull << 20));
    ASSERT_TRUE(threads_set(3));
    static Board board;
    for (const int threads : {1, 3, 8}) {
        load_fen(&board, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
        tt_clear();
        ::testing::internal::CaptureStdout();
        const SearchResult found = threads_search(&board, SearchLimits{0, 0, 6, 1, 0}, nullptr, threads);
        ::testing::internal::GetCapturedStdout();
        bool legal = false;
        for (move l : legal_moves(&board))
            legal = legal || move_equal(l, found.best);
        EXPECT_TRUE(legal) << threads << " threads";
        const std::uint64_t counted = found.nodes;  // some, not a pinned number
        EXPECT_GT(counted, 0u);
        EXPECT_EQ(board.st - board.game_stack, 0) << "the root is as it was";
    }
}

}  // namespace
