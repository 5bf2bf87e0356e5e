// The colour editor: a small menu beside the simulated shell screen, the
// table menu, and the change screen that steps a region's colours.
#include "bindings/color_editor.h"

#include <cstring>

#include "bindings/color_sample.h"
#include "config/defaults.h"
#include "shell/keyboard.h"
#include "shell/options.h"
#include "shell/video.h"
#include "toolkit/alerts.h"
#include "toolkit/clicks.h"
#include "toolkit/help_viewer.h"
#include "toolkit/selector.h"
#include "toolkit/window.h"

int16_t current_table = 1;       // the table "Change colors" and "Restore default" act on
Window *sample_window = nullptr; // opened on the first drawing, closed when the editor ends

namespace {

ColorTable working_tables[3]; // all changes go here until the menu is left with Esc

constexpr uint16_t COLOR_HELP = 7;
constexpr uint16_t MENU_OPTIONS = SEL_DIGITS | SEL_HOT_LETTER;
// The table menu opens five rows below the editor's menu, which can itself
// stand low (a hot letter in the topic menu leaves the bar where it was):
// where the three tables do not fit below, it opens above.
constexpr uint16_t TABLE_MENU_OPTIONS =
    SEL_MARK_CURRENT | SEL_DIGITS | SEL_HOT_LETTER | SEL_POP_ABOVE;

enum MenuChoice { CHOICE_CHANGE, CHOICE_RESTORE, CHOICE_PICK, CHOICE_CANCEL };

const char *const menu_entries[] = {
    "Change colors",
    "Restore default",
    "Pick color table   ",
    "caNcel changes",
};

const char *const table_entries[] = {
    "B&W color-table",
    "Color color-table",
    "Gray color-table",
};

// ---- the change screen ------------------------------------------------------

constexpr int HEADING_LINES = 3; // two key hints and a rule, never selectable
constexpr int LIST_LINES = HEADING_LINES + COLOR_REGION_COUNT;
constexpr int16_t LIST_ROW = 3, LIST_COL = 5, LIST_WIDTH = 34;
constexpr int16_t TEXT_WIDTH = LIST_WIDTH - 4;

const char heading_fore[] = "<\x1B\x1A>      for foreground color";
const char heading_back[] = "<CTRL \x1B\x1A> for background color";
const char heading_rule[] = "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
                            "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";

const char *list_line(int line)
{
    if (line == 0)
        return heading_fore;
    if (line == 1)
        return heading_back;
    if (line == 2)
        return heading_rule;
    return color_regions[line - HEADING_LINES].list_line;
}

// One running change screen. Its list texts never change and never scroll
// (the cursor moves only among the lines shown), so they are drawn once;
// a move only repaints colours.
struct ChangeScreen {
    uint8_t *table; // the working copy being changed
    Window *w = nullptr;
    int16_t shown = 0;            // list lines that fit on the screen
    int16_t line = HEADING_LINES; // the cursor's line
    int done = 0;
};

void draw_list(const ChangeScreen &c)
{
    scroll_region(c.w, 0);
    for (int16_t i = 0; i < c.shown; i++)
        draw_list_entry(c.w, i, i, 0, -1, list_line(i), TEXT_WIDTH);
}

void paint_list(const ChangeScreen &c)
{
    for (int16_t i = 0; i < c.shown; i++) {
        set_cursor(c.w, static_cast<int16_t>(i + 1), 1);
        paint_attr(c.w, active_colors[i == c.line ? COLOR_MENU_SELECTED : COLOR_MENU_NORMAL],
                   TEXT_WIDTH);
    }
}

// Foreground steps keep the background and blink bit; background steps keep
// the foreground, and the blink bit too unless flashing colours are allowed,
// when it is the background's fourth bit.
uint8_t step_foreground(uint8_t a, int d)
{
    return static_cast<uint8_t>((a & 0xF0) | ((a + d) & 0x0F));
}

uint8_t step_background(uint8_t a, int d)
{
    if (flashing_allowed)
        return static_cast<uint8_t>((a & 0x0F) | ((a + d) & 0xF0));
    return static_cast<uint8_t>((a & 0x8F) | ((a + d) & 0x70));
}

// A click on a region's line puts the cursor there, to change it with the
// keys; the wheel moves the cursor, stopping at the ends without a tone; a
// click outside the list (the sample included) or a right click leaves as
// Esc does.
void act_on_change_click(ChangeScreen &c)
{
    int16_t last = static_cast<int16_t>(c.shown - 1);
    Click click = take_click(c.w);
    int16_t line = static_cast<int16_t>(click.row - 1);
    switch (click.kind) {
    case CLICK_AT:
        if (line >= HEADING_LINES && line <= last && click.col >= 1 && click.col <= TEXT_WIDTH)
            c.line = line;
        break;
    case CLICK_AWAY: c.done = 1; break;
    case CLICK_WHEEL_UP:
        if (c.line > HEADING_LINES)
            c.line--;
        break;
    case CLICK_WHEEL_DOWN:
        if (c.line < last)
            c.line++;
        break;
    default: break;
    }
}

void act_on_change_key(ChangeScreen &c, KeyCode key)
{
    if (key == KEY_MOUSE) {
        act_on_change_click(c);
        return;
    }
    int16_t last = static_cast<int16_t>(c.shown - 1);
    uint8_t &a = c.table[c.line - HEADING_LINES];
    switch (key) {
    case KEY_UP: c.line = c.line == HEADING_LINES ? last : static_cast<int16_t>(c.line - 1); break;
    case KEY_DOWN:
        c.line = c.line >= last ? HEADING_LINES : static_cast<int16_t>(c.line + 1);
        break;
    case KEY_HOME: c.line = HEADING_LINES; break;
    case KEY_END: c.line = last; break;
    case KEY_LEFT: a = step_foreground(a, -1); break;
    case KEY_RIGHT: a = step_foreground(a, 1); break;
    case KEY_SHIFT_LEFT: a = step_background(a, -0x10); break;
    case KEY_SHIFT_RIGHT: a = step_background(a, 0x10); break;
    case KEY_ENTER:
    case KEY_PAD_ENTER:
    case KEY_ESC:
    case KEY_CTRL_C:
    case KEY_FORCED_END: c.done = 1; break;
    case KEY_F1: show_help(COLOR_HELP); break;
    default: sound_alert(2); break;
    }
}

// The change screen for one table (a working copy).
void change_colors(ColorTable table)
{
    ChangeScreen c{.table = table};
    c.shown = static_cast<int16_t>(screen_rows - 7 < LIST_LINES ? screen_rows - 7 : LIST_LINES);
    if (c.shown <= HEADING_LINES)
        return;
    int16_t height = static_cast<int16_t>(c.shown + 3);
    if (open_window(c.w, LIST_ROW, LIST_COL, height, LIST_WIDTH, 1) != 0)
        return;
    set_region(c.w, 1, 2, static_cast<int16_t>(height - 2), LIST_WIDTH - 3);
    fill_region(c.w, ' ', active_colors[COLOR_MENU_NORMAL]);
    draw_frame(c.w, STYLE_MENU, active_colors[COLOR_MENU_BOX]);
    draw_list(c);
    while (!c.done) {
        paint_list(c);
        draw_color_sample(static_cast<int16_t>(c.line - HEADING_LINES), table);
        refresh_screen();
        KeyCode key = wait_key();
        discard_type_ahead = 1;
        act_on_change_key(c, key);
    }
    close_window(c.w);
}

// ---- the menus --------------------------------------------------------------

// color_choice 4 keeps the program's own built-in colours and so names no
// table; the editor then starts on the table that suits the display in use:
// B&W on a monochrome display, Color on any other. An automatic choice not
// yet settled by the video set-up is treated the same way.
int16_t starting_table(void)
{
    if (color_choice >= 1 && color_choice <= 3)
        return static_cast<int16_t>(color_choice - 1);
    return target_state.mode == 7 ? 0 : 1;
}

// The table menu; sets current_table when a table is chosen.
void pick_color_table(int16_t row, int16_t col)
{
    Window *menu = nullptr;
    int16_t choice = current_table, row_out = 0;
    if (select_entry(TABLE_MENU_OPTIONS, row, col, 3, table_entries, menu, choice, row_out,
                     COLOR_HELP)) {
        changes_made = 1;
        current_table = choice;
    }
    close_window(menu);
}

void act_on_choice(int16_t choice, int16_t row, int16_t col)
{
    switch (choice) {
    case CHOICE_CHANGE:
        changes_made = 1;
        change_colors(working_tables[current_table]);
        break;
    case CHOICE_RESTORE:
        changes_made = 1;
        memcpy(working_tables[current_table], default_color_tables[current_table],
               sizeof(ColorTable));
        break;
    case CHOICE_PICK:
        pick_color_table(static_cast<int16_t>(row + 5), static_cast<int16_t>(col + 5));
        break;
    default: break;
    }
}

} // namespace

void edit_colors(int16_t row, int16_t col)
{
    current_table = starting_table();
    memcpy(working_tables, config.color_tables, sizeof working_tables);
    sample_window = nullptr;
    Window *menu = nullptr;
    int16_t choice = CHOICE_CHANGE, row_out = 0;
    for (;;) {
        draw_color_sample(-1, working_tables[current_table]);
        if (!select_entry(MENU_OPTIONS, row, col, 4, menu_entries, menu, choice, row_out,
                          COLOR_HELP)) {
            memcpy(config.color_tables, working_tables, sizeof working_tables);
            break;
        }
        if (choice == CHOICE_CANCEL)
            break;
        act_on_choice(choice, row, col);
    }
    close_window(menu);
    close_color_sample();
}
