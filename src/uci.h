// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's front end: start-up, the command dispatch and the input read
// during a search.  The commands' own work is done by the modules named after
// them (position_cmd, go, bench, uci_option), the reading of input by `input`
// and the clock by `clock`.
#pragma once

#include "input.h"
#include "position_cmd.h"

// Builds the constant tables, each once behind its flag, in the order they
// depend on each other.
void tables_init();

int uci_main(int argc, char** argv);

// One step of the command loop: reads a line and runs it; false when the loop
// is to end.
bool loop_step();
// The same step on a line already read.
bool loop_step(const char* line);

// Serves the lines waiting on standard input while the main thread searches:
// the search's one call back into the front end, given to it as a callback.
void poll_input();

// Forgets all input read so far, queued commands, a quit request and the
// position, so that a test harness can run one session after another in one
// process.
void frontend_reset();

// Serves the command loop until it ends.
void command_loop();
