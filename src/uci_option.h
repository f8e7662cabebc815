// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's UCI options, kept as text the way the protocol carries them.
#pragma once

#include <cstddef>

struct Option {
    const char* name;
    const char* default_value;
    const char* type;
    bool has_range;  // a "spin": a whole number from min to max
    int min, max;
    char* value;
};

extern Option options[];

Option* option_find(const char* name);
bool option_set(const char* name, const char* value);
const char* option_get(const char* name);
bool option_get_bool(const char* name);
void option_set_defaults();
void option_print_all();
void option_free_all();

// Room for an option's name: a longer name is cut, and as no option has a name
// that long, a cut name matches none.
constexpr std::size_t OptionNameSize = 64;

// Splits a "setoption" line: copies the option's name into `name` (OptionNameSize
// bytes) and points `value` at the value, the rest of the line; false for a
// line without "name " before "value ".
bool option_split_line(const char* line, char* name, const char** value);

// True, with the number in `number`, when `value` is a whole decimal number
// within the option's range; any text suits an option without a range.
bool option_value_in_range(const Option* o, const char* value, int* number);
