// The screen most toolkit tests start from: every shadow cell a grey dot on
// black, so that what a window covers, leaves or restores shows at once;
// direct output to the colour page; every row clean.
#pragma once
#include "toolkit/window.h"

inline void dotted_screen(void)
{
    for (auto &row : shadow.cells)
        for (Cell &cell : row)
            cell = 0x0700 | '.';
    shadow.output_mode = OUT_DIRECT;
    shadow.display_segment = 0xB800;
    shadow.start_video_mode = 3;
    mark_all_rows_clean();
}
