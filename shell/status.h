// The title box and the status window (date, running clock, file name).
#pragma once
#include <cstdint>

enum StatusPart : uint16_t {
    STATUS_DATE = 0x01, // the date; redraws the time as well
    STATUS_FILE = 0x08, // the file name
    STATUS_TIME = 0x20, // the time, when the second has changed
};

struct Window;
extern Window *status_window;
extern uint16_t status_hold_count; // while not 0 the status window is left alone
extern int64_t last_time;          // seconds: the moment the status window last showed

void show_title(int64_t start_seconds);
void status_refresh(uint16_t parts);
void status_hold(int opening, int16_t top_row, int16_t right_col);
