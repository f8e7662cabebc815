#include "uci_option.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

Option options[] = {
    {"Hash", "32", "spin", "min 1 max 8192", nullptr},
    {"Verbose", "true", "check", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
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
        if (o->range)
            std::printf("option name %s type %s default %s %s\n", o->name, o->type, o->value, o->range);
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
