// The named keystrokes a key binding can be given: 160 rows in the order the
// keystroke picker lists them, each a name and the KeyCode a binding stores.
// The last three rows stand for whole ranges of keys.
#pragma once
#include <cstdint>

#include "toolkit/selector.h"

constexpr int16_t KEYSTROKE_ROWS = 160;
constexpr int16_t KEYSTROKE_NONE = -1;

// Codes of the three range rows; no key produces them.
constexpr KeyCode KEYS_ASCII = 0xFFFF;
constexpr KeyCode KEYS_CTRL_LETTERS = 0xFFFE;
constexpr KeyCode KEYS_ALT_LETTERS = 0xFFFD;

extern const KeyedEntry keystroke_names[KEYSTROKE_ROWS];

// The first row whose code is key, or KEYSTROKE_NONE.
int16_t find_keystroke_row(KeyCode key);
