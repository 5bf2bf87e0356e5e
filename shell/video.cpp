// Video mode and screen set-up: the display as found, the display the program
// works in, and putting the first one back at the end.
#include "shell/video.h"

#include <cstring>

#include "config/defaults.h"
#include "platform/memory.h"
#include "platform/pc.h"
#include "shell/clock.h"
#include "shell/options.h"
#include "shell/status.h"
#include "toolkit/window.h"

VideoState start_state;                        // the display as DOS left it
VideoState target_state;                       // the display the program works in
uint16_t screen_rows = 25;                     // the line count every layout uses
uint16_t screen_cols = 80;                     // the screen is always 80 columns wide
uint16_t saved_cursor_row, saved_cursor_col;   // DOS cursor position, put back at the end
uint16_t saved_cursor_start, saved_cursor_end; // DOS cursor shape, put back at the end
uint16_t screen_ready = 0;                     // 1 once the first setup_screen has finished

static uint8_t *saved_screen;      // the DOS screen's contents, put back at the end
static uint16_t saved_screen_size; // its size: 160 bytes per start-up line
static uint16_t found_rows;        // rows the BIOS data area gave at start-up

// The fewest and most lines the program lays out: 24 for the common 80 x 24
// terminal, 50 because the shadow screen holds no more.
constexpr uint16_t MIN_LINES = 24;
constexpr uint16_t MAX_LINES = 50;

static uint16_t display_segment_for(uint8_t mode) { return mode == 7 ? 0xB000 : 0xB800; }

// Scan-line code of service 12h/30h from the flags of byte 0x0489.
static uint16_t scan_lines_of_flags(uint8_t flags)
{
    switch (flags & 0x90) {
    case 0x00: return 1;
    case 0x10: return 2;
    default: return 0;
    }
}

void read_cursor_position(uint8_t page, uint16_t *row, uint16_t *col)
{
    uint8_t r, c, start, end;
    bios_read_cursor(page, &r, &c, &start, &end);
    *row = r;
    *col = c;
}

// The cursor is parked on a row that is never shown rather than switched off.
void hide_cursor(void) { bios_set_cursor_position(0, 50, 0); }

void place_cursor(uint16_t row, uint16_t col, uint8_t page)
{
    bios_set_cursor_position(page & 7, (uint8_t)row, (uint8_t)col);
}

void set_cursor_shape(uint16_t first, uint16_t last)
{
    if (first >= 15)
        bios_set_cursor_shape((uint8_t)((first & 0x0F) | 0x20), 15);
    else
        bios_set_cursor_shape((uint8_t)(first & 0x0F), (uint8_t)(last & 0x0F));
}

static void read_dos_state(void)
{
    uint8_t row, col, start, end;
    bios_read_cursor(0, &row, &col, &start, &end);
    saved_cursor_start = start & 0x0F;
    saved_cursor_end = end & 0x0F;
    saved_cursor_row = row;
    saved_cursor_col = col;
    start_state.mode = bios_data_byte(0x0449);
    shadow.start_video_mode = start_state.mode;
    uint16_t lines = bios_data_byte(0x0484) + 1;
    found_rows = lines;
    start_state.lines = (lines == 43 || lines == 50) ? lines : 25;
    start_state.scan_lines = scan_lines_of_flags(bios_data_byte(0x0489));
    target_state = start_state;
}

// Output mode and video mode from the display letter of the options.
static void choose_display(void)
{
    shadow.output_mode = OUT_DIRECT;
    target_state.mode = 3;
    switch (display_letter) {
    case 0:
        target_state.mode = start_state.mode;
        if (requested_lines == 0)
            target_state.lines = start_state.lines;
        break;
    case 1: shadow.output_mode = OUT_BIOS; break;
    case 2: target_state.mode = 7; break;
    case 4: shadow.output_mode = OUT_RETRACE | OUT_DIRECT; break;
    default: break;
    }
}

// A line count asked for outside what can be laid out is brought into range.
// Without one, a display of exactly 24 rows (the common 80 x 24 terminal)
// gets the 24-line layout, as -V24 would give it; 25 lines would not fit.
static uint16_t lines_wanted(void)
{
    if (requested_lines == 0)
        return found_rows == MIN_LINES ? MIN_LINES : start_state.lines;
    if (requested_lines < MIN_LINES)
        return MIN_LINES;
    return requested_lines > MAX_LINES ? MAX_LINES : requested_lines;
}

static void set_geometry(void)
{
    uint16_t n = lines_wanted();
    target_state.lines = n;
    target_state.scan_lines = n == 50 ? 2 : n == 43 ? 1 : start_state.scan_lines;
    screen_rows = n;
    screen_cols = 80;
    pc_show_rows(n);
    shadow.display_segment = display_segment_for(target_state.mode);
    mark_all_rows_clean();
}

// Without a buffer the DOS screen is neither saved nor put back.
static void save_dos_screen(void)
{
    far_free(saved_screen);
    saved_screen_size = (uint16_t)(160 * start_state.lines);
    saved_screen = (uint8_t *)far_alloc(saved_screen_size);
}

static void choose_colors(void)
{
    if (color_choice == 4)
        return;
    if (color_choice == 0)
        color_choice = start_state.mode == 7 ? 1 : 2;
    if (color_choice >= 1 && color_choice <= 3)
        memcpy(active_colors, default_color_tables[color_choice - 1], sizeof active_colors);
}

// A second run (after an early error report) only recomputes what follows
// from the options; the display stays as the first run set it.
void setup_screen(void)
{
    int first_run = !screen_ready;
    uint8_t shown_mode = target_state.mode;
    if (first_run)
        read_dos_state();
    choose_display();
    // Only the first run sets the mode: a later -Vm or -Vc cannot change
    // the page that is shown, so the program keeps writing that one.
    if (!first_run)
        target_state.mode = shown_mode;
    if (first_run)
        save_dos_screen();
    hide_cursor();
    set_geometry();
    if (first_run && saved_screen)
        memcpy(saved_screen, video_segment(display_segment_for(start_state.mode)),
               saved_screen_size);
    choose_colors();
    if (first_run)
        show_title(clock_now_seconds());
    refresh_screen();
    screen_ready = 1;
}

static int already_in_state(const VideoState &s)
{
    uint8_t height = bios_data_byte(0x0485);
    if (s.mode != bios_data_byte(0x0449) ||
        s.scan_lines != scan_lines_of_flags(bios_data_byte(0x0489)))
        return 0;
    if (s.lines == 43 || s.lines == 50)
        return height == 8;
    return s.lines == 25 && height != 8;
}

void apply_video_state(const VideoState &s)
{
    if (already_in_state(s))
        return;
    bios_select_scan_lines((uint8_t)s.scan_lines);
    bios_set_mode(s.mode);
    uint8_t font = s.lines >= 43 ? 0x12 : s.scan_lines == 1 ? 0x11 : 0x14;
    bios_load_rom_font(font, 0);
    hide_cursor();
}

void restore_screen(void)
{
    apply_video_state(start_state);
    pc_show_rows(0);
    if (saved_screen)
        memcpy(video_segment(display_segment_for(start_state.mode)), saved_screen,
               saved_screen_size);
    set_cursor_shape(saved_cursor_start, saved_cursor_end);
    place_cursor(saved_cursor_row, saved_cursor_col, 0);
}
