// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The transposition table: sizing, keeping and clearing slots on a resize, the
// replacement rule, key aliasing and the mate-distance conversions.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "tt.h"
#include "support.h"

namespace {

constexpr std::uint64_t Slot = sizeof(TTEntry);
constexpr int MateScore = 30000;

// The largest power of two whose slots fit in the budget.
std::uint64_t slots_for(std::uint64_t bytes) { return std::bit_floor(bytes / Slot); }

std::uint32_t low24(move m) { return move_to_bits(m) & ((1u << MoveBits) - 1); }

// Distinct, well-mixed keys for filling a table.
std::uint64_t key_for(std::uint64_t i) { return (i + 1) * 0x9e3779b97f4a7c15ull; }

// The probe's copy of a slot, or nullptr for a miss; valid until the next call.
const TTHit* find(std::uint64_t key)
{
    static TTHit hit;
    return tt_find(key, &hit) ? &hit : nullptr;
}

bool slot_is_zero(const TTEntry& e)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&e);
    for (std::size_t i = 0; i < sizeof(TTEntry); ++i)
        if (p[i])
            return false;
    return true;
}

class TransTable : public ::testing::Test {
protected:
    void SetUp() override { tt_free(); }
    void TearDown() override { tt_free(); }

    // Writes a distinct entry into every slot, indexed by slot.
    static void fill_every_slot()
    {
        for (std::uint64_t i = 0; i < TT.count; ++i)
            tt_write((key_for(i) & ~(TT.count - 1)) | i, int(i % 50), int(i % 3),
                     field_move(int(i % 64), int((i + 9) % 64), Knight, NoPiece, NoPiece, 0, 1), int(i % 2000),
                     -int(i % 1000));
    }

    static std::vector<unsigned char> snapshot(std::uint64_t slots)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(TT.table);
        return std::vector<unsigned char>(p, p + slots * Slot);
    }
};

// The slots lie TTSlotBytes apart and a write changes only its key's slot,
// and within it only the two words (never a wide slot's padding).
TEST_F(TransTable, AWriteStaysInItsOwnSlot)
{
    ASSERT_TRUE(tt_alloc(1ull << 20));
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(TT.table);
    const std::size_t size = std::size_t(TT.count) * TTSlotBytes;
    std::vector<unsigned char> before(bytes, bytes + size);
    for (const std::uint64_t slot : {std::uint64_t(0), std::uint64_t(1), std::uint64_t(2), TT.count / 2, TT.count - 1}) {
        const std::uint64_t key = (key_for(slot) & ~(TT.count - 1)) | slot;
        tt_write(key, 63, Lower, field_move(H7, H8, Pawn, Rook, Queen, 0, 2), -MateScore, -32000);
        std::size_t changed = 0;
        for (std::size_t i = 0; i < size; ++i)
            if (bytes[i] != before[i]) {
                ++changed;
                EXPECT_EQ(i / TTSlotBytes, slot) << "byte " << i;
                EXPECT_LT(i % TTSlotBytes, sizeof(TTSlot)) << "byte " << i;
            }
        EXPECT_GT(changed, 0u) << "slot " << slot;
        const TTHit* hit = find(key);
        ASSERT_NE(hit, nullptr) << "slot " << slot;
        EXPECT_EQ(hit->depth, 63);
        EXPECT_EQ(hit->eval, -32000);
        before.assign(bytes, bytes + size);
    }
}

