// The simulated shell screen of the colour editor: the fourteen screen
// regions of the shell drawn in the colours of one ColorTable, in a window
// of its own on the right of the editor's menus, with the region being
// changed marked by a flashing diamond.
#pragma once
#include <cstdint>

#include "config/config.h"

struct Window;

constexpr int COLOR_REGION_COUNT = 14;

enum SampleShape : uint8_t {
    SAMPLE_BOX,  // a framed box, the label on its top row
    SAMPLE_LINE, // one row of text, the label from its first column
};

// One region of the shell's screen: its line in the change screen's list and
// where the simulated display draws it (window-relative rows and columns).
struct ColorRegion {
    const char *list_line;
    const char *label;
    SampleShape shape;
    int8_t top, bottom, left, right;
    int8_t label_col;    // the label goes on the top row from this column
    int8_t hot_capitals; // capitals after "[X]" painted in the select-char colour
};

extern const ColorRegion color_regions[COLOR_REGION_COUNT];

// Draws the simulated display for table, marking region (-1: no mark). The
// first call opens sample_window and raises status_hold_count, as the window
// covers the status window; close_color_sample undoes both.
void draw_color_sample(int16_t region, const ColorTable table);
void close_color_sample(void);
