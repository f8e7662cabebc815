// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Strength levels: what a weaker engine holds back (its node budget and the
// lines it may choose from) for a rating on the scale of "UCI_Elo", and its
// choice among its best lines, by dice of its own.
#pragma once

#include <cstdint>

#include "move.h"
#include "threads.h"

struct Handicap {
    int lines;            // lines searched to choose from; 0 for full strength
    std::uint64_t nodes;  // the budget of a move
    int margin;           // centipawns below the best a line may be and still be chosen
};

// The handicap of `elo` on the scale [min, max]; none at the top.
Handicap handicap_for(int elo, int min, int max);

// A move among the main thread's last lines, each as likely as it is close to
// the best within the margin; `best` itself when there is nothing to choose.
move weaker_choice(const SearchResult& found, const Handicap& h);

// Restarts the dice, so that a game replays the same from its start.
void strength_reseed();
