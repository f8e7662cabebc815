#include "tt.h"

#include <cstring>
#include <type_traits>

#include "platform.h"

TranspositionTable TT = {0, nullptr};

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
        // What the old table held in the slots both have stays.
        const std::uint64_t kept = count < old ? count : old;
        if (kept)
            std::memcpy(static_cast<void*>(table), TT.table, std::size_t(kept * sizeof(TTEntry)));
    }
    platform_free_table(TT.table, std::size_t(old * sizeof(TTEntry)));
    TT.table = table;
    TT.count = count;
    return true;
}

void tt_clear()
{
    if (TT.count)
        std::memset(static_cast<void*>(TT.table), 0, std::size_t(TT.count * sizeof(TTEntry)));
}

void tt_free()
{
    platform_free_table(TT.table, std::size_t(TT.count * sizeof(TTEntry)));
    TT.table = nullptr;
    TT.count = 0;
}

TTEntry* tt_find(std::uint64_t key)
{
    assert(TT.count);
    TTEntry* e = &TT.table[key & (TT.count - 1)];
    return (e->key_type & TTKeyMask) == (key & TTKeyMask) ? e : nullptr;
}

void tt_write(std::uint64_t key, int depth, int type, move m, int score, int eval)
{
    assert(TT.count);
    TTEntry* e = &TT.table[key & (TT.count - 1)];
    // A deeper result for the same position wins.
    if ((e->key_type & TTKeyMask) == (key & TTKeyMask) && e->depth > depth)
        return;
    e->key_type = (key & TTKeyMask) | std::uint64_t(type) << 62;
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
