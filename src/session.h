// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The front end's state between commands: what it is doing and what arrived
// while it did.  One record, so that starting afresh is one assignment.
#pragma once

#include <cstdint>

enum class Mode : std::uint8_t {
    Idle,          // reading commands
    Searching,     // a "go" runs (or its answer waits for "stop")
    Pondering,     // a "go ponder" runs, without its clock until "ponderhit"
    Benchmarking,  // the benchmark of the command line runs
};

struct Session {
    Mode mode = Mode::Idle;
    bool quit_requested = false;         // "quit" or end of input arrived during a search
    bool stop_received = false;          // "stop" arrived since the running "go" began
    bool last_line_ended_loop = false;   // the last line read was "quit" or held no word
    std::int64_t ponder_budget = 0;      // the clock of a "go ponder", counted from "ponderhit"

    bool searching() const { return mode != Mode::Idle; }
};

// Owned by the command loop; "go" and the benchmark set the mode.
extern Session Front;
