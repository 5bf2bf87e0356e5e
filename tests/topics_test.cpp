// The configuration topic menu and the four text settings it edits itself,
// driven with scripted keys on the headless machine.
#include "config/topics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "session_harness.h"

namespace {

using session::push_keys;
using session::screen_chars;
using session::screen_shows;
using session::start_program;

// Runs the topic menu from a freshly started program; every key must be
// used by the time the menu is left.
void run_topics(const char *keys)
{
    start_program(25);
    push_keys(keys);
    edit_topics();
    EXPECT_EQ(headless_script_left(), 0u) << "the menu was left before the keys ran out";
}

std::string repeat(char c, size_t n) { return std::string(n, c); }

TEST(Topics, TextSettingsStoredOnAccept)
{
    const std::string long_text = repeat('A', 60) + "bcdefghijk"; // 70 typed
    const std::string banner_typed = repeat('W', 40);
    struct Case {
        const char *what;
        std::string keys;
        const char *field; // which setting to look at afterwards
        std::string expected;
        uint16_t changes;
    };
    // clang-format off
    const Case cases[] = {
        {"start-up arguments keep 67 of 70", "1" + long_text + "<Enter><Esc>", "args",
         repeat('A', 60) + "bcdefgh", 1},
        {"banner keeps 32 of 40", "b" + banner_typed + "<Enter><Esc>", "banner", repeat('W', 32),
         1},
        {"banner by its digit, F10 accepts", "9Banner<F10><Esc>", "banner",
         "Bannerarvel Hennick ", 1},
        {"accepted unchanged still counts as a change", "b<Enter><Esc>", "banner",
         "The Quarvel Hennick ", 1},
        {"Esc keeps the old text", "bnew text<Esc><Esc>", "banner", "The Quarvel Hennick ", 0},
        {"Left leaves the menu", "1<Esc><Left>", "args", "", 0},
        {"sort rule typed RDN is stored rdn", "31<Down>RDN<F10><Esc><Esc>", "sort0", "rdn", 1},
        {"sort description kept as typed", "31NAME<F10><Esc><Esc>", "label0", "NAMEnsion-name", 1},
        {"display format typed /N.X stays /N.X", "45<Down>/N.X<F10><Esc><Esc>", "display4", "/N.X",
         1},
        {"empty sort rule saved back empty", "34<Down><F10><Esc><Esc>", "sort3", "", 1},
        {"Esc in the slot editor changes nothing", "31<Down>RDN<Esc><Esc><Esc>", "sort0", "xn", 0},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        run_topics(c.keys.c_str());
        std::string field = c.field;
        const char *value = field == "args"     ? config.startup_args
                            : field == "banner" ? config.banner
                            : field == "sort0"  ? config.sort_formats[0]
                            : field == "label0" ? config.sort_labels[0]
                            : field == "sort3"  ? config.sort_formats[3]
                                                : config.display_formats[4];
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(changes_made, c.changes);
    }
}

TEST(Topics, EditorsOpenBelowTheBarWithTheirTitles)
{
    struct Case {
        const char *keys, *title;
        int frame_row, frame_col, width;
    };
    // The bar stays on the first topic when a key chooses, so the boxes open
    // at row 8; the slot editors two rows below the list's bar (row 10).
    const Case cases[] = {
        {"1", "Command Line Parameters", 8, 15, 42},
        {"B", "MVN Banner String", 8, 15, 35},
        {"3<Enter>", "Sort Description and Format", 10, 20, 32},
        {"F<Enter>", "Dir Description and Format", 10, 20, 32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        start_program(25);
        push_keys(c.keys);
        std::string title = c.title;
        int row = c.frame_row, col = c.frame_col, width = c.width;
        headless_push_check([title, row, col, width] {
            EXPECT_EQ(headless_char_at(row, col), 0xDA);
            EXPECT_EQ(headless_char_at(row, col + width - 1), 0xBF);
            EXPECT_NE(screen_chars(row, col, width).find(title), std::string::npos);
        });
        push_keys("<Esc><Esc><Esc>");
        edit_topics();
        EXPECT_EQ(changes_made, 0);
    }
}

TEST(Topics, EveryTopicOpensItsEditorOverTheMenu)
{
    // Each topic's hot letter opens a window of its editor over the menu; one
    // Esc backs out of it, the next leaves the menu, and no window stays open.
    // Only the quick-line editor counts leaving an empty block as a change.
    struct Case {
        const char *keys;
        uint16_t changes;
    };
    const Case cases[] = {{"P", 0}, {"C", 0}, {"S", 0}, {"F", 0}, {"K", 0},
                          {"O", 0}, {"Q", 1}, {"D", 0}, {"B", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        start_program(25);
        int before = windows_open;
        push_keys(c.keys);
        headless_push_check([before] { EXPECT_GE(windows_open, before + 2); });
        push_keys("<Esc><Esc>");
        edit_topics();
        EXPECT_EQ(headless_script_left(), 0u);
        EXPECT_EQ(windows_open, before);
        EXPECT_EQ(changes_made, c.changes);
    }
}

TEST(Topics, HighlightsStayWithinOneCall)
{
    start_program(25);
    // The bar on the banner after b; Enter opens the banner again.
    push_keys("b<Esc><Enter>");
    headless_push_check([] { EXPECT_TRUE(screen_shows("MVN Banner String")); });
    // In the sort list the slot just edited stays highlighted and its new
    // description shows at once.
    push_keys("<Esc>3<Down><Down><Enter>X<F10>");
    headless_push_check([] {
        EXPECT_TRUE(screen_shows("Xize-name"));
        EXPECT_FALSE(screen_shows("Size-name"));
    });
    push_keys("<Enter>");
    headless_push_check([] { EXPECT_TRUE(screen_shows("Xize-name")); });
    push_keys("<Esc><Esc><Esc>");
    // A new call starts again on the first topic.
    push_keys("<Enter>");
    headless_push_check([] { EXPECT_TRUE(screen_shows("Command Line Parameters")); });
    push_keys("<Esc><Esc>");
    edit_topics();
    edit_topics();
    EXPECT_EQ(headless_script_left(), 0u);
    EXPECT_STREQ(config.sort_labels[2], "Xize-name");
}

} // namespace
