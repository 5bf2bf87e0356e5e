// The key-binding entry editor and its line grid.
//
// Texts from a file can be larger than the editor's areas (a label over 31
// or a matchlist over 63 characters, more than 40 lines, a line over 67
// columns once its tabs are expanded). Such a field is opened as a cut copy,
// and the user is told so first; the cut text replaces the field only when
// the user saves it, and Esc keeps the whole text. Fields the user does not
// open are copied whole, however large.
#include "bindings/binding_editor.h"

#include <cstring>

#include "bindings/flags.h"
#include "bindings/keystroke_picker.h"
#include "config/config_file.h"
#include "config/lists.h"
#include "config/text_copy.h"
#include "platform/memory.h"
#include "toolkit/error_report.h"
#include "toolkit/selector.h"
#include "toolkit/text_editor.h"
#include "toolkit/window.h"

char line_grid[GRID_ROWS][GRID_COLS];

enum EntryField {
    FIELD_LABEL,
    FIELD_MATCHLIST,
    FIELD_KEYSTROKE,
    FIELD_COMMAND_SET,
    FIELD_HELP_TEXT,
    FIELD_FLAGS,
    FIELD_CANCEL,
};

static const char *const entry_menu[] = {
    "Label", "MatchString", "Keystroke", "Command set", "Help text", "Flags", "Cancel changes",
};

constexpr uint16_t MENU_OPTIONS =
    SEL_DIGITS | SEL_HOT_LETTER | SEL_POP_ABOVE | SEL_RIGHT_CHOOSES | SEL_LEFT_CANCELS;
constexpr int16_t MENU_COL = 25;
constexpr int16_t FIELD_COL = 30;
constexpr uint16_t COMMANDS_HELP = 0;
constexpr int LABEL_SIZE = 32;
constexpr int MATCHLIST_SIZE = 64;
constexpr KeyCode NEW_ENTRY_KEY = 0x11E; // "Alt A"
constexpr char TOO_LONG_TEXT[] = "Text shown cut to fit; Esc keeps it whole";

// ---- the line grid ---------------------------------------------------------

// Column a TAB standing at column col moves to: the stop at 8 from columns
// 1 to 7, the next multiple of 10 from column 9 on; a TAB on column 0, 8 or
// a multiple of 10 stays where it is.
static int tab_stop(int col)
{
    if (col >= 1 && col <= 7)
        return 8;
    if (col == 0 || col == 8 || col % 10 == 0)
        return col;
    return (col / 10 + 1) * 10;
}

// One line into one grid row; returns 0 when it did not fit.
static int expand_line(const char *line, char *row)
{
    int col = 0, fits = 1;
    for (; *line; line++) {
        int end = *line == '\t' ? tab_stop(col) : col + 1;
        if (end > GRID_COLS - 1) {
            fits = 0;
            end = GRID_COLS - 1;
        }
        for (; col < end; col++)
            row[col] = *line == '\t' ? ' ' : *line;
        if (!fits)
            break;
    }
    return fits;
}

int expand_line_list(const char *list)
{
    memset(line_grid, 0, sizeof line_grid);
    if (!list)
        return 1;
    int fits = 1, row = 0;
    for (const char *line = list; *line; line += strlen(line) + 1) {
        if (row == GRID_ROWS)
            return 0;
        fits &= expand_line(line, line_grid[row++]);
    }
    return fits;
}

// The last row that holds a character other than a space; row 0 at least.
static int last_kept_row(void)
{
    for (int row = GRID_ROWS - 1; row > 0; row--)
        for (const char *at = line_grid[row]; *at; at++)
            if (*at != ' ')
                return row;
    return 0;
}

// An empty row before the last kept one is stored as a single space: an
// empty line would end the list there and lose every row after it.
static const char *stored_row(int row, int last)
{
    return line_grid[row][0] || last == 0 ? line_grid[row] : " ";
}

// The rows are measured first so that they are packed straight into the
// one far block: the list's lines with their NULs, then the closing NUL (an
// empty grid is the two NULs of an empty LineList).
int store_line_grid(char **slot)
{
    int last = last_kept_row();
    size_t size = 1;
    for (int row = 0; row <= last; row++)
        size += strnlen(stored_row(row, last), GRID_COLS - 1) + 1;
    char *block = (char *)far_alloc(size);
    if (!block) {
        report_memory_shortage();
        return 0;
    }
    char *at = block;
    for (int row = 0; row <= last; row++) {
        const char *text = stored_row(row, last);
        size_t length = strnlen(text, GRID_COLS - 1);
        memcpy(at, text, length);
        at += length;
        *at++ = 0;
    }
    *at = 0;
    if (*slot)
        far_free(*slot);
    *slot = block;
    return 1;
}

// ---- the working copy ------------------------------------------------------

// An absent LineList stays absent; a present one is copied whole.
static int copy_line_list(char **destination, const char *source)
{
    *destination = nullptr;
    return !source || copy_text_far(destination, SHAPE_LINE_LIST, source);
}

int copy_binding_fields(const KeyBinding *source, KeyBinding *target)
{
    target->label = target->matchlist = target->command_set = target->help_text = nullptr;
    target->flags = source->flags;
    target->keystroke = source->keystroke;
    if (copy_text(&target->label, SHAPE_STRING, source->label) &&
        copy_text(&target->matchlist, SHAPE_STRING, source->matchlist) &&
        copy_line_list(&target->command_set, source->command_set) &&
        copy_line_list(&target->help_text, source->help_text))
        return 1;
    free_binding_fields(target);
    return 0;
}