TEST_F(TransTable, BudgetGivesTheLargestPowerOfTwoThatFits)
{
    // Hash 1 and the default Hash 32, as the option hands them over.
    ASSERT_TRUE(tt_alloc(1ull << 20));
    EXPECT_EQ(TT.count, slots_for(1ull << 20));
#if !defined(_WIN32)
    EXPECT_EQ(TT.count, 65536u);
#else
    EXPECT_EQ(TT.count, 32768u);
#endif
    ASSERT_TRUE(tt_alloc(32ull << 20));
    EXPECT_EQ(TT.count, slots_for(32ull << 20));
#if !defined(_WIN32)
    EXPECT_EQ(TT.count, 1u << 21);
#endif

    // Exactly 2^k slots' worth, then one byte less, going up and coming down.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i <= 16; ++i) {
            const int k = pass == 0 ? i : 16 - i;
            ASSERT_TRUE(tt_alloc(Slot << k));
            ASSERT_EQ(TT.count, 1ull << k) << "budget of 2^" << k << " slots";
            if (k > 0) {
                ASSERT_TRUE(tt_alloc((Slot << k) - 1));
                ASSERT_EQ(TT.count, 1ull << (k - 1)) << "one byte short of 2^" << k << " slots";
                ASSERT_TRUE(tt_alloc((Slot << k) + Slot - 1));
                ASSERT_EQ(TT.count, 1ull << k) << "just short of 2^" << k << " + 1 slots";
            }
            // The last slot is really there.
            tt_write(TT.count - 1, 1, Exact, NoMove, 7, 7);
            ASSERT_NE(find(TT.count - 1), nullptr);
        }
}

TEST_F(TransTable, SameSizeAgainKeepsEveryEntry)
{
    ASSERT_TRUE(tt_alloc(Slot << 10));
    fill_every_slot();
    const std::vector<unsigned char> before = snapshot(TT.count);
    const TTEntry* const table = TT.table;
    // The same budget, and a larger one that still buys the same number of slots.
    ASSERT_TRUE(tt_alloc(Slot << 10));
    ASSERT_TRUE(tt_alloc((Slot << 10) + Slot * 1023));
    EXPECT_EQ(TT.count, 1024u);
    EXPECT_EQ(TT.table, table);
    EXPECT_TRUE(snapshot(TT.count) == before);
}

// Old slots are kept, not rehashed; slots added by growing start empty even
// when the memory behind them held entries before a shrink.
TEST_F(TransTable, ResizeKeepsTheLowSlotsAndClearsAddedOnes)
{
    ASSERT_TRUE(tt_alloc(Slot << 12));
    fill_every_slot();
    const std::vector<unsigned char> low = snapshot(256);

    ASSERT_TRUE(tt_alloc(Slot << 8));
    ASSERT_EQ(TT.count, 256u);
    EXPECT_TRUE(snapshot(256) == low) << "shrinking lost slots";

    ASSERT_TRUE(tt_alloc(Slot << 9));
    ASSERT_EQ(TT.count, 512u);
    EXPECT_TRUE(snapshot(256) == low) << "growing lost slots";
    for (std::uint64_t i = 256; i < 512; ++i)
        ASSERT_TRUE(slot_is_zero(TT.table[i])) << "slot " << i << " not cleared";

    fill_every_slot();
    const std::vector<unsigned char> low512 = snapshot(512);
    ASSERT_TRUE(tt_alloc(Slot << 12));
    ASSERT_EQ(TT.count, 4096u);
    EXPECT_TRUE(snapshot(512) == low512);
    for (std::uint64_t i = 512; i < 4096; ++i)
        ASSERT_TRUE(slot_is_zero(TT.table[i])) << "slot " << i << " not cleared";

}

