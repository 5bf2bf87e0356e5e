// The text-field editor: every text the user types goes through edit_text.
// It edits a block of fixed-size lines in place inside a framed box, with
// horizontal scrolling in steps of ten columns, line splitting and joining,
// insert and overtype modes and the shell's embedded variables.
#pragma once
#include <cstdint>

struct Window;

// Option bits of edit_text.
enum EditOption : uint16_t {
    ED_KEEP_WINDOW = 0x0001, // hand the box back through the handle (and reuse one held there)
    ED_SHIFT_LEFT = 0x0002,  // move a box that would reach past column 72 to column 5
    ED_LIFT = 0x0004,        // lift a box that would reach the screen's last rows
    ED_VARIABLES = 0x0008,   // control keys enter the shell's two-byte variables
};

// Edits line_count lines of line_size bytes each (NUL-terminated, at most
// line_size - 1 characters, line_size <= 80) in buffer, shown view_width
// columns wide in a box whose top-left corner is at (row, col) before the
// placement rules. Returns 1 when the user accepts (F10, Enter at the end of
// the text, Enter in a one-line field) and 0 on Esc; the buffer holds the
// edits either way, so callers pass a working copy. A forced end
// (KEY_FORCED_END) accepts the text when the user changed it, else it is
// left as with Esc.
int16_t edit_text(uint16_t options, Window *&window, int16_t row, int16_t col, int16_t line_count,
                  int16_t line_size, int16_t view_width, const char *title, char *buffer,
                  uint16_t help_topic);
