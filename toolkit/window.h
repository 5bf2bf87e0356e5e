// Windows and the shadow screen: every drawing operation writes into the
// program's own 50 x 80 copy of the screen and widens the changed bounds of
// the rows it touched; refresh_screen brings the display up to date.
#pragma once
#include <cstdint>

typedef uint16_t Cell; // low byte character (CP437), high byte attribute

constexpr int SHADOW_ROWS = 50;
constexpr int SHADOW_COLS = 80;

struct ShadowScreen {
    Cell cells[SHADOW_ROWS][SHADOW_COLS];
    int16_t changed_from[SHADOW_ROWS]; // lowest column changed since the last refresh
    int16_t changed_to[SHADOW_ROWS];   // highest column changed since the last refresh
    uint8_t output_mode;               // OUT_DIRECT, OUT_RETRACE | OUT_DIRECT, or 0 (BIOS)
    uint16_t display_segment;          // 0xB000 in mode 7, else 0xB800
    uint8_t start_video_mode;          // video mode found at start-up
};

enum OutputMode : uint8_t { OUT_BIOS = 0x00, OUT_DIRECT = 0x04, OUT_RETRACE = 0x10 };

struct Window {
    int16_t cursor_row, cursor_col;   // relative to the window's top-left
    int16_t top, left, bottom, right; // screen coordinates, inclusive
    int16_t region_top, region_left, region_bottom, region_right; // screen coordinates
    int16_t save_under; // cells under the window were saved
    Cell *saved_cells;  // far block, height x width
};

// Frame styles: box set in the low four bits, FRAME_SHADOW for a shadow.
enum FrameStyle : uint8_t {
    FRAME_SHADOW = 0x10,
    STYLE_MENU = 0x14,   // single lines with shadow
    STYLE_TITLE = 0x13,  // invisible frame with shadow
    STYLE_SINGLE = 0x04, // single lines
    STYLE_DOUBLE = 0x05, // double lines
};

extern ShadowScreen shadow;
extern int16_t windows_open;      // windows opened and not yet closed (checked by the soak run)
extern uint8_t active_colors[14]; // colours of the program's own screen

// Indexes into active_colors that the toolkit uses.
enum ColorIndex {
    COLOR_MENU_BOX = 8,
    COLOR_MENU_NORMAL = 9,
    COLOR_MENU_SELECTED = 10,
    COLOR_MENU_HOT = 11,
    COLOR_HELP_BOX = 12,
    COLOR_HELP_TEXT = 13,
};

int open_window(Window *&handle, int16_t row, int16_t col, int16_t height, int16_t width,
                int16_t save_under);
void close_window(Window *&handle);
int set_region(Window *w, int16_t row, int16_t col, int16_t end_row, int16_t end_col);
void fill_region(Window *w, uint8_t ch, uint8_t attr);
void scroll_region(Window *w, int16_t n);
void draw_frame(Window *w, uint8_t style, uint8_t attr);
int set_cursor(Window *w, int16_t row, int16_t col);
void put_char(Window *w, uint8_t ch);
void put_string(Window *w, const char *text);
void paint_attr(Window *w, uint8_t attr, int16_t count);
void paint_cells(Window *w, uint8_t ch, uint8_t attr, int16_t count);
void refresh_screen(void);

// Marks all rows clean (used by the video set-up).
void mark_all_rows_clean(void);
