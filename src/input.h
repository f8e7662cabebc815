// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input, read line by line into a buffer of the engine's own, and the
// commands kept back while a search runs, to be run after it.
#pragma once

#include <cstdint>

#include "quote.h"

// An input line holds at most LINE_SIZE - 1 characters (the "position" line of
// the longest game fits, see position_cmd.h).
constexpr int LINE_SIZE = 32768;
static_assert(LINE_SIZE - 1 <= int(QUOTE_INPUT_MAX), "a diagnostic can quote a whole line");

// Characters are waiting: in the buffer (taken from the operating system but
// not yet used), on standard input, or the end of input.
bool input_pending();
// Every character read has been used and no more will come.
bool input_exhausted();

enum class LineRead { Line, TooLong, End };

// Reads one line into `line` (LINE_SIZE bytes): the characters up to the
// newline, without it and without a CR just before it. A longer line is read
// to its end all the same and refused whole, never taken for several lines:
// the rest of a cut "position" line would be read as moves of its own.
// `length` is the line's length either way.
LineRead read_line(char* line, std::uint64_t* length);

// Keeps a line to run once the search has ended; false when the pool is full.
bool defer(const char* line);
// Moves the oldest waiting line into `line` (LINE_SIZE bytes).
bool take_deferred(char* line);

// Forgets every character read and every line kept.
void input_reset();
