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
#include "platform/headless.h"
#include "platform/pc.h"
#include "shell/keyboard.h"
#include "shell/main_screen.h"
#include "shell/options.h"
#include "shell/status.h"
#include "shell/video.h"
#include "toolkit/alerts.h"
#include "toolkit/window.h"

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

// Start-up as main does it on a fresh machine, with a key waiting that
// dismisses the title box.
inline void start_fresh_program(int lines)
{
    fresh_machine(lines);
    status_hold_count = 1;
    headless_push_keys(" ");
    setup_screen();
    status_hold_count = 0;
}

// The two windows that the main screen keeps for the whole run, closed once
// it has returned, so that the next session can open them.
inline void close_main_windows(void)
{
    close_window(main_window);
    close_window(status_window);
}

} // namespace session
