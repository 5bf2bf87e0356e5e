// The default DOS command editor: the command line the shell falls back on
// and its processing flags, behind a two-line menu.
#pragma once
#include <cstdint>

// Runs the menu with its top-left corner at (row, col) until the user
// leaves it.
void edit_default_command(int16_t row, int16_t col);
