// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The option table: defaults, setting and reading values, truth words, unknown
// names and the "uci" listing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "quote.h"
#include "uci_option.h"

namespace {

// Checks the option functions against expected values written out in each test, through the one
// global options table. The fixture tests start from option_set_defaults and end with
// option_free_all, so a value set by one test does not reach the next. Single values go in by
// option_set or by a whole setoption line and come back by option_get. The SetoptionLine tests at
// the end need no stored values: they check how a line is split and how a number is held to an
// option's range.
class UciOptions : public ::testing::Test {
protected:
    void SetUp() override { option_set_defaults(); }
    void TearDown() override { option_free_all(); }
};

TEST_F(UciOptions, TableAndDefaults)
{
    struct Case {
        const char *name, *type, *default_value;
        bool has_range;
        int min, max;
        bool waits_for_search;  // what it changes, the table or the threads, is the search's
    };
    const Case cases[] = {
        {"Hash", "spin", "32", true, 1, 8192, true},
        {"Verbose", "check", "true", false, 0, 0, false},
        {"Threads", "spin", "1", true, 1, 256, true},
        {"MultiPV", "spin", "1", true, 1, 256, false},
        {"Ponder", "check", "false", false, 0, 0, false},
        {"UCI_LimitStrength", "check", "false", false, 0, 0, false},
        {"UCI_Elo", "spin", "2100", true, 1350, 2100, false},
        {"UCI_Chess960", "check", "false", false, 0, 0, false},
    };
    // The loop below walks the rows, not the table, so without this an option added without a row
    // would go unchecked.
    static_assert(std::size(cases) == OptionCount, "one case for each option");
    int i = 0;
    for (const Case& c : cases) {
        const Option& o = options[i];
        // An option's id is its index in the table. The increment happens here, after o was bound,
        // so the rest of the body must use o and not options[i].
        EXPECT_EQ(int(o.id), i++);
        EXPECT_STREQ(o.name, c.name);
        EXPECT_STREQ(option_type(o), c.type);
        EXPECT_STREQ(o.default_value, c.default_value);
        EXPECT_EQ(has_range(o), c.has_range);
        EXPECT_EQ(o.waits_for_search, c.waits_for_search) << c.name;
        const std::string line = std::string("setoption name ") + c.name + " value 1";
        // The value is 1 for every name, so the answer depends on the name: Threads waits, while
        // MultiPV, with the same type and range, does not.
        EXPECT_EQ(setoption_waits_for_search(line.c_str()), c.waits_for_search) << line;
        // The zeros in the check rows are fillers and are not compared.
        if (c.has_range) {
            EXPECT_EQ(o.min, c.min);
            EXPECT_EQ(o.max, c.max);
        }
        EXPECT_STREQ(option_get(c.name), c.default_value);
        // Comparing addresses shows that the lookup returns the table's own entry, not a copy.
        EXPECT_EQ(option_find(c.name), &o);
    }
    EXPECT_TRUE(option_get_bool("Verbose"));
}

TEST_F(UciOptions, SetReplacesTheValueWithACopy)
{
    char text[] = "64";
    EXPECT_TRUE(option_set("Hash", text));
    // Changing the caller's buffer after the call shows who owns the text: an option that had kept
    // the pointer would now read "94".
    text[0] = '9';
    EXPECT_STREQ(option_get("Hash"), "64");

    // Empty text is a value like any other and does not bring back the default of 32.
    EXPECT_TRUE(option_set("Hash", ""));
    EXPECT_STREQ(option_get("Hash"), "");
    // Kept as text: no range or type check, spaces and carriage return included.
    EXPECT_TRUE(option_set("Hash", " 100000 junk\r"));
    EXPECT_STREQ(option_get("Hash"), " 100000 junk\r");
    EXPECT_TRUE(option_set("Verbose", "no"));
    EXPECT_STREQ(option_get("Verbose"), "no");
    EXPECT_STREQ(option_get("Hash"), " 100000 junk\r") << "setting one option left the other alone";

    // A second call, with no option_free_all in between, must replace values that are already set.
    option_set_defaults();
    EXPECT_STREQ(option_get("Hash"), "32");
    EXPECT_STREQ(option_get("Verbose"), "true");
}

// Names are matched exactly and case-sensitively; an unknown one changes nothing.
TEST_F(UciOptions, UnknownNames)
{
    // Near misses in case, in spaces on either side and in length: "Has" would pass a prefix
    // match, and "Hashx" a comparison that stops after four letters.
    const char* const names[] = {"hash", "HASH", "Hash ", " Hash", "Has", "Hashx", "verbose", "", "threads", "Thread"};
    for (const char* name : names) {
        EXPECT_FALSE(option_set(name, "7")) << '"' << name << '"';
        EXPECT_EQ(option_find(name), nullptr) << '"' << name << '"';
    }
    EXPECT_STREQ(option_get("Hash"), "32");
    EXPECT_STREQ(option_get("Verbose"), "true");
}

TEST_F(UciOptions, TruthWords)
{
    struct Case {
        const char* value;
        bool expected;
    };
    // Just the exact words true, yes and 1 read as true; other text reads as false without an
    // error. So "10" is false despite its first character, and so is "true" with a carriage return
    // left on it.
    const Case cases[] = {
        {"true", true},   {"yes", true},    {"1", true},      {"false", false}, {"no", false},
        {"0", false},     {"maybe", false}, {"", false},      {"TRUE", false},  {"True", false},
        {"true ", false}, {" true", false}, {"yess", false},  {"10", false},    {"true\r", false},
    };
    for (const Case& c : cases) {
        // If the set failed, the value of the row before would be read instead, so the test stops
        // here.
        ASSERT_TRUE(option_set("Verbose", c.value));
        EXPECT_EQ(option_get_bool("Verbose"), c.expected) << '"' << c.value << '"';
    }
}

// Ponder and UCI_LimitStrength take the two words in any case, kept in lower
// case; anything else is refused with a line and the value stays as it was.
TEST_F(UciOptions, TruthWordChecksRefuseOtherValues)
{
    struct Case {
        const char* value;
        const char* kept;  // null: refused
    };
    // "yes" and "1" are refused here, although option_get_bool would read them as true.
    const Case cases[] = {
        {"TRUE", "true"}, {"False", "false"}, {"tRuE", "true"}, {"false", "false"}, {"maybe", nullptr},
        {"", nullptr},    {"true x", nullptr}, {"yes", nullptr}, {"1", nullptr},     {"true\t", nullptr},
    };
    for (const char* name : {"Ponder", "UCI_LimitStrength"})
        for (const Case& c : cases) {
            // Puts back a known value, since a row such as "TRUE" leaves "true" behind and a
            // refused row must find "false" unchanged.
            ASSERT_TRUE(option_set(name, "false"));
            const std::string line = std::string("setoption name ") + name + " value " + c.value;
            ::testing::internal::CaptureStdout();
            setoption(line.c_str());
            // Text still in the stdio buffer would miss this capture and could turn up in the next
            // one.
            std::fflush(stdout);
            const std::string said = ::testing::internal::GetCapturedStdout();
            EXPECT_STREQ(option_get(name), c.kept ? c.kept : "false") << line;
            // An accepted value prints nothing. For Ponder, "maybe" gives: setoption(): invalid
            // value "maybe" for "Ponder".
            EXPECT_EQ(said, c.kept ? "" : "setoption(): invalid value \"" + std::string(quoted(c.value)) + "\" for \"" + name + "\"\n")
                << line;
        }
}

TEST_F(UciOptions, ListingForTheUciCommand)
{
    ::testing::internal::CaptureStdout();
    option_print_all();
    std::fflush(stdout);
    // One string for the whole output, so the order of the options, the spacing and the line ends
    // count too. Only spin options carry min and max.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "option name Hash type spin default 32 min 1 max 8192\n"
              "option name Verbose type check default true\n"
              "option name Threads type spin default 1 min 1 max 256\n"
              "option name MultiPV type spin default 1 min 1 max 256\n"
              "option name Ponder type check default false\n"
              "option name UCI_LimitStrength type check default false\n"
              "option name UCI_Elo type spin default 2100 min 1350 max 2100\n"
              "option name UCI_Chess960 type check default false\n");

