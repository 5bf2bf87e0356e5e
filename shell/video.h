// Video mode and screen set-up: what the display was at start-up, what the
// program works in, and the cursor operations.
#pragma once
#include <cstdint>

struct VideoState {
    uint8_t mode;        // BIOS video mode: 3 colour text, 7 monochrome text
    uint16_t lines;      // text rows
    uint16_t scan_lines; // 0 = 200, 1 = 350, 2 = 400 scan lines
};

extern VideoState start_state;  // the display as found at start-up
extern VideoState target_state; // the display the program works in
extern uint16_t screen_rows;    // line count every layout uses
extern uint16_t screen_cols;    // always 80
extern uint16_t saved_cursor_row, saved_cursor_col;
extern uint16_t saved_cursor_start, saved_cursor_end;
extern uint16_t screen_ready; // 1 once the first setup_screen has finished

void setup_screen(void);
void apply_video_state(const VideoState &state);
void restore_screen(void);
void read_cursor_position(uint8_t page, uint16_t *row, uint16_t *col);
void hide_cursor(void);
void place_cursor(uint16_t row, uint16_t col, uint8_t page);
void set_cursor_shape(uint16_t first, uint16_t last);
