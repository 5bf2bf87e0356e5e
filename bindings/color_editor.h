// The colour editor: the three colour tables of the configuration changed
// region by region in working copies, stored only when the user leaves the
// editor's menu with Esc.
#pragma once
#include <cstdint>

#include "config/config.h"

struct Window;

extern int16_t current_table; // 0 B&W, 1 Color, 2 Gray: the table being edited and shown
extern Window *sample_window; // the simulated display; null while not shown

// Runs the editor with its menu at the given screen row and column.
void edit_colors(int16_t row, int16_t col);
