// Windows, the shadow screen and the three ways of refreshing the display.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/faults.h"
#include "platform/frontend.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "tests/dotted_screen.h"
#include "toolkit/window.h"

namespace {

// Each test starts on the headless frontend with no faults armed and a freshly dotted shadow
// screen; the expectations below rely on every cell reading '.' with attribute 0x07 until
// something draws.
struct WindowTest : testing::Test {
    void SetUp() override
    {
        frontend_use_headless();
        fault_reset();
        dotted_screen();
    }
    void TearDown() override { fault_reset(); }
};

// Characters of a screen row of the shadow screen, columns from..to.
std::string shadow_text(int row, int from, int to)
{
    std::string text;
    // A cell holds its character in the low byte and its attribute in the high byte, so the mask
    // keeps only the character.
    for (int col = from; col <= to; col++)
        text += (char)(shadow.cells[row][col] & 0xFF);
    return text;
}

// A cell built as 0x13 << 8 | 'C' gives 0x13 here.
uint8_t shadow_attr(int row, int col) { return (uint8_t)(shadow.cells[row][col] >> 8); }

TEST_F(WindowTest, TextNeverReachesTheLastColumn)
{
    Window *w = nullptr;
    // The window covers screen rows 2..6 and columns 10..29, so window cell (1, 1) is screen cell
    // (3, 11).
    ASSERT_EQ(open_window(w, 2, 10, 5, 20, 0), 0);
    ASSERT_EQ(set_cursor(w, 1, 1), 0);
    put_string(w, "abcdefghijklmnopqrstuvwxyz");
    // Eighteen letters fill columns 11..28; column 29, the window's last, stays a dot and the rest
    // of the string is dropped.
    EXPECT_EQ(shadow_text(3, 10, 30), ".abcdefghijklmnopqr..");
    // The cursor stops on the last column, 19, without wrapping, and a character put there is not
    // drawn either.
    EXPECT_EQ(w->cursor_col, 19);
    put_char(w, 'Z');
    EXPECT_EQ(shadow_text(3, 29, 29), ".");

    // A refused cursor move leaves the text going to the old place.
    ASSERT_EQ(set_cursor(w, 2, 3), 0);
    // Row 5 equals the height and column 20 the width, so both are one past the window and
    // refused, as is a negative row.
    EXPECT_EQ(set_cursor(w, 5, 0), -1);
    EXPECT_EQ(set_cursor(w, 0, 20), -1);
    EXPECT_EQ(set_cursor(w, -1, 0), -1);
    put_string(w, "XY");
    EXPECT_EQ(shadow_text(4, 13, 14), "XY");
    EXPECT_EQ(shadow_attr(4, 13), 0x07); // text keeps the colours
    close_window(w);
}

TEST_F(WindowTest, RegionEndsAreExclusiveAndStayInsideTheWindow)
{
    Window *w = nullptr;
    // In a 6 by 10 window an end row of 6 or an end column of 10 is refused, as is any negative
    // start.
    ASSERT_EQ(open_window(w, 0, 0, 6, 10, 0), 0);
    struct Case {
        int16_t row, col, end_row, end_col;
        int result;
    } cases[] = {
        {1, 1, 6, 10, -1}, {-1, 0, 3, 3, -1}, {0, -1, 3, 3, -1},
        {0, 0, 6, 9, -1},  {0, 0, 5, 10, -1}, {1, 1, 5, 9, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.row << "," << c.col << "," << c.end_row << "," << c.end_col);
        EXPECT_EQ(set_region(w, c.row, c.col, c.end_row, c.end_col), c.result);
    }
    // The last case, the only accepted one, is the region in force: rows 1..4 and columns 1..8 get
    // the fill while row 5 and column 9 stay dots, so both ends are exclusive.
    fill_region(w, '#', 0x1F);
    EXPECT_EQ(shadow_text(0, 0, 9), "..........");
    for (int row = 1; row <= 4; row++)
        EXPECT_EQ(shadow_text(row, 0, 9), ".########.") << "row " << row;
    EXPECT_EQ(shadow_text(5, 0, 9), "..........");
    close_window(w);
}

TEST_F(WindowTest, ScrollMovesTheRegionAndBlanksWhatCameFree)
{
    struct Case {
        int16_t n;
        const char *rows; // the four region rows afterwards
    } cases[] = {
        {0, "    "},  {1, "BCD "}, {-1, " ABC"}, {3, "D   "},
        {-2, "  AB"}, {4, "    "}, {-9, "    "},
    };
    // Positive n moves the rows up, negative down, and freed rows go blank; 0, or a count of at
    // least the four region rows as with 4 and -9, blanks it all.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "n = " << c.n);
        // SetUp again, so each case starts on a fresh dotted screen rather than on the previous
        // case's output.
        SetUp();
        Window *w = nullptr;
        ASSERT_EQ(open_window(w, 0, 0, 6, 8, 0), 0);
        set_region(w, 1, 2, 5, 4); // rows 1..4, columns 2..3
        for (int row = 1; row <= 4; row++)
            shadow.cells[row][2] = shadow.cells[row][3] =
                (Cell)((0x10 + row) << 8 | ('A' + row - 1));
        scroll_region(w, c.n);
        for (int row = 1; row <= 4; row++) {
            char expected = c.rows[row - 1];
            EXPECT_EQ(shadow_text(row, 1, 4), std::string(".") + expected + expected + ".")
                << "row " << row;
        }
        if (c.n == 0) {
            // Blanking writes spaces but leaves attributes alone.
            EXPECT_EQ(shadow_attr(3, 2), 0x13); // colours kept
        }
        // Rows 0 and 5 and columns 1 and 4 lie outside the region and keep their dots.
        EXPECT_EQ(shadow_text(0, 2, 3), "..");
        EXPECT_EQ(shadow_text(5, 2, 3), "..");
        close_window(w);
    }
}

