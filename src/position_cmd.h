// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The command loop's board and the commands that set it up or count on it:
// "position" and "perft".
#pragma once

#include "board.h"
#include "input.h"

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The game may not grow past this many moves, so that a full-depth search and
// its principal-variation walk always fit on the state stack.
constexpr int MAX_GAME_MOVES = MAX_GAME_PLY - 1 - 128;
static_assert(MAX_GAME_MOVES >= 4000, "a GUI may send games of 4,000 plies");
// The "position fen <FEN> moves ..." line of the longest game, with up to 128
// characters of FEN (counters included) and five characters and a space a
// move, is one line.
static_assert(13 + 128 + 6 + 6 * MAX_GAME_MOVES <= LINE_SIZE - 1, "a whole game fits on one line");

// The one board of the command loop; not loaded until a command needs it.
extern Board B;

// Castling rules and text follow "UCI_Chess960" as it stands when a position
// is set up.
bool chess960();

// Loads the start position unless a position is loaded.
void ensure_loaded();

// "position [startpos | fen <FEN>] [moves ...]": a refused FEN or move is
// named, and the moves before it stay played.
void position(const char* line);

// "perft <depth>": the timed move-path count of the loop's board.
void perft(const char* line);
