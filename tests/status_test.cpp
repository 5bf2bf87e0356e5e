// The status window: date and time lines from the clock, the centred file
// name, the clock that redraws only on a new second, and the hold count.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/config.h"
#include "platform/frontend.h"
#include "platform/headless.h"
#include "shell/clock.h"
#include "shell/critical.h"
#include "shell/status.h"
#include "shell/video.h"
#include "tests/dotted_screen.h"
#include "toolkit/window.h"

namespace {

// Screen positions of the three lines: window (2, 58) plus (1, 2), (2, 5), (3, 1).
constexpr int DATE_ROW = 3, DATE_COL = 60;
constexpr int TIME_ROW = 4, TIME_COL = 63;
constexpr int NAME_ROW = 5, NAME_COL = 59;

std::string shadow_chars(int row, int col, int count)
{
    std::string text;
    for (int c = col; c < col + count; c++)
        text += (char)(shadow.cells[row][c] & 0xFF);
    return text;
}

struct StatusTest : testing::Test {
    void SetUp() override
    {
        frontend_use_headless();
        screen_rows = 25;
        dotted_screen();
        current_file_name[0] = 0;
        status_hold_count = 0;
        in_critical_box = 0;
        // As the main screen opens it.
        open_window(status_window, 2, 58, 5, 18, 0);
        fill_region(status_window, ' ', 0x30);
        draw_frame(status_window, STYLE_DOUBLE, 0x3F);
        last_time = clock_now_seconds();
    }
    void TearDown() override { close_window(status_window); }

