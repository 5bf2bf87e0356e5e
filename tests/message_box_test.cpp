// Message boxes and the error reporter, driven with scripted keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/frontend.h"
#include "platform/headless.h"
#include "shell/keyboard.h"
#include "shell/video.h"
#include "tests/dotted_screen.h"
#include "toolkit/alerts.h"
#include "toolkit/error_report.h"
#include "toolkit/message_box.h"
#include "toolkit/window.h"

namespace {

// These values are written into active_colors in SetUp, so the attribute checks compare known
// numbers; BAR marks the highlighted choice.
constexpr uint8_t FRAME = 0x1B, NORMAL = 0x17, BAR = 0x70;

struct MessageBoxTest : testing::Test {
    void SetUp() override
    {
        // The dotted screen makes any cell left drawn show as something other than '.', which
        // screen_untouched relies on.
        frontend_use_headless();
        dotted_screen();
        active_colors[COLOR_MENU_BOX] = FRAME;
        active_colors[COLOR_MENU_NORMAL] = NORMAL;
        active_colors[COLOR_MENU_SELECTED] = BAR;
        screen_rows = 25;
        // With screen_ready set, report_error skips the title box that
        // EarlyReportSetsTheScreenUpFirst checks.
        screen_ready = 1;
        tone_mask = 0x0F;
        discard_type_ahead = 0;
        // Without a hook, reports open real boxes.
        report_error_hook = nullptr;
    }
};

// Each shadow cell keeps its character in the low byte and its attribute in the high byte; both
// column bounds are included.
std::string shadow_text(int row, int from, int to)
{
    std::string text;
    for (int col = from; col <= to; col++)
        text += (char)(shadow.cells[row][col] & 0xFF);
    return text;
}

uint8_t shadow_char(int row, int col) { return (uint8_t)(shadow.cells[row][col] & 0xFF); }

bool screen_untouched(void)
{
    // All 50 rows are scanned whatever screen_rows says, so drawing past the set line count is
    // caught too.
    for (int row = 0; row < 50; row++)
        if (shadow_text(row, 0, 79) != std::string(80, '.'))
            return false;
    return true;
}

// Null-terminated, as every text and choice list passed to show_message_box is.
const char *const exit_choices[] = {"Save and exit", "Exit without saving", "Return", nullptr};

TEST_F(MessageBoxTest, GeometryOnEachLineCount)
{
    struct Case {
        uint16_t lines;
        int top;
    };
    // The box's top depends on the line count: 25 gives 14, 43 gives 28 and 50 gives 33.
    const Case cases[] = {{25, 14}, {43, 28}, {50, 33}};
    const char *const text[] = {"Changes made and not saved", nullptr};
    for (const Case &c : cases) {
        SCOPED_TRACE("lines " + std::to_string(c.lines));
        screen_rows = c.lines;
        int top = c.top;
        // The check is queued ahead of Esc, so it runs while the box waits. top is captured by
        // value.
        headless_push_check([top] {
            // Box: 35 wide and 6 high at column 20, ending with its shadow at 54.
            EXPECT_EQ(shadow_char(top, 20), 0xDA);
            EXPECT_EQ(shadow_char(top, 52), 0xBF);
            EXPECT_EQ(shadow_char(top + 4, 20), 0xC0);
            // 0x08 in the high byte is the shadow's attribute, one column right of the frame and
            // one row below it.
            EXPECT_EQ(shadow.cells[top + 1][54] >> 8, 0x08) << "shadow";
            EXPECT_EQ(shadow.cells[top + 5][30] >> 8, 0x08) << "shadow";
            EXPECT_EQ(shadow_char(top, 55), '.');
            EXPECT_EQ(shadow_text(top + 2, 24, 49), "Changes made and not saved");
            // Choices: a menu at the box's last row - 2, column 54 - 35 / 3.
            EXPECT_EQ(shadow_char(top + 3, 43), 0xDA);
            EXPECT_EQ(shadow_text(top + 4, 44, 56), "Save and exit");
            // The bar starts on the first choice.
            EXPECT_EQ(shadow.cells[top + 4][44] >> 8, BAR);
        });
        headless_push_named("Esc");
        // Esc answers -1, and the cells under the box and its menu are put back.
        EXPECT_EQ(show_message_box(text, exit_choices, 0), -1);
        EXPECT_TRUE(screen_untouched()) << "the box and its menu are gone";
    }
}

TEST_F(MessageBoxTest, TwoLinesAreDoubleSpaced)
{
    const char *const text[] = {"Drive A: not ready", "Insert a disk", nullptr};
    const char *const choices[] = {"RETRY", "CANCEL", nullptr};
    headless_push_check([] {
        // 18 characters: columns 28..54, 8 rows from row 14.
        EXPECT_EQ(shadow_char(14, 28), 0xDA);
        EXPECT_EQ(shadow_char(20, 28), 0xC0);
        EXPECT_EQ(shadow_text(16, 32, 49), "Drive A: not ready");
        EXPECT_EQ(shadow_text(18, 32, 44), "Insert a disk");
        // The row between the two text lines is left blank.
        EXPECT_EQ(shadow_text(17, 32, 44), std::string(13, ' '));
    });
    headless_push_named("Down");
    headless_push_named("Enter");
    // Down then Enter chooses the second choice, index 1.
    EXPECT_EQ(show_message_box(text, choices, 0), 1);
}

// Every choice shows, also on the shortest layout (-V24): there the
// RETRY/CANCEL box moves up a row so that CANCEL is not scrolled away; the
// boxes of the usual line counts stay where they are.
TEST_F(MessageBoxTest, EveryChoiceShowsOnEachLineCount)
{
    const char *const two_lines[] = {"Drive A: not ready", "Insert a disk", nullptr};
    const char *const one_line[] = {"Changes made and not saved", nullptr};
    const char *const retry_cancel[] = {"RETRY", "CANCEL", nullptr};
    struct Case {
        uint16_t lines;
        const char *const *text;
        const char *const *choices;
        int top, left; // the box's top-left corner
    } cases[] = {
        {24, two_lines, retry_cancel, 13, 28},
        {25, two_lines, retry_cancel, 14, 28},
        {24, one_line, exit_choices, 14, 20},
        {25, one_line, exit_choices, 14, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, " << c.choices[0]);
        screen_rows = c.lines;
        // Capturing c by reference holds, because the check runs inside show_message_box in the
        // same pass of the loop.
        headless_push_check([&c] {
            EXPECT_EQ(shadow_char(c.top, c.left), 0xDA);
            for (int k = 0; c.choices[k]; k++) {
                bool shown = false;
                // Every row up to the line count is searched, because the menu's row varies with
                // the layout.
                for (int row = 0; row < c.lines; row++)
                    shown =
                        shown || shadow_text(row, 0, 79).find(c.choices[k]) != std::string::npos;
                EXPECT_TRUE(shown) << c.choices[k];
            }
        });
        headless_push_named("Esc");
        EXPECT_EQ(show_message_box(c.text, c.choices, 0), -1);
        EXPECT_TRUE(screen_untouched());
    }
}

TEST_F(MessageBoxTest, Answers)
{
    const char *const text[] = {"Changes made and not saved", nullptr};
    struct Case {
        std::vector<const char *> keys;
        int answer;
    };
    // Up from the first choice wraps to the last, Space chooses as Enter does, and Ctrl+C cancels
    // as Esc does.
    const Case cases[] = {
        {{"Enter"}, 0},
        {{"Down", "Enter"}, 1},
        {{"Up", "Space"}, 2},
        {{"Esc"}, -1},
        {{"Ctrl+C"}, -1},
        {{"r", "Right", "Down", "Enter"}, 1}, // no hot letters, no arrows that choose
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys.front());
        for (const char *k : c.keys)
            headless_push_named(k);
        EXPECT_EQ(show_message_box(text, exit_choices, 0), c.answer);
        // No keys left means the box read every key, so ignored keys such as r and Right were
        // really read.
        EXPECT_EQ(headless_script_left(), 0u);
        EXPECT_TRUE(screen_untouched());
    }
}

// The name is 62 characters long, so the box starts at column 0 with its right corner at 68 and
// the text at columns 4 to 65.
TEST_F(MessageBoxTest, LongLineWidensTheBoxInsteadOfLeavingTheScreen)
{
    std::string name = "Unable to open /home/user/configurations/a-long-name/SHELL.CFG";
    const char *const text[] = {name.c_str(), nullptr};
    const char *const choices[] = {"Noted", nullptr};
    int length = (int)name.size();
    headless_push_check([&] {
        EXPECT_EQ(shadow_char(14, 0), 0xDA);
        EXPECT_EQ(shadow_char(14, length + 6), 0xBF);
        EXPECT_EQ(shadow_text(16, 4, 4 + length - 1), name);
    });
    headless_push_named("Enter");
    EXPECT_EQ(show_message_box(text, choices, 0), 0);
    EXPECT_TRUE(screen_untouched());
}

TEST_F(MessageBoxTest, ReportOfKindOneIsNoted)
{
    headless_push_check([] {
        EXPECT_EQ(shadow_text(16, 39, 49), "Write error");
        bool noted = false;
        for (int row = 14; row < 25; row++)
            noted = noted || shadow_text(row, 0, 79).find("Noted") != std::string::npos;
        EXPECT_TRUE(noted);
    });
    headless_push_named("Esc");
    // The kind ERROR_NOTED offers "Noted", and Esc closes the box as well.
    report_error(ERROR_NOTED, "Write error");
    EXPECT_TRUE(screen_untouched());
    const std::vector<HeadlessTone> &tones = headless_tones();
    // Two tones: the first is 1000 at 2 ticks, the second is 400.
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].frequency, 1000u);
    EXPECT_EQ(tones[0].ticks, 2u);
    EXPECT_EQ(tones[1].frequency, 400u);
}

