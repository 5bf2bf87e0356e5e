// Flag and keystroke names of the text form.
#include "config/text_form_names.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "bindings/keystroke_names.h"
#include "config/text_form_write.h"

void write_flag_words(FILE *out, FlagWord flags)
{
    fprintf(out, flags ? "0x%lX" : "0", (unsigned long)flags);
}

int read_flag_word(const char *word, FlagWord *bits)
{
    unsigned long value;
    if (!read_number(word, 0xFFFFFFFFul, &value))
        return 0;
    *bits = (FlagWord)value;
    return 1;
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