    ASSERT_TRUE(option_set("Hash", "64"));
    ASSERT_TRUE(option_set("Verbose", "no"));
    ::testing::internal::CaptureStdout();
    // The default field shows the current value, not the built-in one: Hash now lists 64, and
    // Verbose lists "no" as it was typed.
    option_print_all();
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "option name Hash type spin default 64 min 1 max 8192\n"
              "option name Verbose type check default no\n"
              "option name Threads type spin default 1 min 1 max 256\n"
              "option name MultiPV type spin default 1 min 1 max 256\n"
              "option name Ponder type check default false\n"
              "option name UCI_LimitStrength type check default false\n"
              "option name UCI_Elo type spin default 2100 min 1350 max 2100\n"
              "option name UCI_Chess960 type check default false\n");
}

#if GTEST_HAS_DEATH_TEST
TEST_F(UciOptions, ReadingAnUnknownOptionIsFatal)
{
    // The call runs in a child process, so its exit does not end the test run. The message is a
    // regular expression matched against stderr, hence the escaped parentheses.
    EXPECT_EXIT(option_get("multipv"), ::testing::ExitedWithCode(1), "option_get\\(\\): unknown option \"multipv\"");
    // The message names option_get because the truth reading fetches its text through it.
    EXPECT_EXIT(option_get_bool("verbose"), ::testing::ExitedWithCode(1),
                "option_get\\(\\): unknown option \"verbose\"");
}
#endif

}  // namespace

