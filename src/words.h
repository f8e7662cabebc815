// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The words of a command line and the numbers they hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Only the space separates words, and a run of spaces counts as one. A word
// is shown where it stands in the line, not copied: a line can be long, and
// the commands read during a search nest on the stack.
struct Word {
    const char* text;
    std::size_t len;

    bool is(const char* s) const { return std::strlen(s) == len && !std::memcmp(text, s, len); }
};

struct Words {
    const char* p;

    explicit Words(const char* line) : p(line) {}

    // The next word; false when the line holds no more.
    bool next(Word* word)
    {
        while (*p == ' ')
            ++p;
        if (!*p)
            return false;
        word->text = p;
        while (*p && *p != ' ')
            ++p;
        word->len = std::size_t(p - word->text);
        return true;
    }
};

// The text after a command word at a fixed offset; empty for a shorter line.
const char* rest_at(const char* line, std::size_t offset);

// A word read as a decimal number the way strtoll reads one: white space,
// a sign, the digits up to the first other character; saturated.
std::int64_t parse_int64(Word w);
// The same, saturated to an int.
int parse_int(Word w);