TEST_F(WindowTest, FrameAndShadowTakeTheLastRowAndTwoColumns)
{
    Window *w = nullptr;
    // With the last argument 1 the 5 by 8 window keeps its bottom row and right two columns for
    // the shadow, leaving the frame 4 by 6.
    ASSERT_EQ(open_window(w, 1, 1, 5, 8, 1), 0);
    draw_frame(w, STYLE_MENU, 0x70);
    // Frame: rows 1..4, columns 1..6; shadow: columns 7..8 and row 5.
    EXPECT_EQ(shadow_text(1, 1, 8), "\xDA\xC4\xC4\xC4\xC4\xBF..");
    EXPECT_EQ(shadow_text(2, 1, 8), "\xB3....\xB3..");
    EXPECT_EQ(shadow_text(4, 1, 8), "\xC0\xC4\xC4\xC4\xC4\xD9..");
    // The shadow is offset one row and two columns: (1, 7) and (5, 2) keep 0x07, while columns
    // 7..8 of rows 2..4 and columns 3..8 of row 5 turn 0x08 with their dots kept.
    EXPECT_EQ(shadow_attr(1, 7), 0x07);
    for (int row = 2; row <= 4; row++)
        EXPECT_TRUE(shadow_attr(row, 7) == 0x08 && shadow_attr(row, 8) == 0x08) << row;
    EXPECT_EQ(shadow_attr(5, 2), 0x07);
    for (int col = 3; col <= 8; col++)
        EXPECT_EQ(shadow_attr(5, col), 0x08) << col;
    EXPECT_EQ(shadow_attr(2, 2), 0x07); // interior untouched
    // Closing puts back dots and attributes under the whole 5 by 8 rectangle, shadow included.
    close_window(w);
    for (int row = 1; row <= 5; row++)
        EXPECT_EQ(shadow_text(row, 1, 8), "........") << row;
    EXPECT_EQ(shadow_attr(3, 7), 0x07);

    // A display that started in mode 7 gets no shadow.
    shadow.start_video_mode = 7;
    ASSERT_EQ(open_window(w, 1, 1, 5, 8, 1), 0);
    draw_frame(w, STYLE_MENU, 0x70);
    EXPECT_EQ(shadow_attr(3, 7), 0x07);
    EXPECT_EQ(shadow_attr(5, 4), 0x07);
    close_window(w);
}

TEST_F(WindowTest, DoubleAndInvisibleFrames)
{
    Window *w = nullptr;
    ASSERT_EQ(open_window(w, 0, 0, 3, 4, 0), 0);
    // With the last argument 0 the frame takes the whole 3 by 4 window.
    draw_frame(w, STYLE_DOUBLE, 0x1F);
    EXPECT_EQ(shadow_text(0, 0, 3), "\xC9\xCD\xCD\xBB");
    EXPECT_EQ(shadow_text(1, 0, 3), "\xBA..\xBA");
    EXPECT_EQ(shadow_text(2, 0, 3), "\xC8\xCD\xCD\xBC");
    draw_frame(w, 0x03, 0x1F);
    EXPECT_EQ(shadow_text(0, 0, 3), "    ");
    close_window(w);
}

TEST_F(WindowTest, ClosingAnEmptyHandleOrTwiceDoesNothing)
{
    Window *w = nullptr;
    // Closing a null handle returns without touching the screen.
    close_window(w);
    EXPECT_EQ(w, nullptr);
    ASSERT_EQ(open_window(w, 3, 3, 2, 2, 1), 0);
    fill_region(w, 'x', 0x70);
    // The close clears the handle, so the next close does nothing and the 'k' written in between
    // stays.
    close_window(w);
    EXPECT_EQ(w, nullptr);
    shadow.cells[3][3] = 0x0700 | 'k';
    close_window(w);
    EXPECT_EQ(shadow_text(3, 3, 4), "k.");
}

