// The main screen and the main menu, driven as a user drives them: the
// picture cell by cell, the menu's keys, the exit question, and loading and
// saving real files through the prompt.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/config_file.h"
#include "session_harness.h"

namespace {

namespace fs = std::filesystem;
using session::push_keys;
using session::run_session;
using session::screen_chars;
using session::screen_shows;
using session::start_program;
using session::tone_kinds;

constexpr uint8_t STATUS_FRAME = 0x79, STATUS_FILL = 0x71; // colour table, regions M and N

// Each test works in a fresh directory of its own.
struct MainScreen : testing::Test {
    fs::path home, directory;
    void SetUp() override
    {
        home = fs::current_path();
        char pattern[] = "/tmp/mrvncfg-main-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        fs::current_path(directory);
    }
    void TearDown() override
    {
        fault_reset();
        fs::current_path(home);
        fs::remove_all(directory);
    }
};

uintmax_t file_size_of(const char *name)
{
    std::error_code error;
    uintmax_t size = fs::file_size(name, error);
    return error ? 0 : size;
}

// Checks the whole main screen on the display while the menu waits.
void expect_main_screen(int rows)
{
    EXPECT_EQ(pc_text_rows(), rows);
    // The frame, single lines, and the bullets inside it, all bright white on blue.
    EXPECT_EQ(screen_chars(0, 0, 3), "\xDA\xC4\xC4");
    EXPECT_EQ(headless_char_at(0, 79), 0xBF);
    EXPECT_EQ(headless_char_at(rows - 1, 0), 0xC0);
    EXPECT_EQ(headless_char_at(rows - 1, 79), 0xD9);
    EXPECT_EQ(headless_char_at(rows / 2, 0), 0xB3);
    EXPECT_EQ(headless_char_at(rows / 2, 79), 0xB3);
    for (int row : {1, rows / 2, rows - 2})
        EXPECT_EQ(screen_chars(row, 1, 4), "\x07\x07\x07\x07") << "row " << row;
    EXPECT_EQ(headless_char_at(rows - 2, 78), 0x07);
    for (int at : {0, 1, 80 * (rows / 2) + 30, 80 * rows - 1})
        EXPECT_EQ(headless_attr_at(at / 80, at % 80), 0x1F) << "cell " << at;
    // The texts on the frame.
    EXPECT_EQ(screen_chars(0, 27, 25), "\xC4 Morvane Configuration \xC4");
    EXPECT_EQ(screen_chars(rows - 1, 54, 15), "\xC4 F1 for HELP \xC4");
    // The status window: double frame from (2, 58) to (6, 75), its three lines.
    EXPECT_EQ(screen_chars(2, 58, 2), "\xC9\xCD");
    EXPECT_EQ(headless_char_at(2, 75), 0xBB);
    EXPECT_EQ(headless_char_at(6, 58), 0xC8);
    EXPECT_EQ(headless_char_at(6, 75), 0xBC);
    EXPECT_EQ(headless_char_at(4, 58), 0xBA);
    EXPECT_EQ(headless_char_at(7, 58), 0x07) << "nothing below the window";
    EXPECT_EQ(headless_char_at(2, 76), 0x07) << "nothing right of it";
    EXPECT_EQ(headless_attr_at(2, 58), STATUS_FRAME);
    EXPECT_EQ(headless_attr_at(3, 59), STATUS_FILL);
    EXPECT_EQ(screen_chars(3, 59, 16), "  Thu Dec 10/92 ");
    EXPECT_EQ(screen_chars(4, 59, 16), "    09:00:00    ");
    EXPECT_EQ(screen_chars(5, 59, 16), "   ----------   ");
    // The main menu with the bar on its first entry.
    EXPECT_TRUE(screen_shows("Load configuration file"));
    EXPECT_TRUE(screen_shows("eXit"));
}

TEST_F(MainScreen, PictureOnEachLineCount)
{
    for (int rows : {24, 25, 43, 50}) { // 24: the 80 x 24 terminal, without -V24
        SCOPED_TRACE("lines " + std::to_string(rows));
        start_program(rows);
        headless_push_check([rows] { expect_main_screen(rows); });
        run_session("<Esc>");
    }
}

TEST_F(MainScreen, PictureOnTwentyFourLines)
{
    session::fresh_machine(25);
    requested_lines = 24; // -V24, for the 80 x 24 terminal
    push_keys(" ");
    status_hold_count = 1;
    setup_screen();
    status_hold_count = 0;
    headless_push_check([] { expect_main_screen(24); });
    run_session("<Esc>");
}

// Keys of the main menu; every session ends in the menu with Esc and no
// changes, so a key that leaves too early leaves keys unused.
TEST_F(MainScreen, MenuKeys)
{
    struct Case {
        const char *what, *keys, *shown, *tones;
    };
    const Case cases[] = {
        {"2 enters the topics", "2", "command line Parameters", ""},
        {"C enters the topics", "c", "command line Parameters", ""},
        {"Right acts as Enter", "<Right>", "Config Filename", ""},
        {"L loads", "L", "Config Filename", ""},
        {"Down only moves the bar", "<Down>", nullptr, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start_program(25);
        push_keys(c.keys);
        if (c.shown) {
            std::string shown = c.shown;
            headless_push_check([shown] { EXPECT_TRUE(screen_shows(shown)); });
            run_session("<Esc><Esc>");
        } else {
            run_session("<Esc>");
        }
        EXPECT_EQ(tone_kinds(), c.tones);
    }
    // Left is not a key of this menu.
    start_program(25);
    run_session("<Left><Esc>");
    EXPECT_EQ(tone_kinds(), "2");
    // x, X and 4 leave at once without changes.
    for (const char *keys : {"x", "X", "4"}) {
        start_program(25);
        run_session(keys);
    }
}

TEST_F(MainScreen, ExitQuestion)
{
    struct Case {
        const char *what, *leave, *keys;
        uint16_t changes_after;
        bool saved;
    };
    const Case cases[] = {
        // Esc backs out of every window: on the question it cancels the
        // exit, so that a few Esc too many cannot throw the changes away.
        {"Esc on the question stays, as Cancel does; then Ignore", "<Esc>",
         "<Esc><Esc><Down><Enter>", 1, false},
        {"Ignore leaves without saving", "x", "<Down><Enter>", 1, false},
        {"Cancel stays, then Ignore", "<Esc>", "<Down><Down><Enter><Esc><Down><Enter>", 1, false},
        {"Save, Esc at the prompt stays with the changes; Ctrl+C on the question stays too",
         "<Esc>", "<Enter><Esc><Esc><Ctrl+C><Esc><Down><Enter>", 1, false},
        {"Save and exit through the prompt", "4", "<Enter>kept.cfg<Enter>", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start_program(25);
        changes_made = 1;
        headless_push_check([] { EXPECT_FALSE(screen_shows("Changes made and not saved")); });
        push_keys(c.leave);
        headless_push_check([] {
            EXPECT_TRUE(screen_shows("Changes made and not saved"));
            EXPECT_TRUE(screen_shows("Save changes and exit"));
            EXPECT_TRUE(screen_shows("Ignore changes and exit"));
            EXPECT_TRUE(screen_shows("Cancel exit"));
        });
        run_session(c.keys);
        EXPECT_EQ(changes_made, c.changes_after);
        EXPECT_EQ(file_size_of("kept.cfg"), c.saved ? 6117u : 0u);
        fs::remove("kept.cfg");
    }
}

TEST_F(MainScreen, FailedSaveFromTheExitQuestionStays)
{
    start_program(25);
    changes_made = 1;
    fault_file_error_at(FAULT_CREATE, 1, 5); // access denied
    push_keys("<Esc><Enter>kept.cfg<Enter>");
    headless_push_check([] { EXPECT_TRUE(screen_shows("Unable to open kept.cfg")); });
    push_keys("<Enter>"); // Noted
    headless_push_check([] { EXPECT_TRUE(screen_shows("Load configuration file")); });
    run_session("<Esc><Down><Enter>");
    EXPECT_EQ(changes_made, 1);
    EXPECT_EQ(tone_kinds(), "4");
}

// A question that cannot be shown for lack of memory is no answer: the
// program stays with its changes, and the next Esc asks again. The box's
// window is the first block asked for, the menu's the second.
TEST_F(MainScreen, ExitQuestionShortOfMemoryStays)
{
    for (long failing : {1L, 2L}) {
        SCOPED_TRACE(failing);
        start_program(25);
        changes_made = 1;
        headless_push_check([failing] { fault_near_alloc_at(failing); });
        push_keys("<Esc>");
        headless_push_check([] {
            fault_reset();
            EXPECT_TRUE(screen_shows("Load configuration file"));
            EXPECT_FALSE(screen_shows("Changes made and not saved"));
        });
        push_keys("<Esc>");
        headless_push_check([] { EXPECT_TRUE(screen_shows("Changes made and not saved")); });
        run_session("<Down><Enter>");
        EXPECT_EQ(changes_made, 1);
    }
}

TEST_F(MainScreen, SaveAfterStartUpAndLoadBack)
{
    start_program(25);
    // The prompt opens two rows below the bar's row (a digit chooses
    // without moving the bar), at column 10, empty without a file.
    push_keys("3");
    headless_push_check([] {
        std::string top =
            "\xDA" + std::string(8, '\xC4') + "Config Filename" + std::string(6, '\xC4');
        EXPECT_EQ(screen_chars(5, 10, 30), top);
        EXPECT_EQ(screen_chars(6, 11, 30), std::string(30, ' '));
    });
    push_keys("new.cfg<Enter>");
    // The bar stays on Save: Enter offers the name just saved.
    headless_push_check([] { EXPECT_EQ(screen_chars(5, 59, 16), "     NEW.CFG    "); });
    push_keys("<Enter>");
    headless_push_check([] {
        EXPECT_EQ(headless_char_at(7, 10), 0xDA) << "below the Save entry now";
        EXPECT_EQ(screen_chars(8, 11, 8), "NEW.CFG ");
    });
    run_session("<Esc><Esc>");
    EXPECT_EQ(file_size_of("new.cfg"), 6117u);
    EXPECT_EQ(changes_made, 0);

    // A later run loads it back over a changed configuration.
    start_program(25);
    strcpy(config.banner, "changed");
    changes_made = 1;
    push_keys("l");
    headless_push_check([] { EXPECT_EQ(headless_char_at(5, 10), 0xDA) << "below Load"; });
    push_keys("new.cfg<Enter>");
    headless_push_check([] { EXPECT_EQ(screen_chars(5, 59, 16), "     NEW.CFG    "); });
    // The bar stays on Load: Enter opens an empty prompt again.
    push_keys("<Enter>");
    headless_push_check([] { EXPECT_EQ(screen_chars(6, 11, 7), "       "); });
    run_session("<Esc>x<Down><Enter>");
    EXPECT_STREQ(config.banner, "The Quarvel Hennick ");
    EXPECT_EQ(changes_made, 1) << "a load does not clear the changes";
    EXPECT_STREQ(current_file_name, "NEW.CFG");
}

TEST_F(MainScreen, FailedLoadPromptsAgainWithTheTypedName)
{
    start_program(25);
    changes_made = 1;
    strcpy(config.banner, "being edited");
    push_keys("Lnosuch<Enter>");
    headless_push_check([] { EXPECT_TRUE(screen_shows("Unable to open nosuch.CFG")); });
    push_keys("<Enter>");
    headless_push_check([] {
        EXPECT_TRUE(screen_shows("Config Filename"));
        EXPECT_EQ(screen_chars(6, 11, 7), "nosuch ");
        EXPECT_STREQ(config.banner, "being edited") << "a failed load changes nothing";
    });
    // Corrected at the end of the typed text, the load succeeds.
    std::ofstream("nosuch2.cfg") << std::string("\x80\x03\x00\x94\x01\x00\xFF\x00\x00", 9);
    push_keys("<Right><Right><Right><Right><Right><Right>2<Enter>");
    headless_push_check([] { EXPECT_EQ(screen_chars(5, 59, 16), "   NOSUCH2.CFG  "); });
    run_session("x<Down><Enter>");
    EXPECT_EQ(changes_made, 1);
    EXPECT_EQ(tone_kinds(), "4");
}

} // namespace
