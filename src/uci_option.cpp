// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
#include "uci_option.h"

#include <cassert>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform.h"
#include "quote.h"
#include "search.h"
#include "threads.h"
#include "tt.h"

namespace {

char* Values[OptionCount];

bool reads_true(const char* v) { return !std::strcmp(v, "true") || !std::strcmp(v, "yes") || !std::strcmp(v, "1"); }

bool resize_table(const char*, int mib)
{
    // The old table stays in use when the new one cannot be had.
    if (tt_alloc(std::uint64_t(mib) << 20, threads_map_pages))
        return true;
    std::printf("setoption(): cannot allocate %d MiB for \"%s\", keeping %s MiB\n", mib, option(OptionId::Hash).name,
                option_text(OptionId::Hash));
    return false;
}

bool start_threads(const char*, int count)
{
    if (threads_set(count))
        return true;
    std::printf("setoption(): cannot start %d threads, keeping %d\n", count, threads_count());
    return false;
}

bool set_verbose(const char* value, int)
{
    verbose = reads_true(value);
    return true;
}

// "true" or "false" for either word in any case; null for anything else.
const char* truth_word(const char* value)
{
    for (const char* word : {"true", "false"}) {
        std::size_t i = 0;
        while (word[i] && std::tolower(static_cast<unsigned char>(value[i])) == word[i])
            ++i;
        if (!word[i] && !value[i])
            return word;
    }
    return nullptr;
}

// Replaces the option's value with a copy of `value`; false, with the value
// as it was, when the memory for the copy cannot be had.
bool store(OptionId id, const char* value)
{
    assert(value);
    const std::size_t len = std::strlen(value) + 1;
    char* copy = static_cast<char*>(std::malloc(len));
    if (!copy)
        return false;
    std::memcpy(copy, value, len);
    std::free(Values[int(id)]);
    Values[int(id)] = copy;
    return true;
}

}  // namespace

constexpr Option options[OptionCount] = {
    // id                     name                 default  accepts             min   max                 waits  effect
    {OptionId::Hash,          "Hash",              "32",    Accepts::Number,    1,    PlatformMaxHashMiB, true,  resize_table},
    {OptionId::Verbose,       "Verbose",           "true",  Accepts::AnyText,   0,    0,                  false, set_verbose},
    {OptionId::Threads,       "Threads",           "1",     Accepts::Number,    1,    PlatformMaxThreads, true,  start_threads},
    {OptionId::MultiPV,       "MultiPV",           "1",     Accepts::Number,    1,    256,                false, nullptr},
    {OptionId::Ponder,        "Ponder",            "false", Accepts::TruthWord, 0,    0,                  false, nullptr},
    {OptionId::LimitStrength, "UCI_LimitStrength", "false", Accepts::TruthWord, 0,    0,                  false, nullptr},
    {OptionId::Elo,           "UCI_Elo",           "2100",  Accepts::Number,    1350, 2100,               false, nullptr},
    {OptionId::Chess960,      "UCI_Chess960",      "false", Accepts::TruthWord, 0,    0,                  false, nullptr},
};

constexpr bool indexed_by_id()
{
    for (int i = 0; i < OptionCount; ++i)
        if (int(options[i].id) != i)
            return false;
    return true;
}
static_assert(indexed_by_id(), "the table is in the order of the ids");

const char* option_text(OptionId id) { return Values[int(id)]; }

int option_int(OptionId id) { return std::atoi(Values[int(id)]); }

bool option_bool(OptionId id) { return reads_true(Values[int(id)]); }

const Option* option_find(const char* name)
{
    for (const Option& o : options)
        if (!std::strcmp(o.name, name))
            return &o;
    return nullptr;
}

bool option_set(const char* name, const char* value)
{
    assert(name && value);
    const Option* o = option_find(name);
    return o && store(o->id, value);
}

const char* option_get(const char* name)
{
    const Option* o = option_find(name);
    if (!o) {
        std::fprintf(stderr, "option_get(): unknown option \"%s\"\n", name);
        std::exit(1);
    }
    return option_text(o->id);
}

bool option_get_bool(const char* name) { return reads_true(option_get(name)); }

void option_set_defaults()
{
    for (const Option& o : options)
        store(o.id, o.default_value);
}

void option_print_all()
{
    for (const Option& o : options) {
        if (has_range(o))
            std::printf("option name %s type %s default %s min %d max %d\n", o.name, option_type(o),
                        option_text(o.id), o.min, o.max);
        else
            std::printf("option name %s type %s default %s\n", o.name, option_type(o), option_text(o.id));
    }
}

void option_free_all()
{
    for (char*& v : Values) {
        std::free(v);
        v = nullptr;
    }
}

bool option_split_line(const char* line, char* name, const char** value)
{
    // The fields start after "setoption " at a fixed offset; a shorter line has none.
    constexpr std::size_t FieldsOffset = 10;
    const std::size_t len = std::strlen(line);
    const char* rest = line + (len < FieldsOffset ? len : FieldsOffset);
    const char* n = std::strstr(rest, "name ");
    const char* v = std::strstr(rest, "value ");
    if (!n || !v || n >= v)
        return false;
    // The character just before "value " (normally the space) ends the name.
    const char* name_begin = n + 5;
    // For "setoption name Hash value 64" the name runs from offset 15 to 19, giving "Hash". In
    // "name value 3" the end falls before the beginning, and the name comes out empty.
    const char* name_end = v - 1;
    std::size_t name_len = name_end > name_begin ? std::size_t(name_end - name_begin) : 0;
    if (name_len >= OptionNameSize)
        name_len = OptionNameSize - 1;
    std::memcpy(name, name_begin, name_len);
    name[name_len] = '\0';
    *value = v + 6;
    return true;
}

bool option_value_in_range(const Option* o, const char* value, int* number)
{
    if (!has_range(*o))
        return true;
    // Digits only: no sign, no spaces, nothing after the number; nine digits
    // at most, so that the value fits an int before it is compared.
    const std::size_t len = std::strlen(value);
    if (!len || len > 9)
        return false;
    for (const char* c = value; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    *number = std::atoi(value);
    return *number >= o->min && *number <= o->max;
}

void setoption(const char* line)
{
    char name[OptionNameSize];
    const char* value;
    if (!option_split_line(line, name, &value))
        return;
    const Option* o = option_find(name);
    if (!o)
        return;
    int number = 0;
    // A GUI that sends "True" to a check must not lose the option without a word.
    const char* word = o->accepts == Accepts::TruthWord ? truth_word(value) : value;
    if (!word || !option_value_in_range(o, value, &number)) {
        std::printf("setoption(): invalid value \"%s\" for \"%s\"\n", quoted(value), o->name);
        return;
    }
    if (o->effect && !o->effect(word, number))
        return;
    store(o->id, word);
}

bool setoption_waits_for_search(const char* line)
{
    char name[OptionNameSize];
    const char* value;
    if (!option_split_line(line, name, &value))
        return false;
    const Option* o = option_find(name);
    return o && o->waits_for_search;
}

bool table_from_option() { return tt_alloc(std::uint64_t(option_int(OptionId::Hash)) << 20, threads_map_pages); }
