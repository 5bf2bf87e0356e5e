// The keystroke picker: the keystroke table as a scrolling list in which the
// user moves to a name or simply presses the key to jump to its row.
#pragma once
#include <cstdint>

#include "shell/keyboard.h"

struct Window;

// Runs the picker in window (opened here when empty; the caller closes it)
// near row and col, starting on the row of current. Returns the code of the
// row chosen, with changed = 1 even when it equals current; on cancel
// returns current with changed = 0.
KeyCode pick_keystroke(Window *&window, int16_t row, int16_t col, KeyCode current,
                       uint16_t &changed);
