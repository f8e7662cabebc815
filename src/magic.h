// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Rook and bishop attacks for any occupancy by magic multiplication: the masked
// occupancy times a per-square constant indexes a precomputed block of attacks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "defs.h"
#include "platform.h"

extern bool MagicInitialized;

extern std::uint64_t RookMask[64];
extern std::uint64_t BishopMask[64];
extern const std::uint64_t RookMagic[64];
extern const std::uint64_t BishopMagic[64];
extern const int RookShift[64];
extern int BishopShift[64];
extern std::uint64_t* RookBlock[64];
extern std::uint64_t* BishopBlock[64];

void magic_init();

// The index is the top bits of the 64-bit product, and no block has more than
// 2^32 entries, so a 32-bit processor needs only the product's high half: its
// low half's carry and the two cross products, without the 64-bit shift.
inline std::size_t magic_index(std::uint64_t masked, std::uint64_t magic, int shift)
{
    if constexpr (Native64BitWords)
        return std::size_t((masked * magic) >> shift);
    const std::uint32_t occ_lo = std::uint32_t(masked), occ_hi = std::uint32_t(masked >> 32);
    const std::uint32_t magic_lo = std::uint32_t(magic), magic_hi = std::uint32_t(magic >> 32);
    const std::uint32_t high = std::uint32_t((std::uint64_t(occ_lo) * magic_lo) >> 32) + occ_lo * magic_hi
        + occ_hi * magic_lo;
    return high >> (shift - 32);
}

inline std::uint64_t rook_attack(int sq, std::uint64_t occ)
{
    assert(MagicInitialized);
    return RookBlock[sq][magic_index(occ & RookMask[sq], RookMagic[sq], RookShift[sq])];
}

inline std::uint64_t bishop_attack(int sq, std::uint64_t occ)
{
    assert(MagicInitialized);
    return BishopBlock[sq][magic_index(occ & BishopMask[sq], BishopMagic[sq], BishopShift[sq])];
}
