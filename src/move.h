// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The packed move value, its text forms, reading a move sent by the interface,
// and the gives-check test.
#pragma once

#include <bit>
#include <cstdint>

#include "defs.h"

struct Board;

struct move {
    std::uint32_t fsq : 6;
    std::uint32_t tsq : 6;
    std::uint32_t piece : 3;
    std::uint32_t capture : 3;
    std::uint32_t promotion : 3;
    std::uint32_t ep : 1;
    std::uint32_t check : 2;
};
static_assert(sizeof(move) == 4, "a move is one 32-bit word");

constexpr std::uint32_t MoveIdentityMask = (1u << 22) - 1;  // everything below the check field
constexpr std::uint32_t MoveBits = 24;

inline std::uint32_t move_to_bits(move m) { return std::bit_cast<std::uint32_t>(m); }
inline move bits_to_move(std::uint32_t v) { return std::bit_cast<move>(v); }

constexpr move NoMove = {};

// Packs the fields in one go: cheaper than writing the bit-fields one by one.
inline move make_move(int fsq, int tsq, int piece, int capture, int promotion = NoPiece, int ep = 0)
{
    return bits_to_move(std::uint32_t(fsq) | std::uint32_t(tsq) << 6 | std::uint32_t(piece) << 12
                        | std::uint32_t(capture) << 15 | std::uint32_t(promotion) << 18 | std::uint32_t(ep) << 21);
}

// The en passant flag on a king move marks castling where the king's step
// alone does not tell (Chess960: the king moving one square or not at all).
inline bool is_en_passant(move m)
{
    return m.ep && m.piece == Pawn;
}

// Whether a move is a capture, an en passant capture or a promotion, for
// every value of the fields from the piece to the en passant flag: the flag
// counts only on a pawn's move (on a king's it marks castling).  One look-up
// answers for the packed word.
constexpr int CopShift = 12;
constexpr auto CopTable = [] {
    struct { bool cop[1 << 10]; } t{};
    for (int v = 0; v < 1 << 10; ++v) {
        const int piece = v & 7, capture = (v >> 3) & 7, promotion = (v >> 6) & 7, ep = v >> 9;
        t.cop[v] = capture != NoPiece || promotion != NoPiece || (ep && piece != King);
    }
    return t;
}();

inline bool is_cop(move m)
{
    return CopTable.cop[(move_to_bits(m) >> CopShift) & 0x3ff];
}

inline bool move_equal(move a, move b)
{
    return ((move_to_bits(a) ^ move_to_bits(b)) & MoveIdentityMask) == 0;
}

// A king never steps two files except by castling.
inline bool is_castling(move m)
{
    return m.piece == King && (m.ep || m.tsq == m.fsq + 2 || m.fsq == m.tsq + 2);
}

extern const char* const PieceLabel[2];

void move_to_string(const Board* B, move m, char* s, bool descriptive);
move string_to_move(const Board* B, const char* s);
// What a move's check field holds: the answer of is_check.
enum { NoCheck = 0, DirectCheck = 1, DiscoveredCheck = 2 };

