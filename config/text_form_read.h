// Reading the text form back into the configuration in memory.
#pragma once
#include <cstddef>

struct TextFormError {
    long line;      // 1-based line of the text where reading stopped
    char text[160]; // what is wrong there
};

// Replaces the whole configuration (lists, settings, quick lines) by the one
// the text describes. Every setting must be given once; overrides, quick
// lines and bindings are lists in text order. 1, or 0 with *error filled:
// the configuration then holds whatever was read up to the error and is
// only fit to be freed.
int read_text_form(const char *text, size_t size, TextFormError *error);
