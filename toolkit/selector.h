// The menu and list selector: one framed, shadowed pop-up that lists text
// entries, moves a highlight bar, scrolls long lists and returns the entry
// the user chose. Every menu and list of the program is a call of
// select_entry; the window it opens stays open for the caller, so cascading
// menus can open beside it and be closed in reverse order.
#pragma once
#include <cstdint>

#include "shell/keyboard.h"

struct Window;

// An entry that a KeyCode jumps to (lists shown with SEL_KEY_PAIRS).
struct KeyedEntry {
    const char *text;
    KeyCode key;
};

// Option word of select_entry; callers pass the combined value.
enum SelectOption : uint16_t {
    SEL_DIGITS = 0x0001,        // "1".."9" choose entries 1..9
    SEL_HOT_LETTER = 0x0002,    // first capital letter shown and typed
    SEL_HOT_FIRST = 0x0004,     // first character shown and typed exactly
    SEL_PULL_UP = 0x0040,       // too long for below row: move the menu up
    SEL_POP_ABOVE = 0x0080,     // too long for below row: open above it
    SEL_RIGHT_CHOOSES = 0x0100, // Right acts as Enter
    SEL_LEFT_CANCELS = 0x0200,  // Left acts as Esc
    SEL_CLICKS_STAY = 0x1000,   // a click outside or a right click does not leave
                                // (where Esc does more: the main menu, questions)
    SEL_KEY_PAIRS = 0x2000,     // entries are KeyedEntry; a key moves the bar
    SEL_CHAR_COLUMN = 0x4000,   // first character in a column of its own
    SEL_MARK_CURRENT = 0x8000,  // diamond before the entry passed in selected
};

// Runs the selector. The texts overload takes count entry texts; the
// KeyedEntry overload is the one to use with SEL_KEY_PAIRS. window: an empty
// handle opens a new window (stored back), an open one is drawn into again.
// selected: where the bar starts (and what SEL_MARK_CURRENT marks); the
// chosen entry on result 1. row_out: the menu's top row plus the bar's line,
// written on both results. Returns 1 when an entry was chosen, 0 when the
// user left (Esc, Ctrl+C, Left under SEL_LEFT_CANCELS, a click outside the
// menu or a right click unless SEL_CLICKS_STAY) or a forced end came
// (KEY_FORCED_END): a menu never chooses an entry on its own. A click on an
// entry chooses it; the wheel moves the bar.
int select_entry(uint16_t options, int16_t row, int16_t col, int16_t count,
                 const char *const *entries, Window *&window, int16_t &selected, int16_t &row_out,
                 uint16_t help_topic);
int select_entry(uint16_t options, int16_t row, int16_t col, int16_t count,
                 const KeyedEntry *entries, Window *&window, int16_t &selected, int16_t &row_out,
                 uint16_t help_topic);

// Draws the text of entry index on window row line + 1, after the prefix
// that the options ask for (diamond margin or character column), cut to
// width columns in all. Characters only: colours come from the caller.
// Returns the prefix length.
int16_t draw_list_entry(Window *w, int16_t line, int16_t index, uint16_t options, int16_t marked,
                        const char *text, int16_t width);

// The search behind digits, hot letters and key codes: 1 and selected set to
// the entry found, or 0 with selected untouched.
int find_entry_by_key(uint16_t options, KeyCode key, int16_t count, const char *const *entries,
                      int16_t &selected);
int find_entry_by_key(uint16_t options, KeyCode key, int16_t count, const KeyedEntry *entries,
                      int16_t &selected);
