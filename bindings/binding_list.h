// The key-binding list editor: the configuration's bindings shown by their
// labels, and on the chosen one Edit, Insert before, Append after, Cut and
// Paste after.
#pragma once
#include <cstdint>

#include "config/config.h"

// The binding removed by the last Cut, kept for pasting for the whole run
// (across leaving the editor and loading another file), or null.
extern KeyBinding *cut_binding;

// Runs the list editor with its list at row, col until the user leaves it,
// the last entry is cut, or the first entry of an empty list is not made.
void edit_binding_list(int16_t row, int16_t col);
