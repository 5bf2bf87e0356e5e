// The text editor's state during one call and what each key does to it.
// Drawing and the key loop live in text_editor.cpp; this file holds only
// the changes to the buffer and the cursor, so they can be read key by key.
#pragma once
#include <cstdint>

#include "shell/keyboard.h"
#include "toolkit/clicks.h"

struct EditState {
    char *buffer;            // line_count lines of line_size bytes, the caller's
    int16_t line_count;      // lines in the buffer
    int16_t line_size;       // bytes per line, terminator included
    int16_t view_width;      // text columns shown
    int16_t visible;         // text rows shown
    uint16_t options;        // EditOption bits
    uint16_t help_topic;     // topic shown by F1
    int16_t first_line;      // buffer line on the first text row
    int16_t view_row;        // cursor row within the view
    int16_t view_offset;     // first character shown in every row, a multiple of 10
    int16_t view_col;        // cursor column within the view
    int16_t insert_mode;     // 0 overtype, 1 insert
    int16_t redraw_all;      // set when more than the cursor's row may have changed
    int16_t result;          // -1 while the user is still editing, then 0 or 1
    const char *opened_with; // the lines as handed over; null when too many to keep
};

char *edit_line(const EditState *s, int16_t index);
int16_t edit_line_length(const EditState *s, int16_t index);

// Acts on one key: moves, edits, accepts or abandons (s->result), or shows
// help. KEY_FORCED_END accepts a text the user changed and abandons one he
// did not (or that cannot be compared), as Esc would.
void act_on_key(EditState *s, KeyCode key);
// Acts on a click on the box: one in the text moves the cursor there, one
// outside the box (or a right click) abandons as Esc does.
void act_on_click(EditState *s, const Click &click);
