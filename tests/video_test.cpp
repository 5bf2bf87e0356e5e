// The video set-up: the display found at start-up, the one the program works
// in, and the way back.
#include <gtest/gtest.h>

#include <cstring>

#include "config/defaults.h"
#include "platform/frontend.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "shell/options.h"
#include "shell/video.h"
#include "toolkit/window.h"

namespace {

// The display as DOS may leave it.
struct Display {
    uint8_t mode;
    uint8_t rows_minus_one, char_height, flags;
};
constexpr Display VGA_25 = {3, 24, 16, 0x10};
constexpr Display EGA_43 = {3, 42, 8, 0x00};
constexpr Display MONO = {7, 24, 14, 0x00};

struct VideoTest : testing::Test {
    void SetUp() override
    {
        frontend_use_headless();
        screen_ready = 0;
        display_letter = 0;
        requested_lines = 0;
        color_choice = 0;
    }
    // Puts the display into a state and writes a DOS screen on it.
    void start_on(const Display &d)
    {
        bios_set_mode(d.mode);
        pc.rows_minus_one = d.rows_minus_one;
        pc.char_height = d.char_height;
        pc.video_flags = d.flags;
        bios_set_cursor_position(0, 12, 7);
        bios_set_cursor_shape(6, 7);
        bios_write_char_attr(0, 'C', 0x07, 3); // "CCC" at the prompt
    }
};

void expect_state(const VideoState &s, uint8_t mode, uint16_t lines, uint16_t scan_lines)
{
    EXPECT_EQ(s.mode, mode);
    EXPECT_EQ(s.lines, lines);
    EXPECT_EQ(s.scan_lines, scan_lines);
}

// What the BIOS data area says the display is now.
void expect_display(uint8_t mode, int rows, int height, uint8_t flags)
{
    EXPECT_EQ(bios_data_byte(0x0449), mode);
    EXPECT_EQ(bios_data_byte(0x0484) + 1, rows);
    EXPECT_EQ(bios_data_byte(0x0485), height);
    EXPECT_EQ(bios_data_byte(0x0489) & 0x90, flags);
}

// Runs first, before any set-up has chosen a table.
TEST_F(VideoTest, OwnColoursAreKeptWithCu)
{
    static const uint8_t initial[14] = {0x10, 0x1F, 0x10, 0x10, 0x1F, 0x17, 0x10,
                                        0x1F, 0x19, 0x7F, 0x70, 0x60, 0x6F, 0x00};
    start_on(VGA_25);
    color_choice = 4;
    setup_screen();
    EXPECT_EQ(memcmp(active_colors, initial, 14), 0);
    EXPECT_EQ(active_colors[13], 0x00);
}

TEST_F(VideoTest, Vga25WithoutOptionsChangesNothing)
{
    start_on(VGA_25);
    pc.color_memory[0x7000] = 'M'; // a mode set would clear it
    setup_screen();
    expect_state(start_state, 3, 25, 2);
    expect_state(target_state, 3, 25, 2);
    EXPECT_EQ(pc.color_memory[0x7000], 'M');
    EXPECT_EQ(screen_rows, 25);
    EXPECT_EQ(screen_ready, 1);
    EXPECT_EQ(shadow.output_mode, OUT_DIRECT);
    EXPECT_EQ(shadow.display_segment, 0xB800);
    EXPECT_EQ(memcmp(active_colors, default_color_tables[1], 14), 0);
    EXPECT_EQ(pc.cursor_row, 50); // parked out of sight
}

// From VGA 25 lines to a requested count, and back at the end.
TEST_F(VideoTest, LineCountsSwitchTheDisplayAndRestoreItAtTheEnd)
{
    struct Case {
        uint16_t requested;
        uint16_t lines, scan_lines;
        int rows, height;
        uint8_t flags;
    } cases[] = {{50, 50, 2, 50, 8, 0x10}, {43, 43, 1, 43, 8, 0x00}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "-V" << c.requested);
        SetUp();
        start_on(VGA_25);
        requested_lines = c.requested;
        setup_screen();
        expect_state(target_state, 3, c.lines, c.scan_lines);
        expect_display(3, c.rows, c.height, c.flags);
        EXPECT_EQ(screen_rows, c.rows);
        EXPECT_EQ(pc_text_rows(), c.rows);

        restore_screen();
        expect_display(3, 25, 16, 0x10);
        EXPECT_EQ(headless_screen_line(12).substr(7, 4), "CCC ");
        EXPECT_EQ(pc.cursor_row, 12);
        EXPECT_EQ(pc.cursor_col, 7);
        EXPECT_EQ(pc.cursor_start, 6);
        EXPECT_EQ(pc.cursor_end, 7);
    }
}

TEST_F(VideoTest, Ega43StartKeeps350LinesFor25)
{
    start_on(EGA_43);
    requested_lines = 25;
    setup_screen();
    expect_state(start_state, 3, 43, 1);
    expect_state(target_state, 3, 25, 1);
    expect_display(3, 25, 14, 0x00); // the 8 x 14 font
    restore_screen();
    expect_display(3, 43, 8, 0x00);
    EXPECT_EQ(headless_screen_line(12).substr(7, 3), "CCC");
}

