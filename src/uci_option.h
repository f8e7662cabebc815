// The engine's UCI options, kept as text the way the protocol carries them.
#pragma once

struct Option {
    const char* name;
    const char* default_value;
    const char* type;
    const char* range;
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
