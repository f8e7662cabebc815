// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tt.h"

#include <cstring>
#include <type_traits>

#include "platform.h"

TranspositionTable TT = {0, nullptr, 0};

namespace {

bool slot_is_empty(const TTEntry& e)
{
    return e.check.load() == 0 && e.data.load() == 0;
}

inline std::uint64_t data_word(int eval, int score, std::uint32_t move_bits, int depth)
{
    return std::uint64_t(std::uint16_t(eval)) | std::uint64_t(std::uint16_t(score)) << 16
        | std::uint64_t(move_bits & ((1u << 24) - 1)) << 32 | std::uint64_t(std::uint8_t(depth)) << 56;
}

inline int depth_of(std::uint64_t data) { return std::int8_t(data >> 56); }

void clear_slots(TTEntry* slots, std::uint64_t n)
{
    std::memset(static_cast<void*>(slots), 0, std::size_t(n * sizeof(TTEntry)));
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
        const std::uint64_t data = e.data.load(), key_type = e.check.load() ^ data;
        if (((key_type ^ i) & (GenerationSpan - 1)) == TT.generation)
            e.check.store(key_type ^ TT.generation ^ data);
        else
            clear_slots(&e, 1);
    }
    TT.generation = 0;
}

// The key as a slot of the current generation stores it.
inline std::uint64_t stored_key(std::uint64_t key)
{
    return (key & TTKeyMask) ^ TT.generation;
}

}  // namespace

bool tt_alloc(std::uint64_t bytes, MapPagesFn map_pages)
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
        // The new slots come zeroed; mapping their pages now spares the
        // first search a fault at each page it reaches.
        (map_pages ? map_pages : platform_map_pages)(static_cast<void*>(table + kept),
                                                      std::size_t((count - kept) * sizeof(TTEntry)));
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
        clear_slots(TT.table, TT.count);
    TT.generation = 0;
}

void tt_free()
{
    platform_free_table(TT.table, std::size_t(TT.count * sizeof(TTEntry)));
    TT.table = nullptr;
    TT.count = 0;
    TT.generation = 0;
}

bool tt_find(std::uint64_t key, TTHit* hit)
{
    assert(TT.count);
    const TTEntry* e = &TT.table[key & (TT.count - 1)];
    const std::uint64_t data = e->data.load(), key_type = e->check.load() ^ data;
    if ((key_type & TTKeyMask) != stored_key(key))
        return false;
    hit->key_type = key_type;
    hit->eval = std::int16_t(data);
    hit->score = std::int16_t(data >> 16);
    hit->move_bits = std::uint32_t(data >> 32) & ((1u << 24) - 1);
    hit->depth = std::int8_t(depth_of(data));
    return true;
}

void tt_write(std::uint64_t key, int depth, int type, move m, int score, int eval)
{
    assert(TT.count);
    TTEntry* e = &TT.table[key & (TT.count - 1)];
    // A deeper result for the same position wins.
    const std::uint64_t old_data = e->data.load();
    if (((e->check.load() ^ old_data) & TTKeyMask) == stored_key(key) && depth_of(old_data) > depth)
        return;
    const std::uint64_t data = data_word(eval, score, move_to_bits(m), depth);
    e->data.store(data);
    e->check.store((stored_key(key) | std::uint64_t(type) << 62) ^ data);
}

int score_to_tt(int s, int ply)
{
    return s > MATE_BOUND ? s + ply : s < -MATE_BOUND ? s - ply : s;
}

int score_from_tt(int s, int ply)
{
    return s > MATE_BOUND ? s - ply : s < -MATE_BOUND ? s + ply : s;
}
