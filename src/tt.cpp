// SPDX-License-Identifier: GPL-3.0-or-later
#include "tt.h"

#include <cstring>
#include <type_traits>

#include "platform.h"

TranspositionTable TT = {0, nullptr, 0};

namespace {

bool slot_is_empty(const TTEntry& e)
{
    static constexpr TTEntry Empty = {};
    return std::memcmp(&e, &Empty, sizeof e) == 0;
}

// Takes every slot back to generation 0: a slot of an older generation is
// emptied, a slot of the current one gets its key back.  A key's lowest bits
// are its slot's, so the low bits of what a slot stores give its generation.
void settle_generations()
{
    if (!TT.generation)
        return;
    for (std::uint64_t i = 0; i < TT.count; ++i) {
        TTEntry& e = TT.table[i];
        if (slot_is_empty(e))
            continue;
        if (((e.key_type ^ i) & (GenerationSpan - 1)) == TT.generation)
            e.key_type ^= TT.generation;
        else
            e = TTEntry{};
    }
    TT.generation = 0;
}

// The key as a slot of the current generation stores it.
inline std::uint64_t stored_key(std::uint64_t key)
{
    return (key & TTKeyMask) ^ TT.generation;
}

}  // namespace

bool tt_alloc(std::uint64_t bytes)
{
    const std::uint64_t old = TT.count;
    // The largest power of two whose slots fit in the budget.
    const std::uint64_t fitting = bytes / sizeof(TTEntry);
    std::uint64_t count = fitting ? 1 : 0;
    while (count && count <= fitting / 2)
        count <<= 1;
    if (count == old)
        return true;

    const std::uint64_t new_bytes = count * sizeof(TTEntry);
    if (new_bytes > SIZE_MAX)
        return false;
    TTEntry* table = nullptr;
    if (count) {
        table = static_cast<TTEntry*>(platform_alloc_table(std::size_t(new_bytes)));
        if (!table)
            return false;
        settle_generations();
        // What the old table held in the slots both have stays.
        const std::uint64_t kept = count < old ? count : old;
        if (kept)
            std::memcpy(static_cast<void*>(table), TT.table, std::size_t(kept * sizeof(TTEntry)));
        // The new slots come zeroed, but writing them now makes the system
        // map every page here, before any search's clock runs, instead of
        // page by page (and huge page by huge page) during the first search.
        std::memset(static_cast<void*>(table + kept), 0, std::size_t((count - kept) * sizeof(TTEntry)));
    }
    platform_free_table(TT.table, std::size_t(old * sizeof(TTEntry)));
    TT.table = table;
    TT.count = count;
    if (!count)
        TT.generation = 0;
    return true;
}

void tt_clear()
{
    if (TT.count >= GenerationSpan && TT.generation + 1 < GenerationSpan) {
        ++TT.generation;
        return;
    }
    if (TT.count)
        std::memset(static_cast<void*>(TT.table), 0, std::size_t(TT.count * sizeof(TTEntry)));
    TT.generation = 0;
}

void tt_free()
{
    platform_free_table(TT.table, std::size_t(TT.count * sizeof(TTEntry)));
    TT.table = nullptr;
    TT.count = 0;
    TT.generation = 0;
}

TTEntry* tt_find(std::uint64_t key)
{
    assert(TT.count);
    TTEntry* e = &TT.table[key & (TT.count - 1)];
    return (e->key_type & TTKeyMask) == stored_key(key) ? e : nullptr;
}

void tt_write(std::uint64_t key, int depth, int type, move m, int score, int eval)
{
    assert(TT.count);
    TTEntry* e = &TT.table[key & (TT.count - 1)];
    // A deeper result for the same position wins.
    if ((e->key_type & TTKeyMask) == stored_key(key) && e->depth > depth)
        return;
    e->key_type = stored_key(key) | std::uint64_t(type) << 62;
    e->eval = std::int16_t(eval);
    e->score = std::int16_t(score);
    const std::uint32_t bits = move_to_bits(m);
    e->move_bytes[0] = std::uint8_t(bits);
    e->move_bytes[1] = std::uint8_t(bits >> 8);
    e->move_bytes[2] = std::uint8_t(bits >> 16);
    e->depth = std::int8_t(depth);
}

int score_to_tt(int s, int ply)
{
    return s > MATE_BOUND ? s + ply : s < -MATE_BOUND ? s - ply : s;
}

int score_from_tt(int s, int ply)
{
    return s > MATE_BOUND ? s - ply : s < -MATE_BOUND ? s + ply : s;
}