    // Blots the time line out, so that a redraw shows.
    void blot_time() { shadow.cells[TIME_ROW][TIME_COL] = 0x0700 | 'X'; }
};

TEST_F(StatusTest, DateAndTimeLines)
{
    struct Case {
        int year, month, day, hour, minute, second;
        const char *date, *time;
    };
    const Case cases[] = {
        {1992, 12, 10, 9, 5, 3, " Thu Dec 10/92 ", "09:05:03"},
        {1993, 7, 5, 23, 59, 59, " Mon Jly 5/93 ", "23:59:59"},
        // From 2000 on the year keeps two digits, with a zero.
        {2026, 12, 12, 0, 0, 0, " Sat Dec 12/26 ", "00:00:00"},
        {2005, 12, 12, 12, 0, 9, " Mon Dec 12/05 ", "12:00:09"},
        {2000, 2, 29, 7, 0, 0, " Tue Feb 29/00 ", "07:00:00"},
        {2026, 9, 30, 18, 30, 0, " Wed Sep 30/26 ", "18:30:00"},
        {2005, 7, 5, 23, 59, 59, " Tue Jly 5/05 ", "23:59:59"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date);
        headless_set_clock(c.year, c.month, c.day, c.hour, c.minute, c.second);
        fill_region(status_window, ' ', 0x30);
        draw_frame(status_window, STYLE_DOUBLE, 0x3F);
        status_refresh(STATUS_DATE | 0x10);
        // The date begins in the same column whatever its length, and the
        // longest one ends just before the frame.
        EXPECT_EQ(shadow_chars(DATE_ROW, DATE_COL, (int)strlen(c.date)), c.date);
        EXPECT_EQ(shadow_chars(TIME_ROW, TIME_COL, 8), c.time);
        EXPECT_EQ(shadow.cells[DATE_ROW][75] & 0xFF, 0xBA) << "right frame intact";
        EXPECT_EQ(shadow.cells[DATE_ROW][DATE_COL] >> 8, 0x30) << "fill colour";
    }
}

TEST_F(StatusTest, FileNameCentredInSixteenColumns)
{
    struct Case {
        const char *stored, *shown, *stored_after;
    };
    const Case cases[] = {
        {"", "   ----------   ", ""},
        {"C:\\MRVN\\MRVN.CFG", "    MRVN.CFG    ", "C:\\MRVN\\MRVN.CFG"},
        {"c:\\mrvn\\mrvn.cfg", "    MRVN.CFG    ", "C:\\MRVN\\MRVN.CFG"},
        {"A.CFG", "      A.CFG     ", "A.CFG"},
        {"ABCDEFGHIJKL.CFG", "ABCDEFGHIJKL.CFG", "ABCDEFGHIJKL.CFG"},
        {"ABCDEFGHIJKLMNOP.CFG", "CDEFGHIJKLMNOP.C", "ABCDEFGHIJKLMNOP.CFG"},
        // On Linux the slash separates directories too.
        {"/tmp/work/new.cfg", "     NEW.CFG    ", "/TMP/WORK/NEW.CFG"},
        {"d:/a\\b.cfg", "      B.CFG     ", "D:/A\\B.CFG"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        strcpy(current_file_name, c.stored);
        status_refresh(STATUS_FILE);
        EXPECT_EQ(shadow_chars(NAME_ROW, NAME_COL, 16), c.shown);
        EXPECT_STREQ(current_file_name, c.stored_after);
    }
    // The longest name that can be stored loses both ends and stays inside.
    memset(current_file_name, 'N', FILE_NAME_SIZE - 1);
    current_file_name[FILE_NAME_SIZE - 1] = 0;
    current_file_name[30] = '<'; // the 16 shown begin at 76 / 2 - 8
    current_file_name[45] = '>';
    status_refresh(STATUS_FILE);
    EXPECT_EQ(shadow_chars(NAME_ROW, NAME_COL - 1, 18), "\xBA<NNNNNNNNNNNNNN>\xBA");
}

TEST_F(StatusTest, ClockRedrawsOnlyOnANewSecond)
{
    status_refresh(STATUS_DATE | STATUS_FILE | STATUS_TIME);
    blot_time();
    long presents = headless_present_count();
    headless_advance_ms(999); // 09:00:00.999
    status_refresh(STATUS_TIME);
    EXPECT_EQ(shadow.cells[TIME_ROW][TIME_COL] & 0xFF, 'X') << "same second: nothing drawn";
    headless_advance_ms(1); // 09:00:01
    status_refresh(STATUS_TIME);
    EXPECT_EQ(shadow_chars(TIME_ROW, TIME_COL, 8), "09:00:01");
    // A time-only refresh brings the display up to date itself.
    EXPECT_EQ(headless_char_at(TIME_ROW, TIME_COL + 7), '1');
    EXPECT_EQ(headless_present_count(), presents) << "video memory only; the key wait presents";
    // The date asked for redraws the time even within the same second.
    blot_time();
    status_refresh(STATUS_DATE);
    EXPECT_EQ(shadow_chars(TIME_ROW, TIME_COL, 8), "09:00:01");
}

// With output through the BIOS (-Vb) every cell written moves the cursor;
// the clock ticking while a text editor waits must leave the editor's
// cursor where it stood, and a parked cursor parked, in every output mode.
TEST_F(StatusTest, ClockTickLeavesTheCursorWhereItStood)
{
    const uint8_t modes[] = {OUT_BIOS, OUT_DIRECT, OUT_RETRACE | OUT_DIRECT};
    for (uint8_t mode : modes) {
        SCOPED_TRACE(int(mode));
        uint8_t saved_mode = shadow.output_mode;
        shadow.output_mode = mode;
        status_refresh(STATUS_DATE | STATUS_FILE | STATUS_TIME);
        refresh_screen();
        for (int row : {12, 50}) {
            place_cursor((uint16_t)row, 31, 0);
            headless_advance_ms(1000);
            status_refresh(STATUS_TIME);
            EXPECT_EQ(headless_char_at(TIME_ROW, TIME_COL),
                      shadow.cells[TIME_ROW][TIME_COL] & 0xFF);
            uint16_t r = 0, c = 0;
            read_cursor_position(0, &r, &c);
            EXPECT_EQ(r, row);
            EXPECT_EQ(c, 31);
        }
        shadow.output_mode = saved_mode;
    }
}

// The clock running past midnight takes the date along, also when the
// status window was held over midnight; a new second alone does not redraw it.
TEST_F(StatusTest, DateFollowsTheClockPastMidnight)
{
    struct Case {
        const char *what;
        int year, month, day;
        bool held;
        const char *before, *after;
    };
    const Case cases[] = {
        {"new day", 2026, 12, 12, false, " Sat Dec 12/26 ", " Sun Dec 13/26 "},
        // A shorter date leaves nothing of the longer one behind it.
        {"new year", 2005, 12, 31, false, " Sat Dec 31/05 ", " Sun Jan 1/06  "},
        {"held over midnight", 2026, 2, 28, true, " Sat Feb 28/26 ", " Sun Mar 1/26  "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        headless_set_clock(c.year, c.month, c.day, 23, 59, 58);
        fill_region(status_window, ' ', 0x30);
        status_refresh(STATUS_DATE | STATUS_FILE | STATUS_TIME);
        EXPECT_EQ(shadow_chars(DATE_ROW, DATE_COL, 15), c.before);
        shadow.cells[DATE_ROW][DATE_COL + 1] = 0x0700 | 'X'; // a redraw would put it right
        headless_advance_ms(1000);
        status_refresh(STATUS_TIME);
        EXPECT_EQ(shadow_chars(TIME_ROW, TIME_COL, 8), "23:59:59");
        EXPECT_EQ(shadow.cells[DATE_ROW][DATE_COL + 1] & 0xFF, 'X') << "same day: date left alone";
        if (c.held)
            status_hold(1, 2, 70);
        headless_advance_ms(c.held ? 3000 : 1000);
        status_refresh(STATUS_TIME);
        if (c.held)
            status_hold(0, 2, 70);
        status_refresh(STATUS_TIME);
        EXPECT_EQ(shadow_chars(DATE_ROW, DATE_COL, 15), c.after);
        EXPECT_EQ(shadow_chars(TIME_ROW, TIME_COL, 8), c.held ? "00:00:02" : "00:00:00");
        EXPECT_EQ(headless_char_at(DATE_ROW, DATE_COL + 1), c.after[1]) << "on the display too";
    }
}

TEST_F(StatusTest, HoldStopsEveryLine)
{
    struct Case {
        int16_t top, right;
        bool holds;
    };
    const Case cases[] = {
        {5, 61, true}, {0, 79, true}, {6, 61, false}, {5, 60, false}, {2, 40, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.top) + "," + std::to_string(c.right));
        status_hold(1, c.top, c.right);
        blot_time();
        headless_advance_ms(1000);
        status_refresh(STATUS_DATE | STATUS_FILE | STATUS_TIME);
        EXPECT_EQ((shadow.cells[TIME_ROW][TIME_COL] & 0xFF) == 'X', c.holds);
        status_hold(0, c.top, c.right);
        EXPECT_EQ(status_hold_count, 0);
        blot_time();
        headless_advance_ms(1000);
        status_refresh(STATUS_TIME);
        EXPECT_NE(shadow.cells[TIME_ROW][TIME_COL] & 0xFF, 'X') << "runs on after the close";
    }
    // Two covering windows: the clock waits for both to close.
    status_hold(1, 3, 70);
    status_hold(1, 4, 79);
    status_hold(0, 4, 79);
    blot_time();
    headless_advance_ms(1000);
    status_refresh(STATUS_TIME);
    EXPECT_EQ(shadow.cells[TIME_ROW][TIME_COL] & 0xFF, 'X');
    status_hold(0, 3, 70);
    // The critical-error box stops it too: no clock read inside DOS.
    in_critical_box = 1;
    status_refresh(STATUS_DATE);
    EXPECT_EQ(shadow.cells[TIME_ROW][TIME_COL] & 0xFF, 'X');
    in_critical_box = 0;
}

} // namespace
