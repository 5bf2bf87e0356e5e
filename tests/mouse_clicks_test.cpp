// The mouse in every window, driven through the whole program on the
// headless machine: each row clicks or turns the wheel somewhere, looks at
// the screen once, leaves, and checks what was stored. Every row must run
// silently: the mouse never sounds a tone.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "bindings/color_editor.h"
#include "config/defaults.h"
#include "session_harness.h"
#include "toolkit/help_topics.h"

namespace {

using session::push_keys;
using session::screen_chars;
using session::screen_shows;

constexpr int ANYWHERE = -1;

struct Case {
    const char *what;
    bool changed;                     // start with unsaved changes (the exit question comes)
    std::string keys;                 // up to the look at the screen
    int row;                          // where `shows` must stand, or ANYWHERE
    std::string shows;                // "" = no look
    std::string lacks;                // must be nowhere on the screen then ("" = none)
    std::string leave;                // keys that end the program from there
    std::function<bool(void)> stored; // what holds afterwards (null = nothing)
};

std::string repeat(const char *keys, int n)
{
    std::string all;
    for (int i = 0; i < n; i++)
        all += keys;
    return all;
}

// A help line as the viewer shows it, without its leading blanks.
std::string help_text(int topic, int line)
{
    std::string text = help_topics[topic][line];
    return text.substr(text.find_first_not_of("\t "));
}

uint8_t next_foreground(uint8_t a) { return static_cast<uint8_t>((a & 0xF0) | ((a + 1) & 0x0F)); }

// Region C of the table the colour editor worked on is one foreground on.
bool region_c_stepped(void)
{
    return config.color_tables[current_table][2] ==
           next_foreground(default_color_tables[current_table][2]);
}

void look(int row, const std::string &shows, const std::string &lacks)
{
    std::string screen = headless_screen_text();
    if (!shows.empty() && row == ANYWHERE) {
        EXPECT_TRUE(screen_shows(shows)) << "wanted: " << shows << "\n" << screen;
    }
    if (!shows.empty() && row != ANYWHERE) {
        EXPECT_NE(screen_chars(row, 0, 80).find(shows), std::string::npos)
            << "row " << row << " wanted: " << shows << "\n"
            << screen;
    }
    if (!lacks.empty()) {
        EXPECT_FALSE(screen_shows(lacks)) << "still shown: " << lacks << "\n" << screen;
    }
}

// Where things stand on 25 lines: the main menu's entries on rows 4 to 7
// from column 6; Configure clicked opens the topic menu's entries on rows
// 7 to 15 from column 11; a topic typed by its letter then opens its editor
// at row 8, column 15 (text from row 9, column 16). The exit question's
// choices are on rows 18 to 20 from column 44; F1 in the main menu shows
// help whose first text row is row 3.
const std::string CONFIGURE = "<Click 8,5>";
// Esc in the main menu, then "Ignore changes and exit".
const std::string EXIT_IGNORING = "<Esc><Down><Enter>";

TEST(MouseClicks, EveryWindow)
{
    const std::string args_typed(45, 'a');
    // clang-format off
    const Case cases[] = {
        // The main menu: a click chooses, nothing else leaves the program.
        {"main menu: a click on an entry chooses it", false, CONFIGURE, ANYWHERE,
         "command line Parameters", "", "<Esc><Esc>", nullptr},
        {"main menu: a click outside or a right click does nothing", false,
         "<Click 60,20><RightClick 8,5><MiddleClick 8,5>", ANYWHERE, "Load configuration file",
         "command line Parameters", "<Esc>", nullptr},
        {"main menu: a click on eXit leaves", false, "<Press 8,7>", ANYWHERE, "", "", "",
         nullptr},

        // Menus and lists.
        {"menu: the wheel moves the bar and stops at the last entry", false,
         CONFIGURE + repeat("<WheelDown 20,10>", 10) + "<Enter>", ANYWHERE, "MVN Banner String",
         "", "<Esc><Esc><Esc>", nullptr},
        {"menu: the wheel stops at the first entry", false, CONFIGURE + "<WheelUp><Enter>",
         ANYWHERE, "Command Line Parameters", "", "<Esc><Esc><Esc>", nullptr},
        {"menu: a click outside leaves it as Esc does", false, CONFIGURE + "<Click 60,20>",
         ANYWHERE, "Load configuration file", "command line Parameters", "<Esc>", nullptr},
        {"menu: a right click leaves it", false, CONFIGURE + "<RightClick 12,8>", ANYWHERE,
         "Load configuration file", "command line Parameters", "<Esc>", nullptr},
        {"menu: a click on its frame or with the middle button does nothing", false,
         CONFIGURE + "<Click 10,6><Click 35,9><MiddleClick 60,20>", ANYWHERE,
         "command line Parameters", "", "<Esc><Esc>", nullptr},
        {"menu: a click on the menu below closes only the top one", false,
         CONFIGURE + "<Click 8,4>", ANYWHERE, "Load configuration file", "Config Filename",
         "<Esc>", nullptr},
        {"list: the wheel scrolls a long list with the bar", false,
         CONFIGURE + "k" + repeat("<WheelDown>", 16), 6, "Select current entry", "",
         "<Esc><Esc><Esc>", nullptr},
        {"keystroke list: a click chooses that keystroke", false,
         CONFIGURE + "k<Enter>ek<Click 35,10>", ANYWHERE, "Cancel changes", "\x04 Ctrl SPACE",
         "<Esc><Esc><Esc>" + EXIT_IGNORING,
         [] { return config.bindings->keystroke == 0x21; }},
        {"keystroke list: the wheel moves the bar", false,
         CONFIGURE + "k<Enter>ek<WheelUp><Enter>", ANYWHERE, "Cancel changes", "",
         "<Esc><Esc><Esc>" + EXIT_IGNORING,
         [] { return config.bindings->keystroke == 0x820; }},

        // Message boxes: only a click on a choice answers.
        {"question: a stray click answers nothing", true,
         "<Esc><Click 5,22><RightClick 30,16><Click 30,16>", ANYWHERE,
         "Changes made and not saved", "", "<Down><Enter>", nullptr},
        {"question: a click on a choice chooses it", true, "<Esc><Press 46,19>", ANYWHERE, "",
         "", "", nullptr},
        {"question: a click on Cancel exit stays", true, "<Esc><Click 46,20>", ANYWHERE,
         "Load configuration file", "Changes made and not saved", "<Esc><Press 46,19>",
         nullptr},

        // Text fields.
        {"field: a click puts the cursor on that cell", false,
         CONFIGURE + "b<Click 20,9>X<F10>", ANYWHERE, "command line Parameters", "",
         "<Esc>" + EXIT_IGNORING, [] { return !strcmp(config.banner, "The Xuarvel Hennick "); }},
        {"field: a click past the end puts it at the end", false,
         CONFIGURE + "b<Click 45,9>X<F10>", ANYWHERE, "", "", "<Esc>" + EXIT_IGNORING,
         [] { return !strcmp(config.banner, "The Quarvel Hennick X"); }},
        {"field: the wheel and a click on the frame do nothing", false,
         CONFIGURE + "b<WheelDown 20,9><WheelUp><Click 15,8>X<F10>", ANYWHERE, "", "",
         "<Esc>" + EXIT_IGNORING, [] { return !strcmp(config.banner, "Xhe Quarvel Hennick "); }},
        {"field: a click outside leaves as Esc does", false, CONFIGURE + "bzz<Click 70,22>",
         ANYWHERE, "command line Parameters", "MVN Banner String", "<Esc><Esc>",
         [] { return !strcmp(config.banner, "The Quarvel Hennick ") && !changes_made; }},
        {"field: a right click leaves as Esc does", false, CONFIGURE + "bzz<RightClick 20,9>",
         ANYWHERE, "", "MVN Banner String", "<Esc><Esc>",
         [] { return !strcmp(config.banner, "The Quarvel Hennick ") && !changes_made; }},
        {"field: a click in a view scrolled sideways", false,
         CONFIGURE + "1" + args_typed + "<Click 16,9>X<F10>", ANYWHERE, "", "",
         "<Esc>" + EXIT_IGNORING,
         [] {
             return std::string(config.startup_args) ==
                    std::string(10, 'a') + "X" + std::string(34, 'a');
         }},
        {"field: a click on the other line, past its end", false,
         CONFIGURE + "3<Enter><Click 45,12>d<F10>", ANYWHERE, "", "",
         "<Esc><Esc>" + EXIT_IGNORING, [] { return !strcmp(config.sort_formats[0], "xnd"); }},

        // Help.
        {"help: the wheel scrolls three lines a notch", false, "<F1><WheelDown>", 3,
         help_text(1, 4), "", "<Esc><Esc>", nullptr},
        {"help: the wheel stops at the first line", false, "<F1><WheelDown><WheelUp><WheelUp>",
         3, help_text(1, 1), "", "<Esc><Esc>", nullptr},
        {"help: a click inside does nothing", false, "<F1><Click 40,10>", ANYWHERE, "HELP :", "",
         "<Esc><Esc>", nullptr},
        {"help: a click outside closes it", false, "<F1><Click 0,0>", ANYWHERE,
         "Load configuration file", "HELP :", "<Esc>", nullptr},
        {"help: a right click closes it", false, "<F1><RightClick 40,10>", ANYWHERE,
         "Load configuration file", "HELP :", "<Esc>", nullptr},
        {"help over a field: a click outside closes only the help", false,
         CONFIGURE + "b<F1><Click 0,0>", ANYWHERE, "MVN Banner String", "HELP :",
         "<Esc><Esc><Esc>", nullptr},

        // The colour editor: its menu chooses by a click; in the change
        // screen a click or the wheel picks the region the keys change.
        {"colours: a click on a region's line picks it", false,
         CONFIGURE + "c<Click 18,9><Click 10,9><Right>", ANYWHERE, "for background color", "",
         "<Esc><Esc><Esc>" + EXIT_IGNORING, region_c_stepped},
        {"colours: the wheel moves among the regions, stopping at the first", false,
         CONFIGURE + "c<Click 18,9><WheelUp><WheelDown><WheelDown><Right>", ANYWHERE, "", "",
         "<Esc><Esc><Esc>" + EXIT_IGNORING, region_c_stepped},
        {"colours: a click outside the list leaves the change screen", false,
         CONFIGURE + "c<Click 18,9><Click 60,12>", ANYWHERE, "Change colors",
         "for background color", "<Esc><Esc>" + EXIT_IGNORING, nullptr},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        session::start_program(25);
        changes_made = c.changed;
        push_keys(c.keys.c_str());
        int row = c.row;
        std::string shows = c.shows, lacks = c.lacks;
        if (!shows.empty() || !lacks.empty())
            headless_push_check([row, shows, lacks] { look(row, shows, lacks); });
        session::run_session(c.leave.c_str());
        EXPECT_EQ(session::tone_kinds(), "");
        EXPECT_EQ(windows_open, 0);
        if (c.stored) {
            EXPECT_TRUE(c.stored());
        }
    }
}

// A click ends the title box's wait, as a key does, and does nothing more.
TEST(MouseClicks, TitleTakesAClickAsAKey)
{
    session::fresh_machine(25);
    status_hold_count = 1;
    push_keys("<Click 8,5>");
    setup_screen();
    status_hold_count = 0;
    headless_push_check([] {
        look(ANYWHERE, "Load configuration file", "command line Parameters");
    });
    session::run_session("<Esc>");
    EXPECT_EQ(session::tone_kinds(), "");
}

} // namespace
