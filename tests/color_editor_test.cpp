// The colour editor driven with scripted keys on the headless machine: the
// colour steps, the menu's working copies, and the simulated shell screen
// read back cell by cell.
#include "bindings/color_editor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bindings/color_sample.h"
#include "config/config_file.h"
#include "platform/cp437.h"
#include "session_harness.h"
#include "shell/main_screen.h"

namespace {

using session::push_keys;
using session::screen_shows;
using session::start_program;
using session::tone_kinds;

const ColorTable &DEFAULT_COLOR = default_color_tables[1];

// Runs the editor from a freshly started program with its menu where the
// topic menu puts it; every key must be used by the time it returns.
void run_colors(const char *keys)
{
    push_keys(keys);
    headless_clear_tones();
    uint16_t hold = status_hold_count;
    edit_colors(8, 15);
    EXPECT_EQ(headless_script_left(), 0u) << "the editor was left before the keys ran out";
    EXPECT_EQ(status_hold_count, hold) << "the status window is still held";
    EXPECT_EQ(sample_window, nullptr);
}

std::string hex(const uint8_t *bytes, int n)
{
    std::string text;
    char two[4];
    for (int i = 0; i < n; i++) {
        snprintf(two, sizeof two, "%02X ", bytes[i]);
        text += two;
    }
    return text;
}

// ---- colour steps -------------------------------------------------------------

TEST(ColorEditor, ChangeScreenStepsTheRegionUnderTheCursor)
{
    struct Case {
        const char *what;
        uint16_t flashing;
        int region;
        uint8_t before;
        const char *keys; // in the change screen, on region A
        uint8_t after;
    };
    // clang-format off
    const Case cases[] = {
        {"Right: white to black, background kept", 0, 0, 0x1F, "<Right>", 0x10},
        {"Left: black to white", 0, 0, 0x10, "<Left>", 0x1F},
        {"Right keeps the blink bit", 0, 0, 0x8F, "<Right>", 0x80},
        {"Ctrl+Right on grey, no flashing: wraps to black, bit 7 clear", 0, 0, 0x7F,
         "<Ctrl+Right>", 0x0F},
        {"Ctrl+Right keeps the blink bit without flashing", 0, 0, 0xF0, "<Ctrl+Right>", 0x80},
        {"Ctrl+Left from black wraps to grey, no flashing", 0, 0, 0x00, "<Ctrl+Left>", 0x70},
        {"Ctrl+Right with flashing: into the blink bit", 1, 0, 0x7F, "<Ctrl+Right>", 0x8F},
        {"and on", 1, 0, 0x7F, "<Ctrl+Right><Ctrl+Right>", 0x9F},
        {"and round from 0xFF to 0x0F", 1, 0, 0xFF, "<Ctrl+Right>", 0x0F},
        {"Ctrl+Left from black with flashing", 1, 0, 0x00, "<Ctrl+Left>", 0xF0},
        {"Shift+Right acts as Ctrl+Right", 0, 0, 0x10, "<Shift+Right>", 0x20},
        {"Shift+Left acts as Ctrl+Left", 0, 0, 0x10, "<Shift+Left>", 0x00},
        {"Down moves to region B", 0, 1, 0x1F, "<Down><Right>", 0x10},
        {"Up from A wraps to N", 0, 13, 0x1F, "<Up><Right>", 0x10},
        {"Down from N wraps to A", 0, 0, 0x1F, "<Up><Down><Right>", 0x10},
        {"End goes to N, Home back to A", 0, 0, 0x1F, "<End><Home><Right>", 0x10},
        {"End goes to N", 0, 13, 0x1F, "<Down><End><Right>", 0x10},
        {"sixteen Rights come round", 0, 0, 0x1F, "<Right><Right><Right><Right><Right><Right>"
         "<Right><Right><Right><Right><Right><Right><Right><Right><Right><Right>", 0x1F},
        {"PadEnter leaves", 0, 0, 0x1F, "<Right><PadEnter>", 0x10},
        {"Ctrl+C leaves", 0, 0, 0x1F, "<Right><Ctrl+C>", 0x10},
        {"Enter leaves", 0, 0, 0x1F, "<Right><Enter>", 0x10},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start_program(25);
        flashing_allowed = c.flashing;
        config.color_tables[1][c.region] = c.before;
        ColorTable expected;
        memcpy(expected, config.color_tables[1], sizeof expected);
        expected[c.region] = c.after;
        // "Change colors", the keys, leave the change screen, keep with Esc.
        std::string keys = std::string("C") + c.keys;
        if (keys.find("Enter>") == std::string::npos && keys.find("Ctrl+C>") == std::string::npos)
            keys += "<Esc>";
        run_colors((keys + "<Esc>").c_str());
        EXPECT_EQ(hex(config.color_tables[1], 14), hex(expected, 14));
        EXPECT_EQ(hex(config.color_tables[0], 14), hex(default_color_tables[0], 14));
        EXPECT_EQ(changes_made, 1);
    }
    flashing_allowed = 0;
}

TEST(ColorEditor, ChangeScreenRefusesOtherKeys)
{
    start_program(25);
    run_colors("C<Right>x<PgDn><Tab><Esc><Esc>");
    EXPECT_EQ(tone_kinds(), "222");
    EXPECT_EQ(config.color_tables[1][0], 0x1F);
}

// ---- the menu and its working copies ---------------------------------------------

TEST(ColorEditor, MenuKeepsOrForgetsTheWorkingCopies)
{
    // B&W, Color and Gray each with a known change on region A.
    struct Case {
        const char *what;
        const char *keys;
        const char *bw, *color, *gray; // region A to C afterwards
        uint16_t changes;
    };
    // clang-format off
    const Case cases[] = {
        {"Esc at once keeps everything, no change", "<Esc>", "07 0F 07 ", "1E 1F 17 ",
         "60 6F 60 ", 0},
        {"caNcel at once", "N", "07 0F 07 ", "1E 1F 17 ", "60 6F 60 ", 0},
        {"changes then caNcel", "C<Right><Down><Ctrl+Right><Esc>N", "07 0F 07 ", "1E 1F 17 ",
         "60 6F 60 ", 1},
        {"changes then caNcel by its digit", "C<Right><Enter>4", "07 0F 07 ", "1E 1F 17 ",
         "60 6F 60 ", 1},
        {"changes then Esc", "C<Right><Down><Ctrl+Right><Esc><Esc>", "07 0F 07 ", "1F 2F 17 ",
         "60 6F 60 ", 1},
        {"changes in two tables, Ctrl+C keeps both",
         "C<Right><Esc>PBC<Down><Down><Left><Esc><Ctrl+C>", "07 0F 06 ", "1F 1F 17 ",
         "60 6F 60 ", 1},
        {"picking the table already current counts", "P<Enter><Esc>", "07 0F 07 ", "1E 1F 17 ",
         "60 6F 60 ", 1},
        {"Esc in the table menu changes nothing", "P<Esc><Esc>", "07 0F 07 ", "1E 1F 17 ",
         "60 6F 60 ", 0},
        {"Gray by its digit, then changed", "P3C<Right><Esc><Esc>", "07 0F 07 ", "1E 1F 17 ",
         "61 6F 60 ", 1},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start_program(25);
        run_colors(c.keys);
        EXPECT_EQ(hex(config.color_tables[0], 3), c.bw);
        EXPECT_EQ(hex(config.color_tables[1], 3), c.color);
        EXPECT_EQ(hex(config.color_tables[2], 3), c.gray);
        EXPECT_EQ(changes_made, c.changes);
    }
}

TEST(ColorEditor, RestoreDefaultTouchesOnlyTheCurrentTable)
{
    start_program(25);
    for (int t = 0; t < 3; t++)
        memset(config.color_tables[t], 0x42, sizeof(ColorTable));
    // Change B&W, then pick Gray and restore it: the sample shows the
    // default Gray colours at once (region C fills the display).
    push_keys("PBC<Right><Esc>PGR");
    headless_push_check([] {
        EXPECT_EQ(headless_attr_at(2, 45), default_color_tables[2][2]);
        EXPECT_TRUE(screen_shows("Sample Grayscale Table"));
    });
    run_colors("<Esc>");
    ColorTable changed_bw;
    memset(changed_bw, 0x42, sizeof changed_bw);
    changed_bw[0] = 0x43;
    EXPECT_EQ(hex(config.color_tables[0], 14), hex(changed_bw, 14));
    ColorTable untouched;
    memset(untouched, 0x42, sizeof untouched);
    EXPECT_EQ(hex(config.color_tables[1], 14), hex(untouched, 14));
    EXPECT_EQ(hex(config.color_tables[2], 14), hex(default_color_tables[2], 14));
    EXPECT_EQ(changes_made, 1);
}

TEST(ColorEditor, StartsOnTheTableChosenAtStartUp)
{
    struct Case {
        uint8_t choice;
        int mono;
        const char *title;
    };
    // 4 keeps the program's own colours: the display in use decides.
    // clang-format off
    const Case cases[] = {
        {1, 0, "   Sample B&W Table   "},   {2, 0, "  Sample Color Table  "},
        {3, 0, "Sample Grayscale Table"},   {4, 0, "  Sample Color Table  "},
        {4, 1, "   Sample B&W Table   "},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        start_program(25);
        color_choice = c.choice;
        uint8_t mode = target_state.mode;
        target_state.mode = c.mono ? 7 : 3;
        std::string title = c.title;
        headless_push_check([title] { EXPECT_EQ(session::shadow_chars(1, 49, 22), title); });
        run_colors("<Esc>");
        target_state.mode = mode;
    }
}

TEST(ColorEditor, PickingATableRedrawsTheSampleInItsColours)
{
    start_program(25);
    color_choice = 1;
    push_keys("P");
    // The table menu marks B&W, the table current now.
    headless_push_check([] {
        EXPECT_TRUE(screen_shows("\x04 B&W color-table"));
        EXPECT_EQ(headless_attr_at(2, 45), default_color_tables[0][2]);
    });
    push_keys("C");
    headless_push_check([] {
        EXPECT_EQ(session::screen_chars(1, 49, 22), "  Sample Color Table  ");
        EXPECT_EQ(headless_attr_at(2, 45), DEFAULT_COLOR[2]);
        EXPECT_EQ(headless_attr_at(3, 46), DEFAULT_COLOR[0]);
    });
    run_colors("<Esc>");
    EXPECT_EQ(current_table, 1);
}

// A hot letter in the topic menu leaves its bar where it stood, so the
// editor's menu can open as low as row 16; the table menu, five rows further
// down, then opens above where there is no room below, with all three
// tables to pick from.
TEST(ColorEditor, TableMenuNearTheBottomStillOffersEveryTable)
{
    struct Case {
        int lines;
        int16_t row; // the editor's menu row
    } cases[] = {{25, 16}, {25, 15}, {24, 16}, {24, 14}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, row " << c.row);
        start_program(25);
        if (c.lines == 24)
            requested_lines = 24, setup_screen(); // a second set-up applies the option
        color_choice = 1;
        push_keys("P");
        headless_push_check([] {
            EXPECT_TRUE(screen_shows("B&W color-table"));
            EXPECT_TRUE(screen_shows("Color color-table"));
            EXPECT_TRUE(screen_shows("Gray color-table"));
        });
        push_keys("G<Esc>");
        headless_clear_tones();
        edit_colors(c.row, 15);
        EXPECT_EQ(headless_script_left(), 0u);
        EXPECT_EQ(current_table, 2) << "the Gray table was picked";
        EXPECT_EQ(sample_window, nullptr);
    }
}

// ---- the simulated display ------------------------------------------------------------

// The sample window's frame and inside, columns 0 to 31 (the shadow aside),
// for the default Color table with no region marked.
// clang-format off
const char *const sample_picture[23] = {
    "┌────  Sample Color Table  ────┐",
    "│                              │",
    "│ ┌─[A] Directory Box────────┐ │",
    "│ │┌─[B] Dir Box - Selected─┐│ │",
    "│ ││[C] normal  .fil        ││ │",
    "│ ││[D] cursor  .fil        ││ │",
    "│ ││[E] selected.fil        ││ │",
    "│ ││[F] curs-sel.fil        ││ │",
    "│ │└────────────────────────┘│ │",
    "│ │[G] Cmd> [H] Entered text │ │",
    "│ └──────────────────────────┘ │",
    "│                              │",
    "│ ┌─[I] Menu Box─────────────┐ │",
    "│ │[J] Normal entry          │ │",
    "│ │[K] Selected entry        │ │",
    "│ │[L] Select Char           │ │",
    "│ └──────────────────────────┘ │",
    "│                              │",
    "│ ┌─[M] Help Box─────────────┐ │",
    "│ │[N] Help text             │ │",
    "│ └──────────────────────────┘ │",
    "│                              │",
    "└──────────────────────────────┘",
};
// clang-format on

// The colour of each cell: a region's letter stands for its attribute in the
// table, '#' for the frame (colour 0 of the program's own colours).
// clang-format off
const char *const sample_colours[23] = {
    "################################",
    "#CCCCCCCCCCCCCCCCCCCCCCCCCCCCCC#",
    "#CAAAAAAAAAAAAAAAAAAAAAAAAAAAAC#",
    "#CABBBBBBBBBBBBBBBBBBBBBBBBBBAC#",
    "#CABCCCCCCCCCCCCCCCCCCCCCCCCBAC#",
    "#CABDDDDDDDDDDDDDDDDDDDDDDDDBAC#",
    "#CABEEEEEEEEEEEEEEEEEEEEEEEEBAC#",
    "#CABFFFFFFFFFFFFFFFFFFFFFFFFBAC#",
    "#CABBBBBBBBBBBBBBBBBBBBBBBBBBAC#",
    "#CAGGGGGGGGGHHHHHHHHHHHHHHHHHAC#",
    "#CAAAAAAAAAAAAAAAAAAAAAAAAAAAAC#",
    "#CCCCCCCCCCCCCCCCCCCCCCCCCCCCCC#",
    "#CIIIIIIIIIIIIIIIIIIIIIIIIIIIIC#",
    "#CIJJJJLJJJJJJJJJJJJJJJJJJJJJIC#",
    "#CIKKKKLKKKKKKKKKKKKKKKKKKKKKIC#",
    "#CILLLLLLLLLLLLLLLLLLLLLLLLLLIC#",
    "#CIIIIIIIIIIIIIIIIIIIIIIIIIIIIC#",
    "#CCCCCCCCCCCCCCCCCCCCCCCCCCCCCC#",
    "#CMMMMMMMMMMMMMMMMMMMMMMMMMMMMC#",
    "#CMNNNNNNNNNNNNNNNNNNNNNNNNNNMC#",
    "#CMMMMMMMMMMMMMMMMMMMMMMMMMMMMC#",
    "#CCCCCCCCCCCCCCCCCCCCCCCCCCCCCC#",
    "################################",
};
// clang-format on

constexpr int SAMPLE_TOP = 1, SAMPLE_LEFT = 44;

std::string utf8_cell(int row, int col)
{
    char bytes[4] = {};
    cp437_utf8(headless_char_at(row, col), bytes);
    return bytes;
}

// Compares the screen with the picture, with the marked region's label (or
// none for -1) flashing and its letter a diamond. Reports the first few
// cells that differ.
void expect_sample(const ColorTable &t, int marked)
{
    int faults = 0;
    for (int r = 0; r < 23; r++) {
        std::string want = sample_picture[r];
        size_t at = 0;
        for (int c = 0; c < 32; c++) {
            size_t len = (unsigned char)want[at] < 0x80   ? 1
                         : (unsigned char)want[at] < 0xE0 ? 2
                                                          : 3;
            std::string ch = want.substr(at, len);
            at += len;
            char letter = sample_colours[r][c];
            uint8_t attr = letter == '#' ? active_colors[0] : t[letter - 'A'];
            if (marked >= 0) {
                const ColorRegion &m = color_regions[marked];
                if (r == m.top && c >= m.label_col && c < m.label_col + 3) {
                    attr = (uint8_t)(t[marked] | 0x80);
                    if (c == m.label_col + 1)
                        ch = "♦";
                }
            }
            int row = SAMPLE_TOP + r, col = SAMPLE_LEFT + c;
            if ((utf8_cell(row, col) != ch || headless_attr_at(row, col) != attr) && faults++ < 5)
                ADD_FAILURE() << "sample row " << r << " column " << c << ": '"
                              << utf8_cell(row, col) << "' in " << std::hex
                              << (int)headless_attr_at(row, col) << ", wanted '" << ch << "' in "
                              << (int)attr;
        }
    }
}

TEST(ColorEditor, SampleMatchesTheShellScreenCellByCell)
{
    // 24 lines (-V24) is the smallest layout: the sample's frame then ends
    // on the last row.
    for (int lines : {25, 43, 24}) {
        SCOPED_TRACE(lines);
        start_program(lines);
        if (lines == 24)
            requested_lines = 24, setup_screen(); // a second set-up applies the option
        ASSERT_EQ(screen_rows, lines);
        // The menu shows the sample unmarked; the change screen marks A, then
        // after End the last region N; the list window holds 17 lines.
        headless_push_check([] { expect_sample(DEFAULT_COLOR, -1); });
        push_keys("C");
        headless_push_check([] {
            expect_sample(DEFAULT_COLOR, 0);
            EXPECT_EQ(headless_char_at(3, 5), 0xDA);
            EXPECT_EQ(headless_char_at(21, 5), 0xC0);
            EXPECT_EQ(session::screen_chars(20, 6, 14), "[N] Help: text");
            EXPECT_EQ(session::screen_chars(4, 6, 30),
                      std::string("<\x1B\x1A>      for foreground color"));
        });
        push_keys("<End>");
        headless_push_check([] { expect_sample(DEFAULT_COLOR, 13); });
        push_keys("<Esc>");
        // Back in the menu the mark has gone.
        headless_push_check([] { expect_sample(DEFAULT_COLOR, -1); });
        run_colors("<Esc>");
        EXPECT_EQ(changes_made, 1);
    }
}

TEST(ColorEditor, OnlyTheCursorLineIsHighlighted)
{
    struct Case {
        const char *keys;
        int line; // list line with the bar (3 = region A)
    };
    // clang-format off
    const Case cases[] = {
        {"", 3}, {"<Up>", 16}, {"<Up><Up>", 15}, {"<Down>", 4},
        {"<Up><Down>", 3}, {"<End>", 16}, {"<End><Home>", 3},
        {"<Home><Up><Up><Down><Down><Down>", 4},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        start_program(25);
        push_keys("C");
        push_keys(c.keys);
        int line = c.line;
        headless_push_check([line] {
            for (int i = 0; i < 17; i++) {
                uint8_t want = active_colors[i == line ? 10 : 9];
                for (int col = 6; col < 36; col++)
                    if (headless_attr_at(4 + i, col) != want) {
                        ADD_FAILURE() << "list line " << i << " column " << col;
                        break;
                    }
            }
        });
        run_colors("<Esc><Esc>");
    }
}

TEST(ColorEditor, BlackOnBlackRegionShowsNoMark)
{
    start_program(25);
    config.color_tables[1][3] = 0x00; // region D
    push_keys("C<Down><Down><Down>");
    headless_push_check([] { expect_sample(config.color_tables[1], -1); });
    push_keys("<Down>");
    headless_push_check([] { expect_sample(config.color_tables[1], 4); });
    run_colors("<Esc><Esc>");
}

TEST(ColorEditor, BlinkBitComesOutAsBlinkingAndStaysInTheTable)
{
    // Without flashing colours the background steps never touch bit 7, so
    // a table loaded with it keeps it through every step.
    start_program(25);
    config.color_tables[1][2] = 0x9E; // region C blinks: it fills the sample
    push_keys("C<Down><Down><Ctrl+Right><Ctrl+Right><Ctrl+Left><Right>");
    headless_push_check([] { EXPECT_EQ(headless_attr_at(2, 45), 0xAF); });
    run_colors("<Esc><Esc>");
    EXPECT_EQ(config.color_tables[1][2], 0xAF);
}

// The sample window covers the status window: its clock must not draw
// over the sample while the editor runs, and runs again once it has gone.
TEST(ColorEditor, StatusClockStandsStillUnderTheSample)
{
    start_program(25);
    std::string time_before, time_after;
    push_keys("C");
    headless_push_check([&] { time_before = session::screen_chars(4, 63, 8); });
    push_keys("C");
    headless_push_check([] { headless_advance_ms(5000); });
    push_keys("<Down>");
    headless_push_check([] {
        EXPECT_EQ(status_hold_count, 1);
        expect_sample(DEFAULT_COLOR, -1);
    });
    push_keys("C");
    headless_push_check([] { headless_advance_ms(5000); });
    push_keys("<Down>");
    headless_push_check([] { expect_sample(DEFAULT_COLOR, 1); });
    push_keys("<Esc><Esc>");
    headless_push_check([&] { time_after = session::screen_chars(4, 63, 8); });
    // Change colors counts as a change: the exit question, then Ignore.
    session::run_session("<Esc><Esc><Down><Enter>");
    EXPECT_EQ(status_hold_count, 0);
    EXPECT_EQ(time_before.size(), 8u);
    EXPECT_EQ(time_before[2], ':');
    EXPECT_NE(time_after, time_before);
}

TEST(ColorEditor, SavedColoursLoadBackByteForByte)
{
    start_program(25);
    flashing_allowed = 1;
    run_colors("C<Right><Down><Ctrl+Left><Ctrl+Left><End><Ctrl+Left><Esc>"
               "PBC<Up><Left><Esc>PGR<Esc>");
    flashing_allowed = 0;
    uint8_t edited[3][14];
    memcpy(edited, config.color_tables, sizeof edited);
    EXPECT_EQ(hex(edited[1], 14), "1F FF 17 1F 1B 1E 7F 70 74 70 4F 7F 79 61 ");
    EXPECT_EQ(edited[0][13], 0x7F);
    char dir[] = "/tmp/mrvncfg-colors-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string name = std::string(dir) + "/colors.cfg";
    ASSERT_EQ(save_config(name.c_str()), 1);
    set_defaults();
    ASSERT_EQ(load_config(name.c_str()), 1);
    for (int t = 0; t < 3; t++)
        EXPECT_EQ(hex(config.color_tables[t], 14), hex(edited[t], 14)) << "table " << t;
    std::string clean = "rm -rf '" + std::string(dir) + "'";
    EXPECT_EQ(system(clean.c_str()), 0);
}

// Without room for a window the editor goes on without it: no sample means
// no hold on the status window; no list window means no change screen.
TEST(ColorEditor, WindowsThatCannotOpen)
{
    start_program(25);
    fault_near_alloc_at(1); // the sample window
    headless_push_check([] {
        EXPECT_EQ(status_hold_count, 0);
        EXPECT_TRUE(screen_shows("caNcel changes"));
    });
    run_colors("<Esc>");
    start_program(25);
    fault_near_alloc_at(3); // sample, menu, then the change screen's list
    run_colors("C<Esc>");
    EXPECT_EQ(hex(config.color_tables[1], 14), hex(DEFAULT_COLOR, 14));
    fault_reset();
}

} // namespace
