// Status window. Placeholder until the main screen exists: nothing to draw.
#include "shell/status.h"

Window *status_window = nullptr; // opened by the main screen
uint16_t status_hold_count = 0;  // raised while windows cover the status window
int64_t last_time = 0;           // seconds of the last clock shown

void status_refresh(uint16_t parts)
{
    (void)parts;
}

void status_hold(int opening, int16_t top_row, int16_t right_col)
{
    if (top_row <= 5 && right_col >= 61)
        status_hold_count += opening ? 1 : -1;
}
