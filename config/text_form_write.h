// The text form of a configuration: one setting a line, in the order of the
// file's records, plain ASCII, so that two configurations can be compared
// with diff and kept in version control. text_form_read reads it back.
#pragma once
#include <cstddef>
#include <cstdio>

// Writes the configuration in memory as text. 1, or 0 when `out` reported a
// write error.
int write_text_form(FILE *out);

// A quoted string of `size` bytes: printable ASCII as it is, `"` and `\`
// escaped, the embedded-variable byte as \4, TAB as \t, NUL as \0 and every
// other byte as \xNN.
void write_quoted(FILE *out, const char *bytes, size_t size);

// Room for a file name or a report escaped for a message: a path of the
// longest Linux length with every byte written as \xNN.
constexpr size_t MESSAGE_SHOWN_SIZE = 4 * 4096 + 1;

// A file name or a report for a message line, escaped as the text form
// escapes (`\` as \\, every byte outside printable ASCII as \xNN, TAB
// and the variable byte included) but not quoted, so that no control byte
// of a name reaches the terminal. Into out (size bytes, cut to fit).
// Returns out.
const char *escaped_for_message(const char *text, char *out, size_t size);
// The same for n bytes that may hold NULs; with escape_quote, `"` is
// written as \" too (a quoted word shown again). Returns the length
// written; out is NUL-terminated.
size_t escape_for_message(const char *bytes, size_t n, int escape_quote, char *out, size_t size);
