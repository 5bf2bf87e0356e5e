// Flag and keystroke names of the text form.
#include "config/text_form_names.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "bindings/flags.h"
#include "bindings/keystroke_names.h"
#include "config/text_form_write.h"

const SlotRow slot_rows[SLOT_ROW_COUNT] = {
    {"sort-label", config.sort_labels},
    {"sort-format", config.sort_formats},
    {"display-label", config.display_labels},
    {"display-format", config.display_formats},
};

const char *const table_names[TABLE_COUNT] = {"bw", "color", "gray"};

namespace {

constexpr size_t TOKEN_SIZE = 32;

// A value's menu text as one word: letters and digits in lower case, every
// other run of characters one dash, apostrophes dropped ("switch, Don't
// save" is switch-dont-save).
void value_token(const char *name, char *token)
{
    size_t length = 0;
    int dash = 0;
    for (const char *c = name; *c && length < TOKEN_SIZE - 2; c++) {
        char lower = (*c >= 'A' && *c <= 'Z') ? (char)(*c - 'A' + 'a') : *c;
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
            if (dash && length)
                token[length++] = '-';
            token[length++] = lower;
            dash = 0;
        } else if (*c != '\'') {
            dash = 1;
        }
    }
    token[length] = 0;
}

int same_ignoring_case(const char *a, const char *b)
{
    for (; *a && *b; a++, b++) {
        char x = (*a >= 'A' && *a <= 'Z') ? (char)(*a - 'A' + 'a') : *a;
        char y = (*b >= 'A' && *b <= 'Z') ? (char)(*b - 'A' + 'a') : *b;
        if (x != y)
            return 0;
    }
    return *a == *b;
}

} // namespace

// Each set bit that stands for a value, as flag=value in the order of the
// flags and their values; the bits no value has, as one number.
void write_flag_words(FILE *out, FlagWord flags)
{
    FlagWord left = flags;
    const char *blank = "";
    for (const FlagDescriptor &flag : flag_descriptors)
        for (int value = 0; value < flag.value_count; value++) {
            FlagWord bit = flag.value_bits[value];
            if (!bit || !(flags & bit))
                continue;
            char token[TOKEN_SIZE];
            value_token(flag.value_names[value], token);
            fprintf(out, "%s%s=%s", blank, flag.name, token);
            blank = " ";
            left &= ~bit;
        }
    if (!flags)
        fputc('0', out);
    else if (left)
        fprintf(out, "%s0x%lX", blank, (unsigned long)left);
}

// flag=value (the value's bit, or none for the value without one), or a
// number.
int read_flag_word(const char *word, FlagWord *bits)
{
    const char *equals = strchr(word, '=');
    if (!equals) {
        unsigned long value;
        if (!read_number(word, 0xFFFFFFFFul, &value))
            return 0;
        *bits = (FlagWord)value;
        return 1;
    }
    size_t name_length = (size_t)(equals - word);
    for (const FlagDescriptor &flag : flag_descriptors) {
        if (strlen(flag.name) != name_length || strncmp(flag.name, word, name_length) != 0)
            continue;
        for (int value = 0; value < flag.value_count; value++) {
            char token[TOKEN_SIZE];
            value_token(flag.value_names[value], token);
            if (same_ignoring_case(token, equals + 1)) {
                *bits = flag.value_bits[value];
                return 1;
            }
        }
    }
    return 0;
}

// A code with several rows is named after its first, and that name reads
// back as the first row's code: the same code.
void write_keystroke(FILE *out, KeyCode keystroke)
{
    int16_t row = find_keystroke_row(keystroke);
    if (row == KEYSTROKE_NONE) {
        fprintf(out, "0x%X", (unsigned)keystroke);
        return;
    }
    const char *name = keystroke_names[row].text;
    write_quoted(out, name, strlen(name));
}

int keystroke_by_name(const char *name, KeyCode *keystroke)
{
    for (const KeyedEntry &row : keystroke_names)
        if (strcmp(row.text, name) == 0) {
            *keystroke = row.key;
            return 1;
        }
    return 0;
}

int read_number(const char *word, unsigned long limit, unsigned long *value)
{
    if (*word < '0' || *word > '9')
        return 0; // no sign, no blank
    int hex = word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    char *end;
    errno = 0;
    unsigned long long number = strtoull(word, &end, hex ? 16 : 10);
    if (end == word + (hex ? 2 : 0) || *end || errno || number > limit)
        return 0;
    *value = (unsigned long)number;
    return 1;
}
