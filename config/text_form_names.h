// Names in the text form of a configuration: flag words by the value names
// of their flags, keystrokes by their names in the keystroke list. Whatever
// has no name (flag bits that no flag uses, codes without a row) is written
// as a number, and numbers are always read as well.
#pragma once
#include <cstdio>

#include "config/config.h"

// The fixed tables the text form names, sized by the configuration's own
// fields: four rows of label and format slots, and the colour tables.
constexpr int SLOT_SIZE = sizeof config.sort_labels[0];
constexpr int SLOT_COUNT = sizeof config.sort_labels / sizeof config.sort_labels[0];
constexpr int SLOT_ROW_COUNT = 4;
constexpr int TABLE_COUNT = sizeof config.color_tables / sizeof config.color_tables[0];
constexpr int REGION_COUNT = sizeof(ColorTable);

// Slot rows in record order: sort labels, sort formats, display labels,
// display formats; each with the keyword of its lines.
struct SlotRow {
    const char *keyword;
    char (*slots)[SLOT_SIZE];
};
extern const SlotRow slot_rows[SLOT_ROW_COUNT];

// Colour tables by their words in the text, in the order of the record.
extern const char *const table_names[TABLE_COUNT];

// The flag word as blank-separated words: one per set bit that names a
// value, then a hexadecimal number for the bits left; "0" for no bit. At
// most FLAG_WORDS_TEXT_MAX bytes, all bits set being the longest.
constexpr size_t FLAG_WORDS_TEXT_MAX = 1024;
void write_flag_words(FILE *out, FlagWord flags);
// The bits one word of a flag list stands for; 0 when it is neither a value
// name nor a number.
int read_flag_word(const char *word, FlagWord *bits);

// The keystroke's name, quoted, or its code as a hexadecimal number; at
// most KEYSTROKE_TEXT_MAX bytes.
constexpr size_t KEYSTROKE_TEXT_MAX = 64;
void write_keystroke(FILE *out, KeyCode keystroke);
// The code of the keystroke named `name` (its text, unquoted); 0 when no
// row has that name.
int keystroke_by_name(const char *name, KeyCode *keystroke);

// A number as the text form writes it: hexadecimal with 0x, or decimal.
// 0 when `word` is not such a number or is above `limit`.
int read_number(const char *word, unsigned long limit, unsigned long *value);