TEST_F(WindowTest, AllocationFailures)
{
    Window *w = nullptr;
    // The first near allocation fails: open_window returns 1 and the handle stays null.
    fault_near_alloc_at(1);
    EXPECT_EQ(open_window(w, 0, 0, 3, 3, 1), 1);
    EXPECT_EQ(w, nullptr);
    fault_reset();

    // Without a save area the window still opens; closing it leaves its picture.
    fault_far_alloc_at(1);
    ASSERT_EQ(open_window(w, 0, 0, 3, 3, 1), 0);
    fill_region(w, 'x', 0x70);
    close_window(w);
    EXPECT_EQ(shadow_text(1, 0, 3), "xxx.");
}

// Draws a few overlapping windows and closes one, then refreshes.
std::string draw_and_refresh(uint8_t mode)
{
    frontend_use_headless();
    // Each call starts from spaces on 0x07 with all rows clean, so every output mode sees the same
    // screen.
    for (auto &row : shadow.cells)
        for (Cell &cell : row)
            cell = 0x0720;
    shadow.output_mode = mode;
    shadow.display_segment = 0xB800;
    shadow.start_video_mode = 3;
    mark_all_rows_clean();
    Window *back = nullptr, *front = nullptr;
    // The back window covers the full 50 by 80 screen and is refreshed once before the front one
    // goes on top.
    open_window(back, 0, 0, 50, 80, 0);
    fill_region(back, 0xB1, 0x17);
    refresh_screen();
    open_window(front, 20, 30, 5, 20, 1);
    set_region(front, 1, 1, 3, 17);
    fill_region(front, ' ', 0x70);
    draw_frame(front, STYLE_MENU, 0x7F);
    set_cursor(front, 1, 2);
    put_string(front, "Hello");
    refresh_screen();
    // The picture is taken while the front window is up; the 8000 bytes appended are 50 rows of 80
    // cells of two bytes each, taken after both closes.
    std::string seen = headless_screen_text();
    close_window(front);
    close_window(back);
    refresh_screen();
    return seen + std::string((const char *)pc.color_memory, 8000);
}

TEST_F(WindowTest, TheThreeOutputModesLeaveTheSameVideoMemory)
{
    std::string direct = draw_and_refresh(OUT_DIRECT);
    EXPECT_NE(direct.find("Hello"), std::string::npos);
    // Row 21, column 35 lies inside the front window (rows 20..24, columns 30..49); its character
    // byte shows the back fill again.
    EXPECT_EQ((uint8_t)pc.color_memory[(21 * 80 + 35) * 2], 0xB1); // closed window gone
    EXPECT_EQ(draw_and_refresh(OUT_RETRACE | OUT_DIRECT), direct);
    EXPECT_EQ(draw_and_refresh(OUT_BIOS), direct);
    // No row has changes pending after the last refresh, which the shadow records as a from
    // greater than its to.
    for (int row = 0; row < SHADOW_ROWS; row++)
        EXPECT_GT(shadow.changed_from[row], shadow.changed_to[row]) << "row " << row;
}

TEST_F(WindowTest, RetraceModeCopiesThreeRowsPerRetrace)
{
    struct Case {
        int changed_row;
        int first, last; // rows copied
    } cases[] = {{48, 48, 49}, {49, 49, 49}, {10, 10, 12}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.changed_row);
        SetUp();
        shadow.output_mode = OUT_RETRACE | OUT_DIRECT;
        // Video memory is zeroed so a row shows the dot at column 1 only if the refresh copied it.
        memset(pc.color_memory, 0, sizeof pc.color_memory);
        Window *w = nullptr;
        open_window(w, (int16_t)c.changed_row, 0, 1, 80, 0);
        put_string(w, "x");
        refresh_screen();
        for (int row = 0; row < SHADOW_ROWS; row++) {
            bool copied = row >= c.first && row <= c.last;
            // Offset row * 160 + 2 is the character byte of column 1: 80 cells of two bytes per
            // row.
            EXPECT_EQ(pc.color_memory[row * 160 + 2] == '.', copied) << "row " << row;
        }
        close_window(w);
    }
}

TEST_F(WindowTest, BiosModeLeavesTheCursorOnTheLastCellWritten)
{
    shadow.output_mode = OUT_BIOS;
    shadow.display_segment = 0xB000;
    bios_set_mode(7);
    Window *w = nullptr;
    open_window(w, 7, 5, 1, 10, 0);
    put_string(w, "ab");
    // 'ab' lands at columns 5..6, yet the cursor ends at column 79: the BIOS writes go to the
    // row's end.
    refresh_screen();
    EXPECT_EQ(pc.cursor_row, 7);
    EXPECT_EQ(pc.cursor_col, 79);
    EXPECT_EQ(headless_screen_line(7).substr(0, 8), ".....ab.");
    EXPECT_EQ(headless_screen_line(6).substr(0, 8), "        "); // untouched row
    close_window(w);
}

} // namespace
