// F1 on every screen the program has: each screen is reached through the
// real main menu with scripted keys, F1 must show that screen's own help
// topic, Esc must give back the very same picture and cursor, and the
// screen must still answer the next key.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/defaults.h"
#include "platform/dos_files.h"
#include "platform/faults.h"
#include "platform/frontend.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "shell/critical.h"
#include "shell/keyboard.h"
#include "shell/main_screen.h"
#include "shell/status.h"
#include "shell/video.h"
#include "tests/fresh_machine.h"
#include "toolkit/alerts.h"
#include "toolkit/help_topics.h"
#include "toolkit/window.h"

namespace {

// Everything the user can see: characters, colours and the cursor.
struct Picture {
    std::string text;
    std::vector<std::string> attrs;
    uint8_t cursor_row, cursor_col, cursor_start, cursor_end;
};

Picture take_picture(void)
{
    Picture p{headless_screen_text(), {},           pc.cursor_row, pc.cursor_col,
              pc.cursor_start,        pc.cursor_end};
    for (int row = 0; row < screen_rows; row++)
        p.attrs.push_back(headless_attr_line(row));
    return p;
}

void expect_same_picture(const Picture &before, const Picture &after)
{
    EXPECT_EQ(after.text, before.text);
    for (int row = 0; row < screen_rows; row++)
        EXPECT_EQ(after.attrs[row], before.attrs[row]) << "colours of row " << row;
    EXPECT_EQ(after.cursor_row, before.cursor_row);
    EXPECT_EQ(after.cursor_col, before.cursor_col);
    EXPECT_EQ(after.cursor_start, before.cursor_start);
    EXPECT_EQ(after.cursor_end, before.cursor_end);
}

bool same_picture(const Picture &a, const Picture &b)
{
    return a.text == b.text && a.attrs == b.attrs && a.cursor_row == b.cursor_row &&
           a.cursor_col == b.cursor_col;
}

// The title that stands after " HELP : " on a frame's top edge, up to the
// frame line that follows it; empty when no help window is up.
std::string help_title_on_screen(void)
{
    static const char MARK[] = " HELP : ";
    for (int row = 0; row < screen_rows; row++) {
        for (int col = 0; col + 8 < 80; col++) {
            int k = 0;
            while (MARK[k] && headless_char_at(row, col + k) == (uint8_t)MARK[k])
                k++;
            if (MARK[k])
                continue;
            // The title starts five columns in from the window's corner.
            if (col < 5 || headless_char_at(row, col - 5) != 0xDA)
                continue;
            std::string title;
            for (int c = col + k;
                 c < 80 && headless_char_at(row, c) != 0xC4 && headless_char_at(row, c) != 0xBF;
                 c++)
                title += (char)headless_char_at(row, c);
            return title;
        }
    }
    return "";
}

// Starts the machine as the program does: defaults, the screen set-up with
// its title box (a key sends it away), an empty status window.
void start_program(const char *title_key = "Space", int lines = 25)
{
    frontend_use_headless();
    headless_reset();
    pc_reset();
    session::set_display_lines(lines);
    fault_reset();
    reset_to_defaults(); // the lists and the quick lines of an earlier run go
    changes_made = 0;
    current_file_name[0] = 0;
    screen_ready = 0;
    tone_mask = 7;
    discard_type_ahead = 0;
    status_hold_count = 1;
    headless_push_named(title_key); // the title box
    setup_screen();
    status_hold_count = 0;
}

// The main screen's two windows live for a whole run of the program; a test
// runs it many times, so it gives them back between runs.
void end_program(void)
{
    close_window(main_window);
    close_window(status_window);
}

// Key names as headless_push_named knows them; anything else is typed as text.
void push_keys(const std::vector<const char *> &keys)
{
    for (const char *key : keys)
        if (!headless_push_named(key))
            headless_push_text(key);
}

struct Screen {
    const char *name;
    std::vector<const char *> keys_in; // from the main menu to the screen
    const char *shows;                 // a text that proves the keys got there
    int topic;
    const char *title;                  // the title its help must show
    const char *probe;                  // after the help, a key that must change the picture
    std::vector<const char *> keys_out; // from the screen until the program ends
};

// Keys are hot letters of the main menu (Load, Configure, Save), the topic
// menu (Parameters, Colors, Sort, Formats, Key bindings, Overrides, Quick
// lines, Default DOS command, Banner) and the menus below it. The error box
// is reached with a load of a file that cannot exist; the exit question with
// a banner accepted unchanged, which counts as a change. The probe shows the
// window still answers after the help: a menu's bar moves, an editor takes
// a character (which the keys out then throw away with Esc).
// clang-format off
const Screen screens[] = {
    {"main menu", {}, "eXit", 1, "MRVNCFG Main Menu", "Down", {"Esc"}},
    {"load prompt", {"L"}, "Config Filename", 2, "Load Configuration File", "x",
     {"Esc", "Esc"}},
    {"save prompt", {"S"}, "Config Filename", 4, "Save Configuration File", "x",
     {"Esc", "Esc"}},
    {"topic menu", {"C"}, "mvn Banner", 3, "Configuration Topic Menu", "Down", {"Esc", "Esc"}},
    {"start-up arguments", {"C", "P"}, "Command Line Parameters", 6,
     "Morvane Startup Command Line Arguments", "x", {"Esc", "Esc", "Esc"}},
    {"sort list", {"C", "S", "Down"}, "dOs order", 8, "Set Sort Order", "Down",
     {"Esc", "Esc", "Esc"}},
    {"sort entry", {"C", "S", "Enter", "Down", "End"}, "Sort Description and Format", 8,
     "Set Sort Order", "x", {"Esc", "Esc", "Esc", "Esc"}},
    {"display list", {"C", "F", "Down"}, "filename-Size", 9, "Directory Display Format", "Down",
     {"Esc", "Esc", "Esc"}},
    {"display entry", {"C", "F", "Enter", "Right", "Right"}, "Dir Description and Format", 9,
     "Directory Display Format", "x", {"Esc", "Esc", "Esc", "Esc"}},
    {"banner", {"C", "B", "End"}, "MVN Banner String", 13, "Morvane Banner String", "x",
     {"Esc", "Esc", "Esc"}},
    {"banner in insert mode", {"C", "B", "End", "Ins"}, "MVN Banner String", 13,
     "Morvane Banner String", "x", {"Esc", "Esc", "Esc"}},
    {"colour menu", {"C", "C"}, "caNcel changes", 7,
     "Changing Color Settings For The Color Tables", "Down", {"Esc", "Esc", "Esc"}},
    {"colour table menu", {"C", "C", "P"}, "Gray color-table", 7,
     "Changing Color Settings For The Color Tables", "Down",
     {"Esc", "Esc", "Esc", "Esc"}},
    {"colour change screen", {"C", "C", "C", "Down"}, "for background color", 7,
     "Changing Color Settings For The Color Tables", "Down",
     {"Esc", "Esc", "Esc", "Esc", "Down", "Enter"}},
    {"key-binding list", {"C", "K"}, "Select popup window", 10, "Keyboard Key Bindings",
     "Down", {"Esc", "Esc", "Esc"}},
    {"key-binding operations menu", {"C", "K", "Enter"}, "Append after", 10,
     "Keyboard Key Bindings", "Down", {"Esc", "Esc", "Esc", "Esc"}},
    {"binding entry menu", {"C", "K", "Enter", "Enter"}, "MatchString", 10,
     "Keyboard Key Bindings", "Down", {"Esc", "Esc", "Esc", "Esc"}},
    {"binding label", {"C", "K", "Enter", "Enter", "L"}, "Cfg Menu Label", 10,
     "Keyboard Key Bindings", "x", {"Esc", "Esc", "Esc", "Esc", "Esc"}},
    {"binding matchlist", {"C", "K", "Enter", "Enter", "M"}, "Match Specificati", 10,
     "Keyboard Key Bindings", "x", {"Esc", "Esc", "Esc", "Esc", "Esc"}},
    {"keystroke picker", {"C", "K", "Enter", "Enter", "K"}, "Ctrl SPACE", 10,
     "Keyboard Key Bindings", "Down", {"Esc", "Esc", "Esc", "Esc", "Esc"}},
    {"command set", {"C", "K", "Enter", "Enter", "C"}, "Command Lines", 0,
     "Keybinding - Command Lines", "x", {"Esc", "Esc", "Esc", "Esc", "Esc"}},
    {"binding help text", {"C", "K", "Enter", "Enter", "H"}, "Binding Help Text", 10,
     "Keyboard Key Bindings", "x", {"Esc", "Esc", "Esc", "Esc", "Esc"}},
    {"binding flag menu", {"C", "K", "Enter", "Enter", "F"}, "sKip to cursor", 5,
     "Flag Settings", "Down", {"Esc", "Esc", "Esc", "Esc", "Esc"}},
    {"binding value menu", {"C", "K", "Enter", "Enter", "F", "Enter"}, "switch, Don't save",
     5, "Flag Settings", "Down", {"Esc", "Esc", "Esc", "Esc", "Esc", "Esc"}},
    {"override list", {"C", "O"}, "kqwpatch.exe", 11, "Command Overrides", "Down",
     {"Esc", "Esc", "Esc"}},
    {"override operations menu", {"C", "O", "Enter"}, "Paste before", 11, "Command Overrides",
     "Down", {"Esc", "Esc", "Esc", "Esc"}},
    {"override entry menu", {"C", "O", "Enter", "Enter"}, "Program name", 11,
     "Command Overrides", "Down", {"Esc", "Esc", "Esc", "Esc"}},
    {"override program name", {"C", "O", "Enter", "Enter", "P"}, "\u2500Program\u2500", 11,
     "Command Overrides", "x", {"Esc", "Esc", "Esc", "Esc", "Esc"}},
    {"override flag menu", {"C", "O", "Enter", "Enter", "F"}, "sWap out MVN", 5,
     "Flag Settings", "Down", {"Esc", "Esc", "Esc", "Esc", "Esc"}},
    {"override value menu", {"C", "O", "Enter", "Enter", "F", "Enter"}, "switch, Don't save",
     5, "Flag Settings", "Down", {"Esc", "Esc", "Esc", "Esc", "Esc", "Esc"}},
    {"quick-line editor of an empty block", {"C", "Q"}, "Quick Character/Command Line", 12,
     "Quick Line Setup", "x", {"Esc", "Esc", "Esc", "Down", "Enter"}},
    {"quick-line list", {"C", "Q", "A", "Down", "cd", "F10", "Q"}, "A  cd", 12,
     "Quick Line Setup", "Enter", {"Esc", "Esc", "Esc", "Esc", "Down", "Enter"}},
    {"quick-line operations menu", {"C", "Q", "A", "Down", "cd", "F10", "Q", "Enter"}, "Delete",
     10, "Keyboard Key Bindings", "Down", {"Esc", "Esc", "Esc", "Esc", "Down", "Enter"}},
    {"quick-line entry editor", {"C", "Q", "A", "Down", "cd", "F10", "Q", "Enter", "Enter"},
     "Quick Character/Command Line", 12, "Quick Line Setup", "x",
     {"Esc", "Esc", "Esc", "Esc", "Down", "Enter"}},
    {"default command menu", {"C", "D"}, "Command line", 14, "Default Command Line", "Down",
     {"Esc", "Esc", "Esc"}},
    {"default command flag menu", {"C", "D", "F"}, "Pause on completion", 5, "Flag Settings",
     "Down", {"Esc", "Esc", "Esc", "Esc"}},
    {"default command value menu", {"C", "D", "F", "Enter"}, "switch, Don't save", 5,
     "Flag Settings", "Down", {"Esc", "Esc", "Esc", "Esc", "Esc"}},
    {"default command line", {"C", "D", "C"}, "Default DOS Command", 0,
     "Keybinding - Command Lines", "x", {"Esc", "Esc", "Esc", "Esc"}},
    {"unknown keystroke box",
     {"C", "K", "End", "Up", "Up", "Up", "Up", "Enter", "Enter", "K"},
     "Unknown keystroke value", 0, "Keybinding - Command Lines", nullptr,
     {"Esc", "Esc", "Esc", "Esc", "Esc", "Esc"}},
    {"error box", {"L", "/no/such/dir/x", "Enter"}, "Unable to open", 0,
     "Keybinding - Command Lines", nullptr, {"Esc", "Esc", "Esc"}},
    {"exit question", {"C", "B", "F10", "Esc", "Esc"}, "Changes made and not saved", 1,
     "MRVNCFG Main Menu", "Down", {"Enter"}},
};
// clang-format on

// Runs the program to the screen, presses F1 and Esc there, then the probe
// key, and leaves.
void check_help_on(const Screen &s)
{
    ASSERT_STREQ(help_topics[s.topic][0], s.title);
    push_keys(s.keys_in);
    Picture before{};
    std::string title;
    Picture after{};
    Picture probed{};
    headless_push_check([&] { before = take_picture(); });
    headless_push_named("F1");
    headless_push_check([&] { title = help_title_on_screen(); });
    headless_push_named("Esc");
    headless_push_check([&] { after = take_picture(); });
    if (s.probe) {
        push_keys({s.probe});
        headless_push_check([&] { probed = take_picture(); });
    }
    push_keys(s.keys_out);
    run_main_screen();
    EXPECT_EQ(headless_script_left(), 0u) << "the keys did not lead where they should";
    EXPECT_NE(before.text.find(s.shows), std::string::npos) << before.text;
    EXPECT_EQ(title, s.title);
    expect_same_picture(before, after);
    if (s.probe) {
        EXPECT_FALSE(same_picture(probed, before)) << s.probe << " did nothing after the help";
    }
    end_program();
}

// On 25 lines, and on 50 where the help window and the pulled-up lists
// stand elsewhere.
TEST(HelpWiring, EveryScreenShowsItsTopicAndComesBackUnchanged)
{
    for (int lines : {25, 50}) {
        for (const Screen &s : screens) {
            SCOPED_TRACE(std::string(s.name) + " on " + std::to_string(lines) + " lines");
            start_program("Space", lines);
            check_help_on(s);
        }
    }
}

// The critical-error box shares topic 0 with the error reports. A save onto
// a write-protected disk brings it up; CANCEL then fails the save.
TEST(HelpWiring, CriticalErrorBoxShowsTopicZero)
{
    start_program();
    install_handlers();
    fault_file_error_at(FAULT_CREATE, 1, DOS_WRITE_PROTECTED);
    // clang-format off
    check_help_on({"critical-error box", {"S", "x", "Enter"}, "RETRY", 0,
                   "Keybinding - Command Lines", "Down", {"Enter", "Enter", "Esc"}});
    // clang-format on
    remove_handlers();
    fault_reset();
}

// The title box knows no help: F1 there only sends it away, like any key,
// and is not passed on to the main menu.
TEST(HelpWiring, TitleBoxTakesF1AsAnyKey)
{
    start_program("F1");
    std::string title = "not looked at";
    headless_push_check([&] { title = help_title_on_screen(); });
    push_keys({"Esc"});
    run_main_screen();
    EXPECT_EQ(headless_script_left(), 0u);
    EXPECT_EQ(title, "");
    end_program();
}

// A LineList as text, its lines joined by '|'.
std::string line_list(const char *list)
{
    std::string text;
    for (const char *line = list; line && *line; line += strlen(line) + 1)
        text += std::string(line) + "|";
    return text;
}

// What the help texts promise of the keys, tried in whole sessions: each
// row names its topic and the promise, the keys that act on it (from the
// main menu until the program ends) and what must hold afterwards.
struct Promise {
    int topic;
    const char *promise;
    std::vector<const char *> keys;
    std::function<void(void)> check;
};

// Keys from the main menu into the first default binding's entry menu
// ("Select all entries", on Ctrl SPACE, command line "sel @ *.*").
#define FIRST_BINDING "C", "K", "Enter", "Enter"
// From that entry menu back out, past the exit question (Ignore changes).
#define LEAVE_BINDING "Esc", "Esc", "Esc", "Esc", "Down", "Enter"

// clang-format off
const Promise promises[] = {
    {0, "an empty line between two others is kept as a single space",
     {FIRST_BINDING, "C", "Down", "Down", "x", "F10", LEAVE_BINDING},
     [] { EXPECT_EQ(line_list(config.bindings->command_set), "sel @ *.*| |x|"); }},
    {1, "a file that cannot be read leaves every setting as it was",
     {"C", "B", "x", "F10", "Esc", "L", "/no/such/dir/x", "Enter", "Enter", "Esc", "Esc", "Down",
      "Enter"},
     [] { EXPECT_EQ(config.banner[0], 'x'); }},
    {10, "in the keystroke picker Space chooses as Enter does (the row after Ctrl SPACE is !)",
     {FIRST_BINDING, "K", "Down", "Space", LEAVE_BINDING},
     [] { EXPECT_EQ(config.bindings->keystroke, 0x21); }},
};
// clang-format on

TEST(HelpWiring, HelpTextsKeepTheirPromises)
{
    for (const Promise &p : promises) {
        SCOPED_TRACE(std::to_string(p.topic) + ": " + p.promise);
        start_program();
        push_keys(p.keys);
        run_main_screen();
        EXPECT_EQ(headless_script_left(), 0u);
        p.check();
        end_program();
    }
}

// The one-line editors type into the text: F1 there must not leave a mark in
// the text, and the cursor must come back to the point being edited.
TEST(HelpWiring, EditorKeepsTextAndEditPointAcrossHelp)
{
    start_program();
    push_keys({"C", "B", "Home", "Right", "Right"});
    uint8_t row = 0, col = 0;
    headless_push_check([&] { row = pc.cursor_row, col = pc.cursor_col; });
    push_keys({"F1", "PgDn", "End", "Esc"});
    headless_push_check([&] {
        EXPECT_EQ(pc.cursor_row, row);
        EXPECT_EQ(pc.cursor_col, col);
    });
    push_keys({"!", "F10", "Esc", "Esc", "Down", "Enter"}); // accepted; the exit question: Ignore
    std::string before = config.banner;
    run_main_screen();
    EXPECT_EQ(headless_script_left(), 0u);
    before[2] = '!'; // the editor starts in overtype
    EXPECT_EQ(std::string(config.banner), before);
    end_program();
}

} // namespace
