// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// How diagnostics quote the input they copy.

#include <gtest/gtest.h>

#include <string>

#include "quote.h"

namespace {

struct QuoteCase {
    std::string input;
    std::string shown;
};

TEST(Quote, BytesOutsidePrintableAsciiAreEscaped)
{
    const QuoteCase cases[] = {
        {"e2e4 g1f3 ~!", "e2e4 g1f3 ~!"},         // printable ASCII as it is, space included
        {"a\\b", "a\\\\b"},                        // a backslash is doubled
        {"\\x1b", "\\\\x1b"},                      // so typed text cannot pass for an escape
        {"\x1b[2J", "\\x1b[2J"},                  // an escape sequence
        {"\t\r\x01\x1f\x7f", "\\x09\\x0d\\x01\\x1f\\x7f"},
        {"caf\xc3\xa9 \xff", "caf\\xc3\\xa9 \\xff"},  // bytes above 0x7f, one by one
        {"", ""},
    };
    for (const QuoteCase& c : cases)
        EXPECT_EQ(quoted(c.input.c_str()), c.shown) << c.input;
}

TEST(Quote, TakesLengthAndNulLikePrecision)
{
    EXPECT_STREQ(quoted("illegal\x1b tail", 8), "illegal\\x1b");
    EXPECT_STREQ(quoted("ab\0cd", 5), "ab");
    EXPECT_STREQ(quoted("abc", 0), "");
}

TEST(Quote, NeverSplitsAnEscapeAtTheEndOfTheBuffer)
{
    char out[8];
    EXPECT_EQ(quote_text(out, sizeof out, "ab\x1b\x1b", 4), 6u);
    EXPECT_STREQ(out, "ab\\x1b");
    EXPECT_EQ(quote_text(out, sizeof out, "abcd\\\\", 6), 6u);
    EXPECT_STREQ(out, "abcd\\\\");
    EXPECT_EQ(quote_text(out, 1, "a", 1), 0u);
    EXPECT_STREQ(out, "");
}

TEST(Quote, WholeLineOfControlBytes)
{
    const std::string line(QUOTE_INPUT_MAX, '\x01');
    std::string expected;
    for (std::size_t i = 0; i < QUOTE_INPUT_MAX; ++i)
        expected += "\\x01";
    EXPECT_EQ(quoted(line.c_str(), line.size()), expected);
}

}  // namespace
