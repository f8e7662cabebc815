// SPDX-License-Identifier: GPL-3.0-or-later
#include "strength.h"

#include "search.h"
#include "threads.h"

namespace {

// A weaker engine searches fewer nodes and does not always play its best
// move: it picks among its best few lines, within a margin that narrows as
// the level rises.  Integer arithmetic only, so that every target makes the
// same choice.
constexpr int HandicapLines = 4;
constexpr std::uint64_t BottomNodes = 1000;  // the budget at the bottom of the scale
constexpr int Doublings = 8;                  // of the budget, from the bottom to the top
constexpr int BottomMargin = 200, TopMargin = 20;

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
    // The level from 0 at the bottom towards 1024 at full strength.
    const int level = int(std::int64_t(elo - min) * 1024 / (max - min));
    const int doublings = level * Doublings;
    std::uint64_t nodes = BottomNodes << (doublings / 1024);
    nodes += nodes * std::uint64_t(doublings % 1024) / 1024;
    const int margin = TopMargin + (BottomMargin - TopMargin) * (1024 - level) / 1024;
    return Handicap{HandicapLines, nodes, margin};
}

move weaker_choice(move best, const Handicap& h)
{
    move moves[HandicapLines];
    int scores[HandicapLines];
    const int n = threads_root_lines(moves, scores, HandicapLines);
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
