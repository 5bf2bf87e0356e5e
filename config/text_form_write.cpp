// Writing the text form. Every byte that reaches the file is in the text,
// the bytes behind a string's NUL in the fixed slots and in the quick-line
// block included, so that the text builds back to the very same file.
#include "config/text_form_write.h"

#include <cstring>

#include "config/config.h"
#include "config/text_copy.h"
#include "config/text_form_names.h"

namespace {

void write_string(FILE *out, const char *text)
{
    write_quoted(out, text ? text : "", text ? strlen(text) : 0);
}

// A fixed-width field without its trailing NULs: what the text must give
// back, byte for byte.
size_t used_size(const char *field, size_t size)
{
    while (size > 0 && field[size - 1] == 0)
        size--;
    return size;
}

void write_setting(FILE *out, const char *keyword, const char *field, size_t size)
{
    // As the file writer does: the string ends at its NUL or at the field's
    // last byte.
    fprintf(out, "%s ", keyword);
    write_quoted(out, field, strnlen(field, size - 1));
    fputc('\n', out);
}

void write_slots(FILE *out)
{
    for (const SlotRow &row : slot_rows)
        for (int slot = 0; slot < SLOT_COUNT; slot++) {
            fprintf(out, "%s %d ", row.keyword, slot + 1);
            write_quoted(out, row.slots[slot], used_size(row.slots[slot], SLOT_SIZE));
            fputc('\n', out);
        }
}

void write_colors(FILE *out)
{
    for (int table = 0; table < TABLE_COUNT; table++) {
        fprintf(out, "colors %s", table_names[table]);
        for (int region = 0; region < REGION_COUNT; region++)
            fprintf(out, " %c=%02X", 'A' + region, config.color_tables[table][region]);
        fputc('\n', out);
    }
}

void write_overrides(FILE *out)
{
    for (const CommandOverride *entry = config.overrides; entry; entry = entry->next) {
        fputs("override ", out);
        write_quoted(out, entry->program_name,
                     strnlen(entry->program_name, sizeof entry->program_name - 1));
        fputc(' ', out);
        write_flag_words(out, entry->flags);
        fputc('\n', out);
    }
}

// Where the entry at `at` ends (behind its closing NUL), or 0 when the block
// ends inside it.
size_t quick_entry_end(size_t at)
{
    while (at < QUICK_LINES_SIZE) {
        const void *nul = memchr(quick_lines + at, 0, QUICK_LINES_SIZE - at);
        if (!nul)
            return 0;
        size_t string_end = (const uint8_t *)nul - quick_lines;
        if (string_end == at)
            return at + 1; // the empty string that closes the entry
        at = string_end + 1;
    }
    return 0;
}

// One line per whole entry: its selection character, then its strings. What
// follows the last whole entry (normally the block's closing NUL and
// leftovers of earlier entries) is written as it stands, when it is not all
// zero.
void write_quick_lines(FILE *out)
{
    size_t at = 0;
    while (at < QUICK_LINES_SIZE && quick_lines[at]) {
        size_t end = quick_entry_end(at);
        if (!end)
            break;
        const char *text = (const char *)quick_lines + at;
        fputs("quick ", out);
        write_quoted(out, text, 1);
        for (const char *string = text + 1; *string || string == text + 1;
             string += strlen(string) + 1) {
            fputc(' ', out);
            write_string(out, string);
        }
        fputc('\n', out);
        at = end;
    }
    size_t rest = used_size((const char *)quick_lines + at, QUICK_LINES_SIZE - at);
    if (rest) {
        fputs("quick-rest ", out);
        write_quoted(out, (const char *)quick_lines + at, rest);
        fputc('\n', out);
    }
}

void write_lines(FILE *out, const char *keyword, const char *list)
{
    for (const char *line = list; line && *line; line += strlen(line) + 1) {
        fprintf(out, "    %s ", keyword);
        write_string(out, line);
        fputc('\n', out);
    }
}

void write_binding(FILE *out, const KeyBinding *binding)
{
    fputs("binding ", out);
    write_string(out, binding->label);
    fputs("\n    key ", out);
    write_keystroke(out, binding->keystroke);
    fputs("\n    flags ", out);
    write_flag_words(out, binding->flags);
    fputs("\n    match ", out);
    write_string(out, binding->matchlist);
    fputc('\n', out);
    write_lines(out, "command", binding->command_set);
    write_lines(out, "help", binding->help_text);
    fputs("end\n", out);
}

} // namespace

void write_quoted(FILE *out, const char *bytes, size_t size)
{
    fputc('"', out);
    for (size_t i = 0; i < size; i++) {
        unsigned char c = (unsigned char)bytes[i];
        if (c == '"' || c == '\\')
            fprintf(out, "\\%c", c);
        else if (c >= 0x20 && c < 0x7F)
            fputc(c, out);
        else if (c == 0x04 || c == 0)
            fprintf(out, "\\%c", '0' + c);
        else if (c == '\t')
            fputs("\\t", out);
        else
            fprintf(out, "\\x%02X", c);
    }
    fputc('"', out);
}

size_t escape_for_message(const char *bytes, size_t n, int escape_quote, char *out, size_t size)
{
    size_t at = 0;
    for (size_t i = 0; i < n && at + 5 <= size; i++) {
        unsigned char c = (unsigned char)bytes[i];
        if (c == '\\' || (escape_quote && c == '"')) {
            out[at++] = '\\';
            out[at++] = (char)c;
        } else if (c >= 0x20 && c < 0x7F) {
            out[at++] = (char)c;
        } else {
            snprintf(out + at, 5, "\\x%02X", c);
            at += 4;
        }
    }
    if (size > 0)
        out[at] = 0;
    return at;
}

const char *escaped_for_message(const char *text, char *out, size_t size)
{
    escape_for_message(text, strlen(text), 0, out, size);
    return out;
}

int write_text_form(FILE *out)
{
    fputs("# MRVNCFG configuration as text; \"mrvncfg --build\" turns it back into a file.\n", out);
    write_setting(out, "startup-args", config.startup_args, sizeof config.startup_args);
    fputs("default-command-flags ", out);
    write_flag_words(out, config.default_command_flags);
    fputc('\n', out);
    write_setting(out, "default-command", config.default_command, sizeof config.default_command);
    write_slots(out);
    write_colors(out);
    write_overrides(out);
    write_quick_lines(out);
    for (const KeyBinding *binding = config.bindings; binding; binding = binding->next)
        write_binding(out, binding);
    write_setting(out, "banner", config.banner, sizeof config.banner);
    return fflush(out) == 0 && !ferror(out);
}
