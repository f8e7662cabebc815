// Rook and bishop attacks for any occupancy by magic multiplication: the masked
// occupancy times a per-square constant indexes a precomputed block of attacks.
#pragma once

#include <cstdint>

#include "defs.h"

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

inline std::uint64_t rook_attack(int sq, std::uint64_t occ)
{
    assert(MagicInitialized);
    return RookBlock[sq][((occ & RookMask[sq]) * RookMagic[sq]) >> RookShift[sq]];
}

inline std::uint64_t bishop_attack(int sq, std::uint64_t occ)
{
    assert(MagicInitialized);
    return BishopBlock[sq][((occ & BishopMask[sq]) * BishopMagic[sq]) >> BishopShift[sq]];
}
