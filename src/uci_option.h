// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's UCI options, kept as text the way the protocol carries them: one
// table, indexed by the option's id, holds each option's name (the only place
// it is written), its values, what it does when set and whether it must wait
// for the end of a search; the "setoption" command.
#pragma once

#include <cstddef>
#include <cstdint>

enum class OptionId : std::uint8_t { Hash, Verbose, Threads, MultiPV, Ponder, LimitStrength, Elo, Chess960, Count };
constexpr int OptionCount = int(OptionId::Count);

// The values an option takes.
enum class Accepts : std::uint8_t {
    Number,     // a whole decimal number from min to max: a "spin"
    TruthWord,  // "true" or "false" in any case, kept in lower case: a "check"
    AnyText,    // any text, read as true for "true", "yes" and "1": a "check"
};

// What setting an option does beyond keeping its text, given the value and
// (for a spin) its number; false, after a diagnostic, when that cannot be
// done, and then the option keeps its value.
using OptionEffect = bool (*)(const char* value, int number);

struct Option {
    OptionId id;
    const char* name;
    const char* default_value;
    Accepts accepts;
    int min, max;  // of a spin
    // Set only once a search has ended: its effect changes the table or the
    // threads that a search uses.
    bool waits_for_search;
    OptionEffect effect;  // none for an option that is only read
};

// In the order of the ids, which is the order of the "uci" listing.
extern const Option options[OptionCount];

inline const Option& option(OptionId id) { return options[int(id)]; }
inline bool has_range(const Option& o) { return o.accepts == Accepts::Number; }
inline const char* option_type(const Option& o) { return has_range(o) ? "spin" : "check"; }

// The typed readers of a value: its text, its number (the C `atoi` reading),
// its truth ("true", "yes" and "1").
const char* option_text(OptionId id);
int option_int(OptionId id);
bool option_bool(OptionId id);

// The same by the name a GUI sends; an unknown name is fatal.
const Option* option_find(const char* name);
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

// Runs a "setoption" line: an unknown option or a malformed line changes
// nothing and is not answered; a value the option does not take is refused
// with a diagnostic.
void setoption(const char* line);
// True for a "setoption" line that must wait until no search runs.
bool setoption_waits_for_search(const char* line);

// Sizes the transposition table as "Hash" says (nothing when it already is);
// false when the memory cannot be had.
bool table_from_option();
