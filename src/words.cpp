// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
#include "words.h"

#include <cctype>
#include <climits>

const char* rest_at(const char* line, std::size_t offset)
{
    // The offset is clamped to the length, so a short line gives a pointer to its terminating NUL
    // and never one beyond it.
    const std::size_t len = std::strlen(line);
    return line + (len < offset ? len : offset);
}

std::int64_t parse_int64(Word w)
{
    std::size_t i = 0;
    while (i < w.len && std::isspace(static_cast<unsigned char>(w.text[i])))
        ++i;
    bool negative = false;
    if (i < w.len && (w.text[i] == '+' || w.text[i] == '-'))
        negative = w.text[i++] == '-';
    // The negative limit is one larger, since INT64_MIN has no positive counterpart.
    const std::uint64_t cap = negative ? std::uint64_t(INT64_MAX) + 1 : std::uint64_t(INT64_MAX);
    std::uint64_t v = 0;
    for (; i < w.len && w.text[i] >= '0' && w.text[i] <= '9'; ++i) {
        const unsigned digit = unsigned(w.text[i] - '0');
        // Testing before multiplying keeps v from wrapping; once at cap it stays there through
        // further digits.
        v = v > (cap - digit) / 10 ? cap : v * 10 + digit;
    }
    // A magnitude of 2^63 does not fit the signed type, so it is returned directly instead of
    // negated.
    return negative ? (v == cap ? INT64_MIN : -std::int64_t(v)) : std::int64_t(v);
}

int parse_int(Word w)
{
    const std::int64_t v = parse_int64(w);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}
