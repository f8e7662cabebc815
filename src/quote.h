// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Input text as a diagnostic quotes it: printable ASCII as it is, a backslash
// doubled, every other byte as \xNN, so that control bytes and escape
// sequences sent to the engine never reach a terminal or a GUI's log raw.
#pragma once

#include <cstddef>

// The longest input quoted whole by `quoted`: a whole input line.
constexpr std::size_t QUOTE_INPUT_MAX = 32767;

// Writes the quoted form of the first `len` bytes of `text` (fewer when a NUL
// byte comes first) into `out`, NUL-terminated, and returns its length. Stops
// before a byte whose form would not fit in `size` bytes.
std::size_t quote_text(char* out, std::size_t size, const char* text, std::size_t len);

// The quoted form of `text` (at most `len` bytes of it, as "%.*s" would take),
// in a static buffer that the next call overwrites.
const char* quoted(const char* text, std::size_t len = QUOTE_INPUT_MAX);
