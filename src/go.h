// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The "go" command: its parameters, the search they ask for (on the clock, to
// a depth or a node count, pondering, at a limited strength) and its answer;
// and "ponderhit".
#pragma once

#include <cstdint>

#include "move.h"
#include "words.h"

// What a "go" line asks for.
struct GoRequest {
    std::int64_t wtime = 0, btime = 0, winc = 0, binc = 0, movetime = 0, nodes = 0, depth = 0;
    bool clock_given[2] = {};  // "wtime" (White) and "btime" (Black) were sent
    bool infinite = false, ponder = false;
};

// Takes in the words of a "go" line after the command: makes ready the table
// it will search with, then reads its parameters.  False, after a diagnostic,
// when there is nothing to search.
bool parse_go(Words& words, GoRequest* go);

// Reads a "go" line and searches the command loop's board as it asks, serving
// input through `poll_input`; false, having searched nothing, when the line
// asks for nothing to search.  The session is then Searching (or still
// Pondering) until the caller has waited for what the answer must wait for.
bool go_search(Words& words, void (*poll_input)(), move* best, bool* infinite);

// The "bestmove" line of `best`, with the reply to ponder on when pondering
// is on.
void go_answer(move best);

// "ponderhit": the opponent played the expected move, so the search goes on
// as a search of its own, with the clock of its "go" from now on.
void ponderhit();
