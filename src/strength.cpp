// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
#include "strength.h"

#include <algorithm>
#include <iterator>

#include "search.h"
#include "threads.h"

namespace {

// A weaker engine searches fewer nodes and does not always play its best
// move: it picks among its best few lines, within a margin that narrows as
// the level rises.  The levels below are calibrated on Stockfish's own
// UCI_Elo (tests/qualify/calibrate.sh, README "Strength levels"); between
// them the budget and the margin are interpolated.  Integer arithmetic only,
// so that every target makes the same choice.
constexpr int HandicapLines = 4;
struct Level {
    int elo;
    std::uint64_t nodes;  // the budget of a move
    int margin;
};
constexpr Level Levels[] = {
    {1350, 10000, 100},
    {1600, 20000, 60},
    {1900, 350000, 18},
    {2100, 1000000, 10},  // only approached: at the top nothing is held back
};

constexpr std::uint64_t Seed = 0x9e3779b97f4a7c15ull;
std::uint64_t Random = Seed;

std::uint64_t next_random()
{
    // xorshift64*
    Random ^= Random >> 12;
    Random ^= Random << 25;
    Random ^= Random >> 27;
    return Random * 0x2545f4914f6cdd1dull;
}

}  // namespace

Handicap handicap_for(int elo, int min, int max)
{
    if (elo >= max || max <= min)
        return Handicap{0, 0, 0};
    int i = 1;
    while (i + 1 < int(std::size(Levels)) && elo > Levels[i].elo)
        ++i;
    const Level& lo = Levels[i - 1];
    const Level& hi = Levels[i];
    // From 0 at `lo` to 1024 at `hi`, held within the two.
    const int t = std::clamp(int(std::int64_t(elo - lo.elo) * 1024 / (hi.elo - lo.elo)), 0, 1024);
    const std::uint64_t nodes = lo.nodes + (hi.nodes - lo.nodes) * std::uint64_t(t) / 1024;
    const int margin = lo.margin - (lo.margin - hi.margin) * t / 1024;
    return Handicap{HandicapLines, nodes, margin};
}

move weaker_choice(const SearchResult& found, const Handicap& h)
{
    const move best = found.best;
    const move* const moves = found.line_moves;
    const int* const scores = found.line_scores;
    const int n = found.line_count < HandicapLines ? found.line_count : HandicapLines;
    // A mate is never given away.
    if (n < 2 || !move_equal(moves[0], best) || is_mate_score(scores[0]))
        return best;
    std::uint64_t weights[HandicapLines], total = 0;
    for (int i = 0; i < n; ++i) {
        const int behind = scores[0] - scores[i];
        weights[i] = behind < h.margin && !is_mate_score(scores[i]) ? std::uint64_t(h.margin - behind) : 0;
        total += weights[i];
    }
    std::uint64_t r = next_random() % total;
    for (int i = 0; i < n; ++i) {
        if (r < weights[i])
            return moves[i];
        r -= weights[i];
    }
    return best;
}

void strength_reseed()
{
    Random = Seed;
}
