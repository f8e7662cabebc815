// SPDX-License-Identifier: GPL-3.0-or-later
#include "uci_option.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform.h"

Option options[] = {
    {"Hash", "32", "spin", true, 1, PlatformMaxHashMiB, nullptr},
    {"Verbose", "true", "check", false, 0, 0, nullptr},
    {"Threads", "1", "spin", true, 1, PlatformMaxThreads, nullptr},
    {"MultiPV", "1", "spin", true, 1, 256, nullptr},
    {"Ponder", "false", "check", false, 0, 0, nullptr},
    {"UCI_LimitStrength", "false", "check", false, 0, 0, nullptr},
    {"UCI_Elo", "2100", "spin", true, 1350, 2100, nullptr},
    {"UCI_Chess960", "false", "check", false, 0, 0, nullptr},
    {nullptr, nullptr, nullptr, false, 0, 0, nullptr},
};

Option* option_find(const char* name)
{
    for (Option* o = options; o->name; ++o)
        if (!std::strcmp(o->name, name))
            return o;
    return nullptr;
}

bool option_set(const char* name, const char* value)
{
    assert(name && value);
    Option* o = option_find(name);
    if (!o)
        return false;
    const std::size_t len = std::strlen(value) + 1;
    char* copy = static_cast<char*>(std::malloc(len));
    if (!copy)
        return false;
    std::memcpy(copy, value, len);
    std::free(o->value);
    o->value = copy;
    return true;
}

const char* option_get(const char* name)
{
    const Option* o = option_find(name);
    if (!o) {
        std::fprintf(stderr, "option_get(): unknown option \"%s\"\n", name);
        std::exit(1);
    }
    return o->value;
}

bool option_get_bool(const char* name)
{
    const char* v = option_get(name);
    return !std::strcmp(v, "true") || !std::strcmp(v, "yes") || !std::strcmp(v, "1");
}

void option_set_defaults()
{
    for (const Option* o = options; o->name; ++o)
        option_set(o->name, o->default_value);
}

void option_print_all()
{
    for (const Option* o = options; o->name; ++o) {
        if (o->has_range)
            std::printf("option name %s type %s default %s min %d max %d\n", o->name, o->type, o->value, o->min, o->max);
        else
            std::printf("option name %s type %s default %s\n", o->name, o->type, o->value);
    }
}

void option_free_all()
{
    for (Option* o = options; o->name; ++o) {
        std::free(o->value);
        o->value = nullptr;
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
    if (!o->has_range)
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
