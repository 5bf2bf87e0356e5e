// The command-override editor: the list of programs with their own
// processing flags, and Edit, Insert, Paste before and Cut on it.
#pragma once
#include <cstdint>

#include "config/config.h"

// The override removed by the last Cut, kept for "Paste before" from one
// call of the editor to the next for the whole run; never part of the list.
// Null until the first Cut.
extern CommandOverride *cut_override;

// Runs the editor with the list's top-left corner at (row, col); returns
// when the user leaves the list or the list has become empty.
void edit_overrides(int16_t row, int16_t col);
