// What each key does to the text being edited and to the editor's cursor.
#include "toolkit/text_editor_keys.h"

#include <cstring>

#include "toolkit/alerts.h"
#include "toolkit/help_viewer.h"
#include "toolkit/text_editor.h"

namespace {

constexpr uint16_t TONE_EDGE = 1;          // no room, no line, the edge of the text
constexpr uint16_t TONE_REFUSED = 2;       // a key that types nothing here
constexpr int16_t LONGEST_TYPED_LINE = 74; // typing stops once a line holds this many
constexpr int16_t VIEW_STEP = 10;          // the view scrolls sideways in steps of ten
constexpr char VARIABLE_LEAD = 4;          // first byte of every variable, shown as a diamond
constexpr int16_t TAB_STOP = 4;

// Control keys that enter the shell's two-byte variables (ED_VARIABLES).
struct VariableKey {
    KeyCode key;
    char letter;
};
const VariableKey variable_keys[] = {
    {KEY_CTRL_D, 'd'},       // display drive
    {KEY_CTRL_P, 'p'},       // display path
    {KEY_CTRL_N, 'n'},       // 8 character file name
    {KEY_CTRL_X, 'x'},       // 3 character extension
    {KEY_CTRL_F, 'f'},       // minimized filename
    {KEY_CTRL_C, 'c'},       // last character from keyboard
    {KEY_SHIFT_CTRL_D, 'D'}, // current drive letter
    {KEY_SHIFT_CTRL_P, 'P'}, // current path
};

int16_t cursor_line(const EditState *s) { return s->first_line + s->view_row; }
int16_t cursor_pos(const EditState *s) { return s->view_offset + s->view_col; }
int16_t last_line(const EditState *s) { return s->line_count - 1; }

// Pulls the cursor back to the end of its line when it stands beyond it.
void clamp(EditState *s)
{
    int16_t len = edit_line_length(s, cursor_line(s));
    if (cursor_pos(s) <= len)
        return;
    s->view_col = len - s->view_offset;
    while (s->view_col < 0) {
        s->view_col += VIEW_STEP;
        s->view_offset -= VIEW_STEP;
    }
}

// Puts the cursor at position pos of its line, scrolling the view from the
// left edge just far enough to show it.
void show_position(EditState *s, int16_t pos)
{
    s->view_offset = 0;
    s->view_col = pos;
    while (s->view_col >= s->view_width) {
        s->view_col -= VIEW_STEP;
        s->view_offset += VIEW_STEP;
    }
}

void move_up(EditState *s)
{
    if (s->view_row > 0)
        s->view_row--;
    else if (s->first_line > 0)
        s->first_line--;
    else
        sound_alert(TONE_EDGE);
    clamp(s);
}

void move_down(EditState *s)
{
    if (s->view_row + 1 < s->visible)
        s->view_row++;
    else if (s->first_line + s->visible < s->line_count)
        s->first_line++;
    else
        sound_alert(TONE_EDGE);
    clamp(s);
}

void go_home(EditState *s)
{
    s->first_line = s->view_row = 0;
    s->view_offset = s->view_col = 0;
}

// End goes to the last line of the buffer, keeping the column where it can.
void go_end(EditState *s)
{
    s->first_line = s->line_count - s->visible;
    s->view_row = s->visible - 1;
    clamp(s);
}

void page_up(EditState *s)
{
    if (s->first_line == 0) {
        sound_alert(TONE_EDGE);
    } else if (s->first_line >= s->visible) {
        s->first_line -= s->visible;
    } else {
        s->view_row += s->first_line;
        if (s->view_row >= s->visible)
            s->view_row = 0;
        s->first_line = 0;
    }
    clamp(s);
}

void page_down(EditState *s)
{
    int16_t last_page = s->line_count - s->visible;
    if (s->first_line + s->visible >= s->line_count) {
        sound_alert(TONE_EDGE);
    } else {
        s->first_line += s->visible;
        if (s->first_line > last_page) {
            s->view_row -= s->first_line - last_page;
            if (s->view_row < 0)
                s->view_row = 0;
            s->first_line = last_page;
        }
    }
    clamp(s);
}

void move_left(EditState *s)
{
    if (s->view_col > 0) {
        s->view_col--;
    } else if (s->view_offset > 0) {
        s->view_offset -= VIEW_STEP;
        s->view_col += VIEW_STEP - 1;
    } else if (cursor_line(s) == 0) {
        sound_alert(TONE_EDGE);
    } else {
        show_position(s, edit_line_length(s, cursor_line(s) - 1));
        move_up(s);
    }
}

void move_right(EditState *s)
{
    int16_t line = cursor_line(s);
    if (cursor_pos(s) < edit_line_length(s, line)) {
        s->view_col++;
        if (s->view_col < s->view_width)
            return;
        if (s->view_width + s->view_offset < s->line_size) {
            s->view_offset += VIEW_STEP;
            s->view_col -= VIEW_STEP;
        } else {
            s->view_col--;
            sound_alert(TONE_EDGE);
        }
    } else if (line == last_line(s)) {
        sound_alert(TONE_EDGE);
    } else {
        s->view_col = s->view_offset = 0;
        move_down(s);
    }
}

void copy_line(EditState *s, int16_t to, int16_t from)
{
    const char *text = edit_line(s, from);
    memcpy(edit_line(s, to), text, strlen(text) + 1);
}

// Appends line upper + 1 to line upper and moves the lines below it up,
// leaving the last line empty. 0 when there is no such line or no room.
int join_lines(EditState *s, int16_t upper)
{
    if (upper + 1 > last_line(s))
        return 0;
    char *text = edit_line(s, upper);
    int16_t len = edit_line_length(s, upper);
    int16_t next_len = edit_line_length(s, upper + 1);
    if (len + next_len >= s->line_size)
        return 0;
    memcpy(text + len, edit_line(s, upper + 1), next_len + 1);
    for (int16_t i = upper + 1; i < last_line(s); i++)
        copy_line(s, i, i + 1);
    edit_line(s, last_line(s))[0] = '\0';
    s->redraw_all = 1;
    return 1;
}

int line_is_blank(const char *text)
{
    for (; *text; text++)
        if (*text != ' ')
            return 0;
    return 1;
}

// Splits the cursor's line at the cursor, pushing the lines below down; only
// a blank last line may fall off the end of the buffer.
void split_line(EditState *s)
{
    int16_t line = cursor_line(s);
    if (line == last_line(s) || !line_is_blank(edit_line(s, last_line(s)))) {
        sound_alert(TONE_EDGE);
        return;
    }
    for (int16_t i = last_line(s); i > line + 1; i--)
        copy_line(s, i, i - 1);
    char *text = edit_line(s, line);
    int16_t pos = cursor_pos(s);
    if (pos > edit_line_length(s, line))
        pos = edit_line_length(s, line);
    memcpy(edit_line(s, line + 1), text + pos, strlen(text + pos) + 1);
    text[pos] = '\0';
    s->redraw_all = 1;
    s->view_col = s->view_offset = 0;
    move_down(s);
}

void press_enter(EditState *s)
{
    int16_t line = cursor_line(s);
    int at_end = line == last_line(s) && cursor_pos(s) >= edit_line_length(s, line);
    if (at_end || s->line_count == 1) {
        s->result = 1;
    } else if (s->line_count == 2) {
        s->view_col = 0;
        move_down(s);
    } else {
        split_line(s);
    }
}

void delete_at_cursor(EditState *s)
{
    char *text = edit_line(s, cursor_line(s));
    int16_t pos = cursor_pos(s);
    memmove(text + pos, text + pos + 1, strlen(text + pos));
}

void press_backspace(EditState *s)
{
    if (s->view_col > 0 || s->view_offset > 0) {
        move_left(s);
        delete_at_cursor(s);
        return;
    }
    int16_t line = cursor_line(s);
    if (line == 0 || !join_lines(s, line - 1)) {
        sound_alert(TONE_EDGE);
        return;
    }
    show_position(s, edit_line_length(s, line - 1));
    move_up(s);
}

void press_delete(EditState *s)
{
    int16_t line = cursor_line(s);
    if (cursor_pos(s) < edit_line_length(s, line))
        delete_at_cursor(s);
    else if (!join_lines(s, line))
        sound_alert(TONE_EDGE);
}

// Stores one byte at the cursor. 0, with nothing changed, when the line has
// no room for a byte that would lengthen it.
int type_byte(EditState *s, char ch)
{
    char *text = edit_line(s, cursor_line(s));
    int16_t len = edit_line_length(s, cursor_line(s));
    int16_t pos = cursor_pos(s);
    int lengthens = s->insert_mode || pos >= len;
    if (lengthens && len + 1 >= s->line_size)
        return 0;
    if (s->insert_mode)
        memmove(text + pos + 1, text + pos, len - pos + 1);
    else if (pos >= len)
        text[pos + 1] = '\0';
    text[pos] = ch;
    s->view_col++;
    if (s->view_col >= s->view_width) {
        s->view_offset += VIEW_STEP;
        s->view_col -= VIEW_STEP;
    }
    return 1;
}

// Types the bytes of one key; the first that finds no room drops itself and
// the rest. The length limit is judged once, on the line as the key found it.
void type_bytes(EditState *s, const char *bytes, int count)
{
    if (edit_line_length(s, cursor_line(s)) >= LONGEST_TYPED_LINE) {
        sound_alert(TONE_EDGE);
        return;
    }
    for (int i = 0; i < count; i++) {
        if (!type_byte(s, bytes[i])) {
            sound_alert(TONE_EDGE);
            return;
        }
    }
}

// The bytes a key types, or 0 when it types nothing here.
int key_bytes(const EditState *s, KeyCode key, char *bytes)
{
    if (s->options & ED_VARIABLES) {
        for (const VariableKey &v : variable_keys) {
            if (v.key != key)
                continue;
            bytes[0] = VARIABLE_LEAD;
            bytes[1] = v.letter;
            return 2;
        }
    }
    if (key == KEY_SHIFT_SPACE)
        key = KEY_SPACE;
    if (key < 32 || key > 126)
        return 0;
    bytes[0] = static_cast<char>(key);
    return 1;
}

// Whether all `count` bytes of one key fit the cursor's line: those typed
// in insert mode, or in overtype mode at or past the line's end, lengthen it.
int key_fits(const EditState *s, int count)
{
    int16_t len = edit_line_length(s, cursor_line(s));
    int16_t pos = cursor_pos(s);
    int lengthening = s->insert_mode ? count : pos + count - len;
    return len + (lengthening > 0 ? lengthening : 0) < s->line_size;
}

// A variable goes in whole or not at all: its lead byte alone would make a
// different variable of the character behind it.
void type_key(EditState *s, KeyCode key)
{
    char bytes[2];
    int count = key_bytes(s, key, bytes);
    if (count == 0)
        sound_alert(TONE_REFUSED);
    else if (count == 2 && !key_fits(s, count))
        sound_alert(TONE_EDGE);
    else
        type_bytes(s, bytes, count);
}

void press_tab(EditState *s)
{
    static const char spaces[TAB_STOP] = {' ', ' ', ' ', ' '};
    type_bytes(s, spaces, TAB_STOP - cursor_pos(s) % TAB_STOP);
}

// A forced end keeps what was typed, but a field that was only looked at
// stays as it was: that changes nothing, and a text shown cut to fit keeps
// its whole self, as with Esc.
int16_t text_changed(const EditState *s)
{
    if (!s->opened_with)
        return 1;
    for (int16_t i = 0; i < s->line_count; i++)
        if (strcmp(s->opened_with + i * s->line_size, edit_line(s, i)) != 0)
            return 1;
    return 0;
}

} // namespace