TEST_F(MessageBoxTest, ReportGoesToTheHookWhenSet)
{
    // static, so the captureless lambda can reach it and still convert to the hook's function
    // pointer.
    static std::vector<std::string> seen;
    seen.clear();
    report_error_hook = [](int kind, const char *text) {
        seen.push_back(std::to_string(kind) + " " + text);
    };
    report_error(ERROR_NOTED, "Cfg read error");
    // Cleared before the assertions, so a failed ASSERT cannot leave the hook set.
    report_error_hook = nullptr;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "1 Cfg read error");
    EXPECT_TRUE(screen_untouched());
}

TEST_F(MessageBoxTest, FatalReportEndsWithCode13EvenOnEsc)
{
    // EXPECT_EXIT runs the block in a child process; the threadsafe style starts it afresh instead
    // of forking.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            headless_push_check([] {
                // The check writes to stderr, and the matcher needs to see that text in the
                // child's output.
                for (int row = 14; row < 25; row++)
                    if (shadow_text(row, 0, 79).find("Abort") != std::string::npos)
                        std::fprintf(stderr, "Abort offered\n");
            });
            headless_push_named("Esc");
            report_error(ERROR_FATAL, "Cfg file format error");
            std::exit(0);
        },
        testing::ExitedWithCode(13), "Abort offered");
}

TEST_F(MessageBoxTest, EarlyReportSetsTheScreenUpFirst)
{
    // With the screen not ready, report_error first sets the screen up, which shows the title box
    // before the report.
    screen_ready = 0;
    bool title_first = false, box_next = false;
    headless_push_check([&] {
        title_first = headless_screen_text().find("MRVNCFG Version 1.1") != std::string::npos;
    });
    headless_push_named("Enter"); // ends the title box
    headless_push_check([&] {
        box_next = headless_screen_text().find("Unknown keystroke value") != std::string::npos;
    });
    headless_push_named("Enter"); // "Noted"
    report_error(ERROR_NOTED, "Unknown keystroke value");
    // The report leaves the screen marked ready.
    EXPECT_EQ(screen_ready, 1);
    EXPECT_TRUE(title_first);
    EXPECT_TRUE(box_next);
}

} // namespace