// Clearing a table of GenerationSpan slots or more starts a new generation
// instead of zeroing: nothing written before is found, a resize keeps only
// the current generation's entries (with their fields), and the clear after
// the last generation zeroes every slot.  A smaller table is zeroed each time.
TEST_F(TransTable, ClearingStartsAGeneration)
{
    const move m = field_move(G1, F3, Knight, NoPiece, NoPiece, 0, 0);
    ASSERT_TRUE(tt_alloc(Slot << 12));
    fill_every_slot();
    tt_clear();
    EXPECT_EQ(TT.generation, 1u);
    for (std::uint64_t i = 0; i < TT.count; ++i)
        ASSERT_EQ(find((key_for(i) & ~(TT.count - 1)) | i), nullptr) << "slot " << i << " still found";

    // Keys of slots 7 and 9 in both sizes of the table.
    const std::uint64_t old_key = (key_for(7) & ~std::uint64_t(8191)) | 7;
    const std::uint64_t new_key = (key_for(9) & ~std::uint64_t(8191)) | 9;
    const std::uint64_t other_key = old_key ^ (1ull << 20);
    tt_write(old_key, 3, Lower, m, 40, 4);
    tt_clear();
    tt_write(new_key, 6, Upper, m, -50, 5);
    EXPECT_EQ(find(old_key), nullptr);
    ASSERT_NE(find(new_key), nullptr);
    // The old generation's entry is replaced whatever its depth.
    tt_write(old_key, 1, Exact, m, 60, 6);
    ASSERT_NE(find(old_key), nullptr);
    EXPECT_EQ(int(find(old_key)->depth), 1);
    tt_write(other_key, 3, Lower, m, 40, 4);  // same slot, other key: replaced again

    ASSERT_TRUE(tt_alloc(Slot << 13));
    EXPECT_EQ(TT.generation, 0u);
    const TTHit* e = find(new_key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->key_type & TTKeyMask, new_key & TTKeyMask);
    EXPECT_EQ(tt_type(e), Upper);
    EXPECT_EQ(int(e->depth), 6);
    EXPECT_EQ(int(e->score), -50);
    EXPECT_EQ(int(e->eval), 5);
    EXPECT_EQ(low24(tt_move(e)), low24(m));
    ASSERT_NE(find(other_key), nullptr);
    for (std::uint64_t i = 0; i < TT.count; ++i) {
        if (i != 9 && i != 7) {
            ASSERT_TRUE(slot_is_zero(TT.table[i])) << "slot " << i << " of an old generation kept";
        }
    }

    for (std::uint64_t n = 1; n < GenerationSpan; ++n) {
        tt_clear();
        ASSERT_EQ(TT.generation, n);
        ASSERT_EQ(find(new_key), nullptr);
    }
    tt_clear();
    EXPECT_EQ(TT.generation, 0u);
    for (std::uint64_t i = 0; i < TT.count; ++i)
        ASSERT_TRUE(slot_is_zero(TT.table[i])) << "slot " << i << " not cleared";

    ASSERT_TRUE(tt_alloc(Slot * (GenerationSpan / 2)));
    tt_write(new_key, 6, Upper, m, -50, 5);
    tt_clear();
    EXPECT_EQ(TT.generation, 0u);
    for (std::uint64_t i = 0; i < TT.count; ++i)
        ASSERT_TRUE(slot_is_zero(TT.table[i])) << "slot " << i << " not cleared";
}

TEST_F(TransTable, WriteAndFindKeepEveryField)
{
    ASSERT_TRUE(tt_alloc(Slot << 8));
    struct Case {
        std::uint64_t key;
        int depth, type;
        move m;
        int score, eval;
    };
    const Case cases[] = {
        {0x123456789abcdef1ull, 12, Exact, field_move(E2, E4, Pawn, NoPiece, NoPiece, 0, 0), 35, 20},
        {0xc00000000000abcdull, -1, Lower, field_move(B7, A8, Pawn, Rook, Queen, 0, 2), -29990, -32767},
        {0x40000000000000feull, 0, Upper, field_move(E5, D6, Pawn, NoPiece, NoPiece, 1, 1), 29995, -500},
        {0x3fffffffffffff07ull, 127, Lower, NoMove, -32000, 32000},
    };
    for (const Case& c : cases)
        tt_write(c.key, c.depth, c.type, c.m, c.score, c.eval);
    for (const Case& c : cases) {
        const TTHit* e = find(c.key);
        ASSERT_NE(e, nullptr) << std::hex << c.key;
        EXPECT_EQ(e->key_type & TTKeyMask, c.key & TTKeyMask);
        EXPECT_EQ(tt_type(e), c.type);
        EXPECT_EQ(int(e->depth), c.depth);
        EXPECT_EQ(int(e->score), c.score);
        EXPECT_EQ(int(e->eval), c.eval);
        EXPECT_EQ(low24(tt_move(e)), low24(c.m)) << "the move, check field included";
        EXPECT_EQ(int(tt_move(e).check), int(c.m.check));
    }
    // Same slot, other position.
    EXPECT_EQ(find(cases[0].key ^ (1ull << 20)), nullptr);
}

// An all-zero slot reads as the position whose key has its low 62 bits zero.
TEST_F(TransTable, EmptySlots)
{
    ASSERT_TRUE(tt_alloc(Slot << 6));
    EXPECT_NE(find(0), nullptr);
    EXPECT_NE(find(3ull << 62), nullptr);
    EXPECT_EQ(find(64), nullptr);
    EXPECT_EQ(find(1), nullptr);
}

