// Reading the text form back into the configuration in memory.
#pragma once
#include <cstddef>
#include <cstdio>

#include "config/config.h"
#include "config/config_file.h"
#include "config/text_form_names.h"

struct TextFormError {
    long line;      // 1-based line of the text where reading stopped
    char text[160]; // what is wrong there
};

// The longest text that describes a file the editor can write: what --dump
// writes for the largest one. The bindings make nearly all of it: 32,767 of
// them, each a full record whose texts are one-byte command lines of a byte
// written as \xNN, 19 bytes of text ("    command \"\xNN\"" and its newline)
// for 2 bytes of the record (the byte and its NUL), besides 48 bytes of
// keywords and the key and flags lines. The override record (an entry of 5
// bytes may take a line of flag words), the quick-line block and the
// settings add a few megabytes. About 3.5 GB in all.
constexpr unsigned long long BINDING_TEXT_MAX =
    48 + KEYSTROKE_TEXT_MAX + FLAG_WORDS_TEXT_MAX + (19ull * (RECORD_PAYLOAD_MAX - 14) + 1) / 2;
constexpr unsigned long long OVERRIDES_TEXT_MAX =
    (RECORD_PAYLOAD_MAX - OVERRIDE_COUNT_SIZE) / 5 * (13 + FLAG_WORDS_TEXT_MAX) + // 5: flags, NUL
    4ull * RECORD_PAYLOAD_MAX;
constexpr unsigned long long TEXT_FORM_MAX =
    BINDING_COUNT_MAX * BINDING_TEXT_MAX + OVERRIDES_TEXT_MAX + 16 * QUICK_LINES_SIZE + 65536;
// The longest line: --dump writes none longer than a record's worth of
// bytes as \xNN (4 * RECORD_PAYLOAD_MAX) and a keyword.
constexpr size_t TEXT_LINE_MAX = 65536;
static_assert(TEXT_LINE_MAX > 4 * RECORD_PAYLOAD_MAX + 64);

// Replaces the whole configuration (lists, settings, quick lines) by the one
// the text describes. Every setting must be given once; overrides, quick
// lines and bindings are lists in text order. 1, or 0 with *error filled:
// the configuration then holds whatever was read up to the error and is
// only fit to be freed.
int read_text_form(const char *text, size_t size, TextFormError *error);

// The same from a stream (a file, a pipe), read line by line: the first
// fault ends the reading where it stands, so that a mistake already certain
// (a setting given twice) is told without reading the rest. A text longer
// than `limit` bytes (TEXT_FORM_MAX for --build) ends with "text too long"
// at the line that passes it, read no further. 1 or 0 as above; -1 when the
// stream could not be read (errno says why).
int read_text_form_stream(FILE *in, unsigned long long limit, TextFormError *error);