namespace {

TEST(SetoptionLine, SplitsNameAndValue)
{
    struct Case {
        const char* line;
        bool ok;
        const char *name, *value;
    };
    // The name ends at the single space before "value", so a second space stays in it and "Hash "
    // then matches no option. The space after "value" is required, even when nothing follows it.
    const Case cases[] = {
        {"setoption name Hash value 64", true, "Hash", "64"},
        {"setoption name Hash  value 64", true, "Hash ", "64"},
        {"setoption name Verbose value  no \r", true, "Verbose", " no \r"},
        {"setoption name Hash value ", true, "Hash", ""},
        {"setoption name value 7", true, "", "7"},
        {"setoption name Hash value", false, "", ""},
        {"setoption value 7 name Hash", false, "", ""},
        {"setoption Hash 64", false, "", ""},
        {"setoption", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        char name[OptionNameSize] = "";
        const char* value = nullptr;
        EXPECT_EQ(option_split_line(c.line, name, &value), c.ok) << c.line;
        // After a failed split neither output is looked at; the empty strings in those rows are
        // fillers.
        if (c.ok) {
            EXPECT_STREQ(name, c.name) << c.line;
            EXPECT_STREQ(value, c.value) << c.line;
        }
    }
    // A name longer than the buffer is cut, never written past it, and then
    // names no option.
    const std::string long_name = "Hash" + std::string(100, 'x');
    // Eight spare bytes filled with '#' lie beyond the size the function may use, so a write past
    // OptionNameSize shows up as a changed mark.
    char name[OptionNameSize + 8];
    std::memset(name, '#', sizeof name);
    const char* value = nullptr;
    const std::string line = "setoption name " + long_name + " value 64";
    ASSERT_TRUE(option_split_line(line.c_str(), name, &value));
    EXPECT_EQ(std::string(name), long_name.substr(0, OptionNameSize - 1));
    EXPECT_EQ(name[OptionNameSize], '#');
    EXPECT_STREQ(value, "64");
}

TEST(SetoptionLine, HashRangeIsWholeNumbersFromMinToMax)
{
    const Option* hash = option_find("Hash");
    ASSERT_NE(hash, nullptr);
    struct Case {
        const char* value;
        bool ok;
        int number;
    };
    // Digits only, read as decimal: "064" is 64, not octal 52. 4294967360 is 2^32 + 64, which
    // would pass as 64 if it were cut to 32 bits before the range check.
    const Case cases[] = {
        {"1", true, 1},       {"8192", true, 8192}, {"064", true, 64}, {"0", false, 0},
        {"8193", false, 0},   {"", false, 0},       {"-5", false, 0},  {"+5", false, 0},
        {" 5", false, 0},     {"5 ", false, 0},     {"64MB", false, 0}, {"99999999999", false, 0},
        {"4294967360", false, 0},
    };
    for (const Case& c : cases) {
        // Starts outside the range, so a call that accepts the text without storing a number is
        // noticed.
        int n = -1;
        EXPECT_EQ(option_value_in_range(hash, c.value, &n), c.ok) << '"' << c.value << '"';
        if (c.ok) {
            EXPECT_EQ(n, c.number) << '"' << c.value << '"';
        }
    }
    int n = -1;
    EXPECT_TRUE(option_value_in_range(option_find("Verbose"), "anything at all", &n)) << "a check has no range";
}

}  // namespace
