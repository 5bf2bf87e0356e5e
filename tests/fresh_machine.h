// A fresh machine and program on the headless front end, shared by the
// session tests and the soak run (which has no test framework).
#pragma once
#include <cstdint>
#include <cstring>

#include "config/config.h"
#include "config/defaults.h"
#include "config/lists.h"
#include "platform/faults.h"
#include "platform/frontend.h"
#include "platform/pc.h"
#include "shell/keyboard.h"
#include "shell/options.h"
#include "shell/video.h"
#include "toolkit/alerts.h"

namespace session {

// The display as DOS leaves it for 25, 43 and 50 lines (VGA 400 lines, EGA
// 350 lines with the 8-line font, VGA with the 8-line font).
inline void set_display_lines(int lines)
{
    pc.rows_minus_one = (uint8_t)(lines - 1);
    pc.char_height = lines == 25 ? 16 : 8;
    pc.video_flags = lines == 43 ? 0x00 : 0x10;
}

// A fresh machine and a fresh program: defaults, no file, no changes, the
// start-up options untouched. The title box has not been shown yet.
inline void fresh_machine(int lines)
{
    frontend_use_headless();
    fault_reset();
    set_display_lines(lines);
    screen_ready = 0;
    display_letter = 0;
    requested_lines = 0;
    color_choice = 0;
    tone_mask = 7;
    discard_type_ahead = 0;
    free_lists();
    memset(config.startup_args, 0, sizeof config.startup_args);
    set_defaults();
    changes_made = 0;
    current_file_name[0] = 0;
}

} // namespace session
