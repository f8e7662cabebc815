// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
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

struct PawnEntry {
    std::uint64_t key;
    EvalTerms terms;
    Bitboard passed;
};
constexpr std::size_t PawnEntries = 65536;

// The two caches of one search thread.  Both are read at random, a few times
// in every evaluation: they share one large page.
struct EvalCaches {
    std::uint64_t values[std::size_t(1) << EvalCacheBits];
    PawnEntry pawns[PawnEntries];
    bool pawns_dirty;  // cleared at the first evaluation
};
static_assert(sizeof(EvalCaches) <= LargePageBytes, "the caches fit one large page");

// The main thread's caches, in static storage; the other threads' come from
// eval_caches_new (zeroed; nullptr when the memory cannot be had).
extern EvalCaches* const MainEvalCaches;
EvalCaches* eval_caches_new();
void eval_caches_delete(EvalCaches* caches);

// Starts loading the cached value of `key`, alongside its table slot.
inline void eval_prefetch(const EvalCaches* caches, std::uint64_t key)
{
    prefetch(&caches->values[key & EvalIndexMask]);
}

// With the main thread's caches.
int calc_eval(Board* B);
// The same with a thread's caches, for a caller that holds the position's key
// already.
int calc_eval(Board* B, std::uint64_t key, EvalCaches* caches);
// The same value from the baseline copy, whatever the processor, and without
// the cache of computed values: the tests compare the two ways.
int calc_eval_baseline(Board* B);
void print_eval(Board* B);
void add_eval(EvalTerms* e1, const EvalTerms* e2);
