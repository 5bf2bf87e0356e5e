// Whole-program sessions on the headless machine: the display set up as a
// fresh start leaves it (title box included), the main screen run on a key
// script, and what came out read back.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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
#include "tests/fresh_machine.h"
#include "toolkit/alerts.h"
#include "toolkit/window.h"

namespace session {

// Pushes a key script: plain characters are typed, <Name> is a named key.
inline void push_keys(const char *keys) { ASSERT_TRUE(headless_push_keys(keys)) << keys; }

// Start-up as main does it, with a key that dismisses the title box.
inline void start_program(int lines = 25) { start_fresh_program(lines); }

// Runs the main screen until the program leaves; every key of the script
// must have been used by then. The two windows that the main screen keeps
// for the whole run are closed, so that the next session can open them.
inline void run_session(const char *keys)
{
    push_keys(keys);
    headless_clear_tones();
    run_main_screen();
    EXPECT_EQ(headless_script_left(), 0u) << "the program left before the keys ran out";
    close_main_windows();
}

// The recorded tones as alert kinds: "1" move refused, "2" key refused,
// "4" error report.
inline std::string tone_kinds(void)
{
    std::string kinds;
    const std::vector<HeadlessTone> &tones = headless_tones();
    for (size_t i = 0; i < tones.size(); i++) {
        unsigned f = tones[i].frequency, next = i + 1 < tones.size() ? tones[i + 1].frequency : 0;
        if (f == 100) {
            kinds += '1';
        } else if (f == 440 && next == 880) {
            kinds += '2';
            i++;
        } else if (f == 1000 && next == 400) {
            kinds += '4';
            i++;
        } else {
            kinds += '?';
        }
    }
    return kinds;
}

// CP437 characters of the visible screen: row, count columns from col.
inline std::string screen_chars(int row, int col, int count)
{
    std::string text;
    for (int c = col; c < col + count; c++)
        text += (char)headless_char_at(row, c);
    return text;
}

// The same from the shadow screen (what the program drew last).
inline std::string shadow_chars(int row, int col, int count)
{
    std::string text;
    for (int c = col; c < col + count; c++)
        text += (char)(shadow.cells[row][c] & 0xFF);
    return text;
}

// Does the visible screen show text anywhere?
inline bool screen_shows(const std::string &text)
{
    for (int row = 0; row < pc_text_rows(); row++)
        if (screen_chars(row, 0, 80).find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace session