TEST_F(TransTable, ReplacementRule)
{
    ASSERT_TRUE(tt_alloc(Slot << 8));
    const std::uint64_t key = 0x0123456789abc005ull;
    const std::uint64_t other = key + (1ull << 30);    // same slot, another position
    const std::uint64_t alias = key ^ (1ull << 63);    // differs only in the top two bits
    struct Case {
        const char* what;
        std::uint64_t second_key;
        int first_depth, second_depth;
        bool replaced;
    };
    const Case cases[] = {
        {"shallower, same key", key, 5, 3, false},
        {"equal depth, same key", key, 5, 5, true},
        {"deeper, same key", key, 3, 5, true},
        {"quiescence over quiescence", key, 0, -1, false},
        {"quiescence over quiescence, deeper", key, -1, 0, true},
        {"shallower, other key", other, 5, 3, true},
        {"quiescence, other key", other, 100, -1, true},
        {"shallower, top bits differ", alias, 5, 3, false},
        {"equal depth, top bits differ", alias, 5, 5, true},
    };
    const move first_move = field_move(G1, F3, Knight, NoPiece, NoPiece, 0, 0);
    const move second_move = field_move(D2, D4, Pawn, NoPiece, NoPiece, 0, 1);
    for (const Case& c : cases) {
        tt_clear();
        tt_write(key, c.first_depth, Upper, first_move, 111, 11);
        tt_write(c.second_key, c.second_depth, Lower, second_move, 222, 22);
        const TTHit* e = find(c.second_key);
        if (c.replaced) {
            ASSERT_NE(e, nullptr) << c.what;
            EXPECT_EQ(int(e->depth), c.second_depth) << c.what;
            EXPECT_EQ(tt_type(e), Lower) << c.what;
            EXPECT_EQ(int(e->score), 222) << c.what;
            EXPECT_EQ(int(e->eval), 22) << c.what;
            EXPECT_EQ(low24(tt_move(e)), low24(second_move)) << c.what;
            if (c.second_key == other) {
                EXPECT_EQ(find(key), nullptr) << c.what;
            }
        } else {
            ASSERT_NE(e, nullptr) << c.what;
            EXPECT_EQ(int(e->depth), c.first_depth) << c.what;
            EXPECT_EQ(tt_type(e), Upper) << c.what;
            EXPECT_EQ(int(e->score), 111) << c.what;
            EXPECT_EQ(int(e->eval), 11) << c.what;
            EXPECT_EQ(low24(tt_move(e)), low24(first_move)) << c.what;
        }
    }
}

// The top two bits of a key are not stored: keys that differ only there are
// one position to the table.
TEST_F(TransTable, TopTwoKeyBitsAlias)
{
    ASSERT_TRUE(tt_alloc(Slot << 8));
    const std::uint64_t key = 0x00000000deadbeefull;
    tt_write(key, 4, Exact, NoMove, 10, 10);
    for (std::uint64_t top = 0; top < 4; ++top) {
        const TTHit* e = find(key | top << 62);
        ASSERT_NE(e, nullptr) << "top bits " << top;
        EXPECT_EQ(tt_type(e), Exact);
        EXPECT_EQ(int(e->depth), 4);
    }
}

