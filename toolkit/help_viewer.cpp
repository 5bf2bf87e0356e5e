// The context help viewer: a framed window in the middle of the screen that
// shows one help topic and scrolls through it with the cursor keys.
#include "toolkit/help_viewer.h"

#include "shell/format_text.h"
#include "shell/keyboard.h"
#include "shell/status.h"
#include "shell/video.h"
#include "toolkit/alerts.h"
#include "toolkit/clicks.h"
#include "toolkit/help_topics.h"
#include "toolkit/window.h"

constexpr int16_t HELP_MAX_WIDTH = 68;   // text columns the window can hold
constexpr int16_t NOTHING_SHOWN = -200;  // shown_first before the first drawing
constexpr uint16_t TONE_EDGE = 1;        // a move past the text
constexpr uint16_t TONE_INVALID_KEY = 2; // a key with no meaning here
constexpr int16_t WHEEL_LINES = 3;       // lines one notch of the wheel scrolls

// Viewer state, valid while the viewer is open (it never nests).
static Window *help_window;  // the viewer's window, save_under
static int16_t help_width;   // text columns of the window
static int16_t help_rows;    // text rows of the window
static HelpTopic help_lines; // the topic: title, then the text lines
static int16_t line_count;   // number of text lines
static int16_t shown_first;  // text line shown on the first row

// Width of a line as the window is sized for it: up to four leading tabs
// count four columns, every other character (inner tabs too) one.
static int16_t sizing_width(const char *line)
{
    int16_t width = 0;
    int16_t leading = 0;
    for (; *line == '\t' && leading < 4; ++line, ++leading)
        width += 4;
    for (; *line; ++line)
        ++width;
    return width;
}

// Expands the tabs of a line into out, cut to the window's text width.
static void expand_line(const char *line, char *out)
{
    int16_t col = 0;
    for (; *line && col < help_width; ++line) {
        if (*line != '\t') {
            out[col++] = *line;
            continue;
        }
        int16_t stop = (col / 4 + 1) * 4;
        while (col < stop && col < help_width)
            out[col++] = ' ';
    }
    out[col] = '\0';
}

// Fills window row `row` (1 .. help_rows) with text line `line`; rows past
// the last line stay blank.
static void draw_row(int16_t row, int16_t line)
{
    if (line < 1 || line > line_count)
        return;
    char text[HELP_MAX_WIDTH + 1];
    expand_line(help_lines[line], text);
    set_cursor(help_window, row, 1);
    put_string(help_window, text);
}

// Shows the text from line `first` on the first row. A move smaller than
// the window scrolls the region and draws only the rows that came free.
static void show_text_from(int16_t first)
{
    int16_t d = first - shown_first;
    if (d == 0)
        return;
    if (d > help_rows)
        d = help_rows;
    if (d < -help_rows)
        d = -help_rows;
    if (d < help_rows && d > -help_rows)
        scroll_region(help_window, d);
    else
        scroll_region(help_window, 0); // blanks the whole region
    int16_t from = d < 0 ? 1 : help_rows - d + 1;
    int16_t to = d < 0 ? -d : help_rows;
    for (int16_t row = from; row <= to; ++row)
        draw_row(row, first + row - 1);
    shown_first = first;
    refresh_screen();
}

// Sizes the window for the topic; returns its top row and left column.
static void size_window(HelpTopic topic, int16_t *top, int16_t *left)
{
    help_lines = topic;
    line_count = 0;
    int16_t widest = 0;
    while (topic[line_count + 1]) {
        ++line_count;
        int16_t w = sizing_width(topic[line_count]);
        if (w > widest)
            widest = w;
    }
    help_width = widest + 1;
    if (help_width > (int16_t)screen_cols - 12)
        help_width = (int16_t)screen_cols - 12;
    if (help_width > HELP_MAX_WIDTH)
        help_width = HELP_MAX_WIDTH;
    help_rows = line_count + 1;
    if (help_rows > (int16_t)screen_rows - 7)
        help_rows = (int16_t)screen_rows - 7;
    *top = ((int16_t)screen_rows - help_rows) / 2 - 1;
    *left = (80 - help_width) / 2 - 2;
}

