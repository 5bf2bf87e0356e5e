// The default DOS command editor, reached through the topic menu with
// scripted keys on the headless machine.
#include "config/default_command.h"

#include <gtest/gtest.h>

#include <string>

#include "editor_sessions.h"

namespace {

using editor_session::run_topics;
using session::tone_kinds;

const std::string default_text = "view.exe \x04"
                                 "f -xI";

// "d" opens the menu; its hot letters are f (Flags) and c (Command line).
TEST(DefaultCommand, Edits)
{
    struct Case {
        const char *what;
        std::string keys;
        FlagWord flags;
        std::string command;
        uint16_t changes;
        const char *tones;
    };
    const Case cases[] = {
        {"flag menu left at once stores the normalised word", "df<Esc><Esc><Esc>", 0x100,
         default_text, 0, ""},
        {"a flag value chosen", "dfsd<Esc><Esc><Esc>", 0x800, default_text, 1, ""},
        {"the value already held counts as a change", "df<Enter><Enter><Esc><Esc><Esc>", 0x100,
         default_text, 1, ""},
        {"command line accepted unchanged", "dc<Enter><Esc><Esc>", 0x900, default_text, 1, ""},
        {"command line left with Esc", "dcxyz<Esc><Esc><Esc>", 0x900, default_text, 0, ""},
        {"command line keeps 67 of 70 characters",
         "dc" + std::string(70, 'a') + "<Enter><Esc><Esc>", 0x900, std::string(67, 'a'), 1, "111"},
        {"the line used last stays highlighted", "dc<Esc><Enter>X<Enter><Esc><Esc>", 0x900,
         "X" + default_text.substr(1), 1, ""},
        {"Left leaves the menu", "d<Left><Esc>", 0x900, default_text, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        editor_session::start();
        run_topics(c.keys);
        EXPECT_EQ(config.default_command_flags, c.flags);
        EXPECT_EQ(config.default_command, c.command);
        EXPECT_EQ(changes_made, c.changes);
        EXPECT_EQ(tone_kinds(), c.tones);
    }
}

TEST(DefaultCommand, WindowsAndHelp)
{
    struct Case {
        const char *what, *keys_in;
        int row, col;
        const char *help, *keys_out;
    };
    // The menu two rows below the topic menu's bar; the flag menu below its
    // first line, the command line below its second.
    const Case cases[] = {
        {"menu", "d", 8, 15, "Default Command Line", "<Esc><Esc>"},
        {"flag menu", "d<Enter>", 10, 20, "Flag Settings", "<Esc><Esc><Esc>"},
        {"value menu", "d<Enter><Enter>", 12, 25, "Flag Settings", "<Esc><Esc><Esc><Esc>"},
        {"command line", "d<Down><Enter>", 11, 20, "Keybinding - Command Lines", "<Esc><Esc><Esc>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        editor_session::start();
        editor_session::expect_window_help(c.keys_in, c.row, c.col, c.help, c.keys_out);
    }
}

} // namespace
