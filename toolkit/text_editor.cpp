// The text-field editor's box, its drawing and its key loop.
#include "toolkit/text_editor.h"

#include <algorithm>
#include <cstring>

#include "shell/keyboard.h"
#include "shell/video.h"
#include "toolkit/text_editor_keys.h"
#include "toolkit/window.h"

namespace {

const char SAVE_LABEL[] = " F10 To Save ";
// The largest text kept as it was handed over: the binding editor's line
// grid of 40 lines of 68 bytes fits.
constexpr size_t OPENED_WITH_MAX = 4096;

// Cursor shapes (first and last scan line): a block while inserting, an
// underline while overtyping.
constexpr uint16_t INSERT_SHAPE_FIRST = 0;
constexpr uint16_t OVERTYPE_SHAPE_FIRST = 6;
constexpr uint16_t SHAPE_LAST = 7;

struct BoxPlace {
    int16_t row, col;
};

// Where the box goes and how much of the text it shows, so that it stays on
// the screen; fills in the state's view_width and visible.
BoxPlace place_box(EditState *s, int16_t row, int16_t col)
{
    int16_t lines = static_cast<int16_t>(screen_rows);
    if ((s->options & ED_SHIFT_LEFT) && col + s->view_width > 72)
        col = std::min<int16_t>(col, 5);
    if (col + s->view_width > 78)
        s->view_width = static_cast<int16_t>(72 - col);
    if ((s->options & ED_LIFT) && row + s->line_count >= lines - 3)
        row = static_cast<int16_t>(std::max(row - s->line_count - 3, lines - 14));
    s->visible = s->line_count;
    if (row + s->line_count > lines - 4)
        s->visible = static_cast<int16_t>(lines - row - 4);
    return {row, col};
}

void draw_title(const EditState *s, Window *w, const char *title)
{
    int16_t len = static_cast<int16_t>(strlen(title));
    int16_t col = 1;
    if (len + 3 <= s->view_width)
        col = static_cast<int16_t>((s->view_width - len) / 2 + 2);
    set_cursor(w, 0, col);
    put_string(w, title);
}

// Opens the box (or takes the one held in the handle) and draws its frame.
// 0 when no window could be had.
int open_box(const EditState *s, Window *&w, BoxPlace place, const char *title)
{
    int16_t height = static_cast<int16_t>(s->visible + 3);
    int16_t width = static_cast<int16_t>(s->view_width + 4);
    if (!w && open_window(w, place.row, place.col, height, width, 1) != 0)
        return 0;
    set_region(w, 1, 1, static_cast<int16_t>(s->visible + 1),
               static_cast<int16_t>(s->view_width + 1));
    fill_region(w, ' ', active_colors[COLOR_MENU_NORMAL]);
    draw_frame(w, STYLE_MENU, active_colors[COLOR_MENU_BOX]);
    draw_title(s, w, title);
    if (s->visible > 1 || s->view_width > 20) {
        set_cursor(w, static_cast<int16_t>(s->visible + 1),
                   static_cast<int16_t>(s->view_width - 15));
        put_string(w, SAVE_LABEL);
    }
    return 1;
}

// Shows text row j of the view: its line from view_offset on, padded with
// spaces to the view's width.
void draw_text_row(const EditState *s, Window *w, int16_t j)
{
    const char *text = edit_line(s, static_cast<int16_t>(s->first_line + j));
    int16_t len = static_cast<int16_t>(strlen(text));
    set_cursor(w, static_cast<int16_t>(j + 1), 1);
    for (int16_t c = 0; c < s->view_width; c++) {
        int16_t p = static_cast<int16_t>(s->view_offset + c);
        put_char(w, static_cast<uint8_t>(p < len ? text[p] : ' '));
    }
}

void draw_all_rows(const EditState *s, Window *w)
{
    for (int16_t j = 0; j < s->visible; j++)
        draw_text_row(s, w, j);
}

void show_cursor(const EditState *s, const Window *w)
{
    place_cursor(static_cast<uint16_t>(w->top + s->view_row + 1),
                 static_cast<uint16_t>(w->left + s->view_col + 1), 0);
    set_cursor_shape(s->insert_mode ? INSERT_SHAPE_FIRST : OVERTYPE_SHAPE_FIRST, SHAPE_LAST);
}

// The key loop: after a key only the cursor's row is redrawn unless the
// view moved or lines were split or joined.
void run_keys(EditState *s, Window *w)
{
    draw_all_rows(s, w);
    while (s->result < 0) {
        refresh_screen();
        show_cursor(s, w);
        KeyCode key = wait_key();
        discard_type_ahead = 1;
        int16_t first_line = s->first_line;
        int16_t view_offset = s->view_offset;
        s->redraw_all = 0;
        if (key == KEY_MOUSE)
            act_on_click(s, take_click(w));
        else
            act_on_key(s, key);
        if (s->result >= 0)
            break;
        if (s->redraw_all || first_line != s->first_line || view_offset != s->view_offset)
            draw_all_rows(s, w);
        else
            draw_text_row(s, w, s->view_row);
    }
}

// Every line must end within its own bytes, whatever the caller handed in.
void terminate_lines(const EditState *s)
{
    for (int16_t i = 0; i < s->line_count; i++)
        edit_line(s, i)[s->line_size - 1] = '\0';
}

} // namespace

int16_t edit_text(uint16_t options, Window *&window, int16_t row, int16_t col, int16_t line_count,
                  int16_t line_size, int16_t view_width, const char *title, char *buffer,
                  uint16_t help_topic)
{
    EditState s = {};
    s.buffer = buffer;
    s.line_count = line_count;
    s.line_size = line_size;
    s.view_width = view_width;
    s.options = options;
    s.help_topic = help_topic;
    s.result = -1;
    terminate_lines(&s);
    char opened_with[OPENED_WITH_MAX];
    size_t size = static_cast<size_t>(line_count) * static_cast<size_t>(line_size);
    if (size <= sizeof opened_with) {
        memcpy(opened_with, buffer, size);
        s.opened_with = opened_with;
    }
    BoxPlace place = place_box(&s, row, col);

    int keep = options & ED_KEEP_WINDOW;
    Window *own = nullptr; // the box of a call that does not keep it
    Window *&w = keep ? window : own;
    if (!open_box(&s, w, place, title))
        return 0;
    run_keys(&s, w);

    hide_cursor();
    set_cursor_shape(saved_cursor_start, saved_cursor_end);
    if (!keep) {
        close_window(own);
        window = nullptr;
    }
    return s.result;
}