char *edit_line(const EditState *s, int16_t index) { return s->buffer + index * s->line_size; }

int16_t edit_line_length(const EditState *s, int16_t index)
{
    return static_cast<int16_t>(strlen(edit_line(s, index)));
}

void act_on_key(EditState *s, KeyCode key)
{
    switch (key) {
    case KEY_ESC: s->result = 0; break;
    case KEY_F10: s->result = 1; break;
    case KEY_FORCED_END: s->result = text_changed(s); break;
    case KEY_F1: show_help(s->help_topic); break;
    case KEY_INS: s->insert_mode = !s->insert_mode; break;
    case KEY_HOME: go_home(s); break;
    case KEY_END: go_end(s); break;
    case KEY_UP: move_up(s); break;
    case KEY_DOWN: move_down(s); break;
    case KEY_PGUP: page_up(s); break;
    case KEY_PGDN: page_down(s); break;
    case KEY_LEFT: move_left(s); break;
    case KEY_RIGHT: move_right(s); break;
    case KEY_ENTER:
    case KEY_PAD_ENTER: press_enter(s); break;
    case KEY_BACKSPACE: press_backspace(s); break;
    case KEY_DEL: press_delete(s); break;
    case KEY_TAB: press_tab(s); break;
    default: type_key(s, key); break;
    }
}

// A cell beyond the end of its line puts the cursor at the end, and the
// view scrolls back to show it, as Up and Down do. The wheel does nothing.
void act_on_click(EditState *s, const Click &click)
{
    if (click.kind == CLICK_AWAY) {
        s->result = 0;
        return;
    }
    int16_t row = click.row - 1, col = click.col - 1;
    if (click.kind != CLICK_AT || row < 0 || row >= s->visible || col < 0 || col >= s->view_width)
        return;
    s->view_row = row;
    s->view_col = col;
    clamp(s);
}