TEST_F(VideoTest, DisplayLettersAndStartModes)
{
    struct Case {
        const char *name;
        Display start;
        uint8_t letter;
        uint8_t mode, output_mode;
        uint16_t segment;
        int table; // default colour table chosen
    } cases[] = {
        {"mode 7, no options", MONO, 0, 7, OUT_DIRECT, 0xB000, 0},
        {"-Vm on colour", VGA_25, 2, 7, OUT_DIRECT, 0xB000, 1},
        {"-Vb on mode 7", MONO, 1, 3, OUT_BIOS, 0xB800, 0},
        {"-Vs", VGA_25, 4, 3, OUT_RETRACE | OUT_DIRECT, 0xB800, 1},
        {"-Vc on mode 7", MONO, 3, 3, OUT_DIRECT, 0xB800, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        start_on(c.start);
        display_letter = c.letter;
        setup_screen();
        EXPECT_EQ(target_state.mode, c.mode);
        EXPECT_EQ(bios_data_byte(0x0449), c.mode);
        EXPECT_EQ(shadow.output_mode, c.output_mode);
        EXPECT_EQ(shadow.display_segment, c.segment);
        EXPECT_EQ(shadow.start_video_mode, c.start.mode);
        EXPECT_EQ(memcmp(active_colors, default_color_tables[c.table], 14), 0);
    }
}

TEST_F(VideoTest, UnusualRowBytesAndRequestedCounts)
{
    // clang-format off
    struct Case {
        uint8_t rows_minus_one;
        uint16_t requested;
        uint16_t start_lines, rows;
    } cases[] = {
        {24, 0, 25, 25}, {0, 0, 25, 25},  {29, 0, 25, 25}, {49, 0, 50, 50},
        {24, 24, 25, 24}, {24, 10, 25, 24}, {24, 60, 25, 50}, {24, 30, 25, 30},
        // a 24-row display starts in 24 lines unless a count is given; a
        // smaller one keeps 25 (the terminal then shows the size notice)
        {23, 0, 25, 24}, {23, 25, 25, 25}, {23, 43, 25, 43}, {22, 0, 25, 25},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "0x0484 = " << int(c.rows_minus_one) << ", -V" << c.requested);
        SetUp();
        Display d = VGA_25;
        d.rows_minus_one = c.rows_minus_one;
        d.char_height = c.rows_minus_one == 49 ? 8 : 16;
        start_on(d);
        requested_lines = c.requested;
        setup_screen();
        EXPECT_EQ(start_state.lines, c.start_lines);
        EXPECT_EQ(screen_rows, c.rows);
        EXPECT_EQ(pc_text_rows(), c.rows);
    }
}

TEST_F(VideoTest, SecondRunOnlyFollowsTheOptions)
{
    start_on(VGA_25);
    setup_screen();
    bios_set_cursor_position(0, 3, 3);
    display_letter = 1;
    color_choice = 3;
    requested_lines = 43;
    setup_screen();
    EXPECT_EQ(shadow.output_mode, OUT_BIOS);
    EXPECT_EQ(screen_rows, 43);
    EXPECT_EQ(memcmp(active_colors, default_color_tables[2], 14), 0);
    expect_display(3, 25, 16, 0x10); // the display stays as the first run set it
    EXPECT_EQ(saved_cursor_row, 12);
}

// A display letter that only a second run sees (after an early error report,
// as in "mrvncfg nosuch.cfg -Vm") cannot change the mode, which stays as the
// first run set it: the program must go on writing the page that is shown,
// or nothing it draws would appear again.
TEST_F(VideoTest, SecondRunWritesThePageShown)
{
    struct Case {
        const char *name;
        Display start;
        uint8_t letter;
    } cases[] = {
        {"-Vm after a colour start", VGA_25, 2},
        {"-Vc after a mode 7 start", MONO, 3},
        {"-Vb after a mode 7 start", MONO, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        start_on(c.start);
        setup_screen();
        display_letter = c.letter;
        setup_screen();
        EXPECT_EQ(bios_data_byte(0x0449), c.start.mode);
        EXPECT_EQ(target_state.mode, c.start.mode);
        shadow.cells[2][5] = 0x1F00 | 'Q';
        shadow.changed_from[2] = 5;
        shadow.changed_to[2] = 5;
        refresh_screen();
        EXPECT_EQ(pc_visible_page()[(2 * 80 + 5) * 2], 'Q');
    }
}

TEST_F(VideoTest, CursorShapes)
{
    struct Case {
        uint16_t first, last;
        uint8_t start, end;
    } cases[] = {
        {0, 7, 0, 7}, {6, 7, 6, 7}, {0x16, 0x17, 0x26, 15}, {15, 3, 0x2F, 15}, {16, 7, 0x20, 15}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ", " << c.last);
        set_cursor_shape(c.first, c.last);
        EXPECT_EQ(pc.cursor_start, c.start);
        EXPECT_EQ(pc.cursor_end, c.end);
    }
    place_cursor(4, 9, 8); // page 8 is page 0
    uint16_t row, col;
    read_cursor_position(0, &row, &col);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(col, 9);
}

} // namespace