// Draws the empty framed window with the title on its top edge.
static void draw_window(void)
{
    set_region(help_window, 1, 1, help_rows + 1, help_width + 1);
    fill_region(help_window, ' ', active_colors[COLOR_HELP_TEXT]);
    draw_frame(help_window, STYLE_MENU, active_colors[COLOR_HELP_BOX]);
    char title[HELP_MAX_WIDTH + 16];
    format_text(title, " HELP : %s", help_lines[0]);
    // The title ends before the frame's top-right corner.
    int16_t room = help_width - 4;
    if (room >= 0 && room < (int16_t)sizeof title)
        title[room] = '\0';
    set_cursor(help_window, 0, 5);
    put_string(help_window, title);
}

// What a key asks for, besides a first line to show (1 and above).
constexpr int16_t KEY_OUT_OF_TEXT = 0;  // the move would leave the text: tone 1
constexpr int16_t KEY_CLOSES = -1;      // Esc
constexpr int16_t KEY_NOT_HANDLED = -2; // no meaning here: tone 2

// The first line of the last full page.
static int16_t last_full_page(void) { return (int16_t)(line_count - help_rows + 1); }

// The first line of the text that a key moves to, or one of the above.
static int16_t key_target(KeyCode key)
{
    int16_t first = shown_first;
    int16_t last = last_full_page();
    switch (key) {
    case KEY_ESC:
    case KEY_FORCED_END: return KEY_CLOSES;
    case KEY_HOME: return 1;
    case KEY_UP: return first - 1 < 1 ? KEY_OUT_OF_TEXT : first - 1;
    case KEY_PGUP:
        if (first <= 1)
            return KEY_OUT_OF_TEXT; // a page up from the top
        return first <= help_rows ? 1 : first - help_rows;
    case KEY_END: return last < 1 ? KEY_OUT_OF_TEXT : last;
    case KEY_DOWN: return first < last ? first + 1 : KEY_OUT_OF_TEXT;
    // A page down may show a last page that is only partly filled.
    case KEY_PGDN: return first < last ? first + help_rows : KEY_OUT_OF_TEXT;
    default: return KEY_NOT_HANDLED;
    }
}

// What a mouse event asks for: the wheel scrolls three lines, stopping
// without a tone at the first line and at the last full page; a click
// outside the window or a right click closes it. Anything else is ignored.
static int16_t click_target(void)
{
    Click c = take_click(help_window);
    int16_t first = shown_first;
    int16_t last = last_full_page();
    switch (c.kind) {
    case CLICK_AWAY: return KEY_CLOSES;
    case CLICK_WHEEL_UP: return first - WHEEL_LINES < 1 ? 1 : first - WHEEL_LINES;
    case CLICK_WHEEL_DOWN:
        if (first >= last)
            return first;
        return first + WHEEL_LINES > last ? last : first + WHEEL_LINES;
    default: return first;
    }
}

// Reads keys and scrolls until Esc (or a forced end).
static void run_keys(void)
{
    for (;;) {
        KeyCode key = wait_key();
        discard_type_ahead = 1;
        int16_t target = key == KEY_MOUSE ? click_target() : key_target(key);
        if (target == KEY_CLOSES)
            return;
        if (target == KEY_NOT_HANDLED)
            sound_alert(TONE_INVALID_KEY);
        else if (target == KEY_OUT_OF_TEXT)
            sound_alert(TONE_EDGE); // the first line stays where it is
        else
            show_text_from(target);
    }
}

void show_help(uint16_t topic)
{
    if (topic >= HELP_TOPIC_COUNT || !help_topics[topic])
        return;
    uint16_t cursor_row = 0, cursor_col = 0;
    read_cursor_position(0, &cursor_row, &cursor_col);
    hide_cursor();
    int16_t top = 0, left = 0;
    size_window(help_topics[topic], &top, &left);
    if (open_window(help_window, top, left, help_rows + 3, help_width + 4, 1) == 0) {
        status_hold(1, top, left + help_width);
        draw_window();
        shown_first = NOTHING_SHOWN;
        show_text_from(1);
        run_keys();
        close_window(help_window);
        status_hold(0, top, left + help_width);
        refresh_screen();
    }
    place_cursor(cursor_row, cursor_col, 0);
}
