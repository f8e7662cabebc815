// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark: sixteen fixed positions, each searched to a fixed depth by
// one thread from an empty table; its node total is the engine's fingerprint.
#pragma once

#include <cstdint>

// Runs the benchmark on a board of its own, serving input through
// `poll_input` as any search does; the node total.
std::uint64_t bench(void (*poll_input)());
