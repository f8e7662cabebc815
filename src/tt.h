// SPDX-License-Identifier: GPL-3.0-or-later
// The transposition table: one power-of-two array of slots, one slot per key,
// remembering the last search result stored for a position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "move.h"
#include "platform.h"

enum { Exact = 0, Upper = 1, Lower = 2 };

struct TTSlot {
    std::uint64_t key_type;  // low 62 bits: key; top 2 bits: bound type
    std::int16_t eval;
    std::int16_t score;
    std::uint8_t move_bytes[3];
    std::int8_t depth;
};
static_assert(sizeof(TTSlot) == 16, "key and type share one word, the move takes three bytes");

// The Windows builds lay the same fields out in a wider slot.
struct TTSlotWide : TTSlot {
    std::uint8_t padding[TTSlotBytes > sizeof(TTSlot) ? TTSlotBytes - sizeof(TTSlot) : 1];
};
struct TTEntry : std::conditional_t<TTSlotBytes == sizeof(TTSlot), TTSlot, TTSlotWide> {};
static_assert(sizeof(TTEntry) == TTSlotBytes, "slot size of this platform");

constexpr std::uint64_t TTKeyMask = (1ull << 62) - 1;

inline int tt_type(const TTEntry* e) { return int(e->key_type >> 62); }

inline move tt_move(const TTEntry* e)
{
    return bits_to_move(std::uint32_t(e->move_bytes[0]) | std::uint32_t(e->move_bytes[1]) << 8
                        | std::uint32_t(e->move_bytes[2]) << 16);
}

// Clearing the table only starts a new generation: slots are stored with the
// generation mixed into the key's lowest bits, where every slot of a table of
// at least GenerationSpan slots has the same index bits as the key itself, so
// that no slot of an older generation can match a key any more.
constexpr std::uint64_t GenerationSpan = 256;

struct TranspositionTable {
    std::uint64_t count;
    TTEntry* table;
    std::uint64_t generation;  // below GenerationSpan, and 0 in tables smaller than that
};

extern TranspositionTable TT;

// Resizes for a budget of `bytes`; false (and the old table untouched) when the
// memory cannot be had.
bool tt_alloc(std::uint64_t bytes);
// Forgets every entry: afterwards a slot matches only the key whose low 62
// bits are the generation, as a zeroed slot matches only the key 0.
void tt_clear();
void tt_free();
TTEntry* tt_find(std::uint64_t key);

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
