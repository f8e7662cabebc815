// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
#include "quote.h"

namespace {

// Every byte of a whole line may take four characters, plus the NUL.
char QuoteBuffer[4 * QUOTE_INPUT_MAX + 1];

}  // namespace

std::size_t quote_text(char* out, std::size_t size, const char* text, std::size_t len)
{
    static constexpr char Hex[] = "0123456789abcdef";
    std::size_t n = 0;
    for (std::size_t i = 0; i < len && text[i]; ++i) {
        // Unsigned, so that a byte such as 0xe9 gives the Hex indices 14 and 9 where a signed char
        // could be negative.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char form[4];
        std::size_t width = 0;
        if (c == '\\')
            form[width++] = '\\', form[width++] = '\\';
        else if (c >= 0x20 && c < 0x7f)
            form[width++] = char(c);
        else {
            form[width++] = '\\';
            form[width++] = 'x';
            form[width++] = Hex[c >> 4];
            form[width++] = Hex[c & 15];
        }
        // A form goes in whole or not at all, and one byte stays free for the NUL: an escape of
        // four characters fits a size of 5 but not of 4. A size of 0 breaks here before anything
        // is written.
        if (n + width >= size)
            break;
        for (std::size_t k = 0; k < width; ++k)
            out[n++] = form[k];
    }
    if (size)
        out[n] = '\0';
    return n;
}

const char* quoted(const char* text, std::size_t len)
{
    quote_text(QuoteBuffer, sizeof QuoteBuffer, text, len < QUOTE_INPUT_MAX ? len : QUOTE_INPUT_MAX);
    return QuoteBuffer;
}
