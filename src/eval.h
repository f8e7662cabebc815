// SPDX-License-Identifier: GPL-3.0-or-later
// Static evaluation: six tapered terms blended by the non-pawn material, with a
// pawn-structure cache and a cache of computed values; its printed breakdown.
#pragma once

#include <cstdint>

#include "board.h"
#include "platform.h"

struct EvalTerms {
    std::int16_t op[2];
    std::int16_t eg[2];
};

// Many positions come back to the evaluation after the table has lost them.
// The value depends on the position alone, so a key's value is kept: an entry
// holds the key's upper 48 bits and the value's 16, at the index of its lower
// 15 bits (63 of the 64 bits checked).  A 256 KB cache leaves room in a 512 KB
// second-level cache for the rest; a larger one hits a little more often but
// waits longer for memory.
constexpr int EvalCacheBits = 15;
constexpr std::uint64_t EvalIndexMask = (std::uint64_t(1) << EvalCacheBits) - 1;
constexpr std::uint64_t EvalValueMask = 0xffff;
static_assert(EvalCacheBits <= 16, "the value takes the bits the index leaves");
extern std::uint64_t* const EvalCache;  // 2^EvalCacheBits entries

// Starts loading the cached value of `key`, alongside its table slot.
inline void eval_prefetch(std::uint64_t key)
{
    prefetch(&EvalCache[key & EvalIndexMask]);
}

int calc_eval(const Board* B);
// The same, for a caller that holds the position's key already.
int calc_eval(const Board* B, std::uint64_t key);
// The same value from the baseline copy, whatever the processor, and without
// the cache of computed values: the tests compare the two ways.
int calc_eval_baseline(const Board* B);
void print_eval(const Board* B);
void add_eval(EvalTerms* e1, const EvalTerms* e2);
