// Sessions of the editors that the topic menu opens: the program started on
// the headless machine, the topic menu run on a key script, the error
// reports collected instead of shown.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/topics.h"
#include "session_harness.h"
#include "toolkit/error_report.h"

namespace editor_session {

inline std::vector<std::string> reports; // texts of the reports, in order

inline void collect_report(int, const char *text) { reports.push_back(text); }

// A started program whose error reports go to `reports`.
inline void start(void)
{
    session::start_program(25);
    reports.clear();
    report_error_hook = collect_report;
}

// Runs the topic menu on keys; every key must be used by the time the menu
// is left, and every window closed. The tones are those of this run only.
inline void run_topics(const std::string &keys)
{
    const std::string before = headless_screen_text();
    session::push_keys(keys.c_str());
    headless_clear_tones();
    edit_topics();
    EXPECT_EQ(headless_script_left(), 0u) << "the menu was left before the keys ran out";
    refresh_screen();
    EXPECT_EQ(headless_screen_text(), before) << "every window closed";
}

// The top-left corner of a framed window is at (row, col).
inline void expect_frame_at(int row, int col)
{
    EXPECT_EQ(headless_char_at(row, col), 0xDA) << "no frame corner at " << row << "," << col;
}

// The help window shows the topic with this title.
inline void expect_help(const std::string &title)
{
    EXPECT_TRUE(session::screen_shows("HELP : " + title)) << title;
}

// F1 in a window of the topic menu: `keys_in` open the window, whose frame
// corner must be at (row, col); F1 there must show the help topic `title`;
// Esc closes the help and `keys_out` leave the topic menu.
inline void expect_window_help(const std::string &keys_in, int row, int col,
                               const std::string &title, const std::string &keys_out)
{
    session::push_keys(keys_in.c_str());
    headless_push_check([row, col] { expect_frame_at(row, col); });
    session::push_keys("<F1>");
    headless_push_check([title] { expect_help(title); });
    run_topics("<Esc>" + keys_out);
}

} // namespace editor_session