static int make_working_copy(const KeyBinding *source, KeyBinding &work)
{
    KeyBinding fresh{};
    fresh.flags = NEW_ENTRY_FLAGS;
    fresh.keystroke = NEW_ENTRY_KEY;
    return copy_binding_fields(source ? source : &fresh, &work);
}

// ---- the field editors -----------------------------------------------------

// A binding is one record of the file. A field that a file brought large can
// leave so little room that a saved edit of another field would take the
// record past what a record holds, and every later save would fail on it:
// such an edit is refused. `text` stands in for the text in `slot`.
static int record_has_room(const KeyBinding &work, char *const &slot, const char *text)
{
    auto measure = [&](char *const &field, int shape) {
        return text_measure(&field == &slot ? text : field, shape);
    };
    size_t size = binding_payload_size(measure(work.label, SHAPE_STRING),
                                       measure(work.matchlist, SHAPE_STRING),
                                       measure(work.command_set, SHAPE_LINE_LIST),
                                       measure(work.help_text, SHAPE_LINE_LIST));
    if (size <= (size_t)RECORD_PAYLOAD_MAX)
        return 1;
    report_insufficient_room();
    return 0;
}

static void upper_case(char *text)
{
    for (; *text; text++)
        if (*text >= 'a' && *text <= 'z')
            *text = (char)(*text - 'a' + 'A');
}

// Label and matchlist: a one-line field; the new text replaces the old
// only when it could be copied.
static void edit_string(const KeyBinding &work, char *&field, Window *&box, int16_t row, int size,
                        int view_width, const char *title, int upper, uint16_t &changed)
{
    char buffer[MATCHLIST_SIZE];
    const char *old = field ? field : "";
    if (strlen(old) > (size_t)size - 1)
        report_error(ERROR_NOTED, TOO_LONG_TEXT);
    strncpy(buffer, old, (size_t)size - 1);
    buffer[size - 1] = 0;
    if (!edit_text(ED_KEEP_WINDOW | ED_LIFT, box, row, FIELD_COL, 1, (int16_t)size,
                   (int16_t)view_width, title, buffer, BINDING_HELP))
        return;
    if (upper)
        upper_case(buffer);
    if (!record_has_room(work, field, buffer))
        return;
    char *copy;
    if (!copy_text(&copy, SHAPE_STRING, buffer)) {
        report_memory_shortage();
        return;
    }
    if (field)
        near_free(field);
    field = copy;
    changed = 1;
}

static void edit_lines(const KeyBinding &work, char *&slot, Window *&box, int16_t row,
                       const char *title, uint16_t help_topic, uint16_t &changed)
{
    if (!expand_line_list(slot))
        report_error(ERROR_NOTED, TOO_LONG_TEXT);
    if (!edit_text(ED_KEEP_WINDOW | ED_SHIFT_LEFT | ED_LIFT | ED_VARIABLES, box, row, FIELD_COL,
                   GRID_ROWS, GRID_COLS, GRID_COLS, title, &line_grid[0][0], help_topic))
        return;
    char *stored = nullptr;
    if (!store_line_grid(&stored))
        return;
    if (!record_has_room(work, slot, stored)) {
        far_free(stored);
        return;
    }
    if (slot)
        far_free(slot);
    slot = stored;
    changed = 1;
}

static void edit_field(KeyBinding &work, int16_t field, int16_t row, Window *&box,
                       uint16_t &changed)
{
    uint16_t picked = 0;
    switch (field) {
    case FIELD_LABEL:
        edit_string(work, work.label, box, row, LABEL_SIZE, LABEL_SIZE, "Cfg Menu Label", 0,
                    changed);
        break;
    case FIELD_MATCHLIST:
        edit_string(work, work.matchlist, box, row, MATCHLIST_SIZE, 15, "Match Specification", 1,
                    changed);
        break;
    case FIELD_KEYSTROKE:
        work.keystroke = pick_keystroke(box, row, FIELD_COL, work.keystroke, picked);
        changed |= picked;
        break;
    case FIELD_COMMAND_SET:
        edit_lines(work, work.command_set, box, row, "Command Lines", COMMANDS_HELP, changed);
        break;
    case FIELD_HELP_TEXT:
        edit_lines(work, work.help_text, box, row, "Binding Help Text", BINDING_HELP, changed);
        break;
    case FIELD_FLAGS:
        changed |= (uint16_t)edit_flags(FLAG_KIND_BINDING, row, FIELD_COL, work.flags);
        break;
    }
}

int edit_binding(KeyBinding *source, KeyBinding *target, int16_t row)
{
    KeyBinding work{};
    if (!make_working_copy(source, work)) {
        report_memory_shortage();
        return 0;
    }
    uint16_t changed = 0;
    int accepted = 0;
    Window *menu = nullptr;
    int16_t choice = FIELD_LABEL, row_out = 0;
    while (select_entry(MENU_OPTIONS, row, MENU_COL, FIELD_CANCEL + 1, entry_menu, menu, choice,
                        row_out, BINDING_HELP)) {
        accepted = 1;
        if (choice == FIELD_CANCEL) {
            accepted = 0;
            changed = 0;
            break;
        }
        Window *box = nullptr;
        edit_field(work, choice, (int16_t)(row_out + 2), box, changed);
        close_window(box);
    }
    if (accepted) {
        changes_made |= changed;
        if (source)
            free_binding_fields(source);
        KeyBinding *next = target->next;
        *target = work;
        target->next = next;
    } else {
        free_binding_fields(&work);
    }
    close_window(menu);
    return accepted;
}
