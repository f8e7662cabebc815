// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The transposition table: one power-of-two array of slots, one slot per key,
// remembering the last search result stored for a position; shared by every
// search thread without a lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "move.h"
#include "platform.h"

enum { Exact = 0, Upper = 1, Lower = 2 };

// A 64-bit word of a slot, read and written as relaxed atomic words of the
// processor's own width: a 32-bit processor may then see the two halves of a
// word from two different writes, which the slot's check rejects like any
// other mix of two writes.
template <bool Wide>
struct TTWordOf;
template <>
struct TTWordOf<true> {
    std::atomic<std::uint64_t> w;
    std::uint64_t load() const { return w.load(std::memory_order_relaxed); }
    void store(std::uint64_t v) { w.store(v, std::memory_order_relaxed); }
};
template <>
struct TTWordOf<false> {
    std::atomic<std::uint32_t> lo, hi;
    std::uint64_t load() const
    {
        return lo.load(std::memory_order_relaxed) | std::uint64_t(hi.load(std::memory_order_relaxed)) << 32;
    }
    void store(std::uint64_t v)
    {
        lo.store(std::uint32_t(v), std::memory_order_relaxed);
        hi.store(std::uint32_t(v >> 32), std::memory_order_relaxed);
    }
};
using TTWord = TTWordOf<Native64BitWords>;
static_assert(sizeof(TTWord) == 8 && std::atomic<std::uint32_t>::is_always_lock_free
                  && (!Native64BitWords || std::atomic<std::uint64_t>::is_always_lock_free),
              "a slot word is plain memory accessed without tearing within the processor's word");

// The data word holds the static evaluation (bits 0-15), the score (16-31),
// the move's 24 bits (32-55) and the depth (56-63); the check word holds the
// key's low 62 bits and the bound type in the top two, XOR-ed with the data
// word, so that a read mixing two writes fails its key test.
struct TTSlot {
    TTWord check;
    TTWord data;
};
static_assert(sizeof(TTSlot) == 16, "key and type share one word, the rest the other");

// The Windows builds lay the same fields out in a wider slot.
struct TTSlotWide : TTSlot {
    std::uint8_t padding[TTSlotBytes > sizeof(TTSlot) ? TTSlotBytes - sizeof(TTSlot) : 1];
};
struct TTEntry : std::conditional_t<TTSlotBytes == sizeof(TTSlot), TTSlot, TTSlotWide> {};
static_assert(sizeof(TTEntry) == TTSlotBytes, "slot size of this platform");

constexpr std::uint64_t TTKeyMask = (1ull << 62) - 1;

// What a probe found: a copy of the slot, which no other thread can change.
struct TTHit {
    std::uint64_t key_type;  // low 62 bits: key (as stored); top 2 bits: bound type
    std::int16_t eval;
    std::int16_t score;
    std::uint32_t move_bits;
    std::int8_t depth;
};

inline int tt_type(const TTHit* e) { return int(e->key_type >> 62); }
inline move tt_move(const TTHit* e) { return bits_to_move(e->move_bits); }

// Clearing the table only starts a new generation: slots are stored with the
// generation mixed into the key's lowest bits, where every slot of a table of
// at least GenerationSpan slots has the same index bits as the key itself, so
// that no slot of an older generation can match a key any more.
constexpr std::uint64_t GenerationSpan = 256;

struct alignas(CacheLineBytes) TranspositionTable {
    std::uint64_t count;
    TTEntry* table;
    std::uint64_t generation;  // below GenerationSpan, and 0 in tables smaller than that
};

extern TranspositionTable TT;

// Has the system map the pages of [p, p + bytes), a zero range of a fresh
// table (as platform_map_pages does); the search's threads may share it.
using MapPagesFn = void (*)(void* p, std::size_t bytes);

// Resizes for a budget of `bytes`; the new slots come zero from the system and
// are mapped by `map_pages` (by this thread alone when none is given), before
// any search's clock runs.  False (and the old table untouched) when the
// memory cannot be had.  Never called while a search runs.
bool tt_alloc(std::uint64_t bytes, MapPagesFn map_pages = nullptr);
// Forgets every entry: afterwards a slot matches only the key whose low 62
// bits are the generation, as a zeroed slot matches only the key 0.
void tt_clear();
void tt_free();
// True, with the slot's contents in `hit`, when the slot of `key` holds it.
bool tt_find(std::uint64_t key, TTHit* hit);

// Starts loading the slot of `key` from memory, so that the probe that follows
// does not wait for it.
inline void tt_prefetch(std::uint64_t key)
{
    if (TT.count)
        prefetch(&TT.table[key & (TT.count - 1)]);
}
void tt_write(std::uint64_t key, int depth, int type, move m, int score, int eval);

int score_to_tt(int s, int ply);
int score_from_tt(int s, int ply);