// Threads write and read the same few slots at once, each its own entries,
// whose every field derives from the key: whatever a probe returns must be one
// entry as some thread wrote it whole, never the key of one write with the
// data of another.
TEST_F(TransTable, ConcurrentWritesNeverYieldATornEntry)
{
    ASSERT_TRUE(tt_alloc(Slot << 4));
    constexpr int Threads = 8, Rounds = 200000, Keys = 4;
    const auto key_of = [](int thread, int k) {
        return (std::uint64_t(thread * Keys + k + 1) * 0x9e3779b97f4a7c15ull) << 4 | std::uint64_t(k % 2);
    };
    const auto fields_of = [](std::uint64_t key, int* depth, int* score, int* eval, std::uint32_t* move_bits) {
        *depth = int(key >> 40 & 63);
        *score = int(key >> 20 & 0x3fff) - 8000;
        *eval = int(key >> 34 & 0x1fff) - 4000;
        *move_bits = std::uint32_t(key >> 8) & 0xfff;
    };
    std::atomic<int> torn{0}, hits{0};
    std::vector<std::thread> threads;
    for (int th = 0; th < Threads; ++th)
        threads.emplace_back([&, th] {
            for (int r = 0; r < Rounds; ++r) {
                const int k = r % Keys;
                const std::uint64_t key = key_of(th, k);
                int depth, score, eval;
                std::uint32_t bits;
                fields_of(key, &depth, &score, &eval, &bits);
                tt_write(key, depth, r % 3, bits_to_move(bits), score, eval);
                // Read another thread's entry for the same slot.
                const std::uint64_t other = key_of((th + 1 + r % (Threads - 1)) % Threads, k);
                TTHit hit;
                if (!tt_find(other, &hit))
                    continue;
                ++hits;
                fields_of(other, &depth, &score, &eval, &bits);
                if (hit.depth != depth || hit.score != score || hit.eval != eval || hit.move_bits != bits)
                    ++torn;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(hits.load(), 0) << "the threads never met in a slot: the test shows nothing";
}

TEST_F(TransTable, MateScoresAreStoredRelativeToTheNode)
{
    struct Case {
        int score, ply, stored;
    };
    const Case to_tt[] = {
        {MateScore - 10, 4, MateScore - 6},
        {10 - MateScore, 4, 6 - MateScore},
        {29872, 5, 29877},  // the smallest mate score
        {-29872, 5, -29877},
        {29871, 5, 29871},  // just below: an ordinary score
        {-29871, 5, -29871},
        {0, 9, 0},
        {1234, 9, 1234},
        {-1234, 9, -1234},
        {MateScore - 1, 0, MateScore - 1},
    };
    for (const Case& c : to_tt) {
        EXPECT_EQ(score_to_tt(c.score, c.ply), c.stored) << c.score << " at ply " << c.ply;
        EXPECT_EQ(score_from_tt(c.stored, c.ply), c.score) << c.stored << " at ply " << c.ply;
    }
    const Case from_tt[] = {
        {MateScore - 6, 6, MateScore - 12},
        {6 - MateScore, 6, 12 - MateScore},
        {29872, 5, 29867},
        {-29872, 5, -29867},
        {29871, 5, 29871},
        {-29871, 5, -29871},
    };
    for (const Case& c : from_tt)
        EXPECT_EQ(score_from_tt(c.score, c.ply), c.stored) << c.score << " at ply " << c.ply;
}

// A budget that cannot be had is refused and the table stays as it was.
TEST_F(TransTable, UnobtainableBudgetLeavesTheTableIntact)
{
    ASSERT_TRUE(tt_alloc(Slot << 10));
    fill_every_slot();
    const std::vector<unsigned char> before = snapshot(TT.count);
    const TTEntry* const table = TT.table;

    EXPECT_FALSE(tt_alloc(1ull << 62));
    EXPECT_EQ(TT.count, 1024u);
    EXPECT_EQ(TT.table, table);
    EXPECT_TRUE(snapshot(TT.count) == before);
}

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
// Budgets of 2^63 bytes and more leave no room for doubling a 64-bit slot
// count; they must be refused like any other. Each one runs in a child
// process with an alarm, so that a size search that never ends fails the test
// instead of hanging it.
TEST_F(TransTable, BudgetsBeyondHalfTheAddressRangeAreRefused)
{
    ASSERT_TRUE(tt_alloc(Slot << 10));
    fill_every_slot();
    const std::uint64_t budgets[] = {1ull << 63, ~0ull};
    for (std::uint64_t budget : budgets)
        EXPECT_EXIT(
            {
                const TTEntry* const table = TT.table;
                const std::vector<unsigned char> before = snapshot(TT.count);
                alarm(30);
                const bool ok = tt_alloc(budget);
                std::_Exit(!ok && TT.count == 1024 && TT.table == table && snapshot(1024) == before ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << "budget 0x" << std::hex << budget;
}
#endif

}  // namespace
