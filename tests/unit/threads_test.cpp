// SPDX-License-Identifier: GPL-3.0-or-later
// The search's threads: starting and ending helpers, zeroing a range in
// shares, and a search by several threads.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "board.h"
#include "movegen.h"
#include "platform.h"
#include "support.h"
#include "threads.h"
#include "tt.h"

namespace {

class Threads : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }
    void TearDown() override { threads_free(); }
};

TEST_F(Threads, StartAndEndHelpers)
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

// Every byte of the range is zeroed, whatever its length beside the 2 MiB
// shares, and nothing beyond it.
TEST_F(Threads, ZeroARangeInShares)
{
    constexpr std::size_t Guard = 64;
    const std::size_t sizes[] = {0, 1, 4096 + 7, LargePageBytes - 1, LargePageBytes * 3 + 5, LargePageBytes * 8};
    for (const int count : {1, 3, 4}) {
        ASSERT_TRUE(threads_set(count));
        for (const std::size_t size : sizes) {
            std::vector<unsigned char> buffer(size + 2 * Guard, 0xab);
            threads_zero(buffer.data() + Guard, size);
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
TEST_F(Threads, SearchByHelpers)
{
    ASSERT_TRUE(tt_alloc(16ull << 20));
    ASSERT_TRUE(threads_set(3));
    static Board board;
    for (const int threads : {1, 3, 8}) {
        load_fen(&board, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
        tt_clear();
        ::testing::internal::CaptureStdout();
        const move m = threads_search(&board, SearchLimits{0, 0, 6, 1, 0}, nullptr, threads);
        ::testing::internal::GetCapturedStdout();
        bool legal = false;
        for (move l : legal_moves(&board))
            legal = legal || move_equal(l, m);
        EXPECT_TRUE(legal) << threads << " threads";
        EXPECT_GT(threads_nodes(), 0u);
        EXPECT_EQ(board.st - board.game_stack, 0) << "the root is as it was";
    }
    tt_free();
}

}  // namespace
