// SPDX-License-Identifier: GPL-3.0-or-later
// The threads module's work outside the search: a range shared among the
// threads is done whole and once, and a fresh table mapped by them is zero.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform.h"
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

class ThreadsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        tt_free();
        ASSERT_TRUE(threads_set(1));
    }
};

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

}  // namespace
