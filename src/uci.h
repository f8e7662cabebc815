// SPDX-License-Identifier: GPL-3.0-or-later
// The program's front end: start-up, the command loop, input read during a
// search, the position commands and the benchmark.
#pragma once

#include <cstdint>

#include "board.h"
#include "quote.h"

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The game may not grow past this many moves, so that a full-depth search and
// its principal-variation walk always fit on the state stack.
constexpr int MAX_GAME_MOVES = MAX_GAME_PLY - 1 - 128;
static_assert(MAX_GAME_MOVES >= 4000, "a GUI may send games of 4,000 plies");

// An input line holds at most LINE_SIZE - 1 characters: enough for the
// "position fen <FEN> moves ..." line of the longest game, with up to 128
// characters of FEN (counters included) and five characters and a space a move.
constexpr int LINE_SIZE = 32768;
static_assert(13 + 128 + 6 + 6 * MAX_GAME_MOVES <= LINE_SIZE - 1, "a whole game fits on one line");
static_assert(LINE_SIZE - 1 <= int(QUOTE_INPUT_MAX), "a diagnostic can quote a whole line");

extern Board B;

// Builds the constant tables, each once behind its flag, in the order they
// depend on each other.
void tables_init();

int uci_main(int argc, char** argv);

// One step of the command loop: reads a line and runs it; false when the loop
// is to end.
bool loop_step();
// The same step on a line already read.
bool loop_step(const char* line);

// The time budget of a "go" for the side to move, in milliseconds (0: none);
// `clock_given` says whether the side's clock time was sent at all.
std::int64_t go_budget(std::int64_t time, std::int64_t inc, std::int64_t movetime, bool clock_given);

std::uint64_t bench();

// Forgets all input read so far, queued commands, a quit request and the
// position, so that a test harness can run one session after another in one
// process.
void frontend_reset();

// Serves the command loop until it ends.
void command_loop();
