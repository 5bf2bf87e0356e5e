// The menu and list selector.
#include "toolkit/selector.h"

#include <cstring>

#include "shell/keyboard.h"
#include "shell/video.h"
#include "toolkit/alerts.h"
#include "toolkit/clicks.h"
#include "toolkit/help_viewer.h"
#include "toolkit/window.h"

namespace {

constexpr int PENDING = -1;       // result not decided yet
constexpr uint8_t DIAMOND = 0x04; // marks the current value
constexpr int MIN_TEXT_WIDTH = 4;
constexpr int MAX_TEXT_WIDTH = 30;

// The entries as the caller handed them over: plain texts or keyed entries.
struct EntryList {
    const char *const *texts;
    const KeyedEntry *pairs;
};

// One running selector: its geometry, its scroll position and its outcome.
struct Selector {
    uint16_t options = 0;
    int16_t row = 0, col = 0; // screen position after the placement rules
    int16_t count = 0;        // entries in the list
    EntryList list{};
    int16_t *selected = nullptr; // the caller's in/out selection
    int16_t shown = 0;           // visible lines
    int16_t width = 0;           // window width
    int16_t top = 0;             // first visible entry
    int16_t bar = 0;             // visible line of the highlight bar
    Window *w = nullptr;
    int result = PENDING; // PENDING, 0 or 1
    int redraw = 1;       // the entry texts must be drawn again
};

const char *entry_text(const EntryList &list, int i)
{
    const char *text = list.pairs ? list.pairs[i].text : list.texts[i];
    return text ? text : "";
}

// Index of the first upper-case ASCII letter, or -1 when there is none.
int hot_letter_index(const char *text)
{
    for (int i = 0; text[i]; i++)
        if (text[i] >= 'A' && text[i] <= 'Z')
            return i;
    return -1;
}

int prefix_length(uint16_t options)
{
    if (options & SEL_MARK_CURRENT)
        return 2;
    if (options & SEL_CHAR_COLUMN)
        return 3;
    return 0;
}

// Writes at most limit characters of text; returns how many it wrote.
int put_limited(Window *w, const char *text, int limit)
{
    int n = 0;
    for (; n < limit && text[n]; n++)
        put_char(w, static_cast<uint8_t>(text[n]));
    return n;
}

int find_key_pair(KeyCode key, int16_t count, const EntryList &list, int16_t &selected)
{
    for (int16_t i = 0; list.pairs && i < count; i++)
        if (list.pairs[i].key == key) {
            selected = i;
            return 1;
        }
    return 0;
}

int find_in_list(uint16_t options, KeyCode key, int16_t count, const EntryList &list,
                 int16_t &selected)
{
    if (options & SEL_KEY_PAIRS)
        return find_key_pair(key, count, list, selected);
    if (key > 0xFF)
        return 0;
    int last_digit = count < 9 ? '0' + count : '9';
    if ((options & SEL_DIGITS) && key >= '1' && key <= last_digit) {
        selected = static_cast<int16_t>(key - '1');
        return 1;
    }
    if (!(options & (SEL_HOT_LETTER | SEL_HOT_FIRST)))
        return 0;
    KeyCode upper = (key >= 'a' && key <= 'z') ? key - 'a' + 'A' : key;
    for (int16_t i = 0; i < count; i++) {
        const char *text = entry_text(list, i);
        int hot = hot_letter_index(text);
        if (((options & SEL_HOT_FIRST) && text[0] && static_cast<uint8_t>(text[0]) == key) ||
            ((options & SEL_HOT_LETTER) && hot >= 0 && text[hot] == upper)) {
            selected = i;
            return 1;
        }
    }
    return 0;
}

// Width of the entry area's text: the longest entry, within 4..30, plus the
// margin that a character column or the diamond needs.
int text_width(const Selector &s)
{
    int maxlen = 0;
    for (int i = 0; i < s.count; i++) {
        int len = static_cast<int>(strlen(entry_text(s.list, i)));
        if (len > maxlen)
            maxlen = len;
    }
    maxlen = maxlen < MIN_TEXT_WIDTH ? MIN_TEXT_WIDTH : maxlen;
    maxlen = maxlen > MAX_TEXT_WIDTH ? MAX_TEXT_WIDTH : maxlen;
    if (s.options & (SEL_CHAR_COLUMN | SEL_MARK_CURRENT))
        maxlen += 2;
    return maxlen;
}

// Visible lines, final position and window width; the two placement rules
// move a list that does not fit below its row.
void place_menu(Selector &s)
{
    int lines = screen_rows;
    int maxlen = text_width(s);
    int shown = lines - s.row - 4 < s.count ? lines - s.row - 4 : s.count;
    if ((s.options & SEL_POP_ABOVE) && shown < s.count && s.count + 7 < s.row) {
        s.row = static_cast<int16_t>(s.row - (s.count + 3));
        shown = s.count;
    }
    if ((s.options & SEL_PULL_UP) && shown < s.count) {
        int lifted = lines - s.count - 4;
        s.row = static_cast<int16_t>(lifted > s.col / 5 + 2 ? lifted : s.col / 5 + 2);
        shown = lines - s.row - 4 < s.count ? lines - s.row - 4 : s.count;
    }
    s.shown = static_cast<int16_t>(shown);
    s.width = static_cast<int16_t>(s.col + maxlen + 5 >= 78 ? 78 - s.col : maxlen + 5);
}

// The bar starts on the caller's selection, kept inside the list.
void start_position(Selector &s)
{
    int16_t selected = *s.selected;
    selected = selected < 0          ? 0
               : selected >= s.count ? static_cast<int16_t>(s.count - 1)
                                     : selected;
    s.top = 0;
    if (selected >= s.shown)
        s.top = static_cast<int16_t>(selected < s.count - s.shown ? selected : s.count - s.shown);
    s.bar = static_cast<int16_t>(selected - s.top);
}

void draw_entries(Selector &s)
{
    scroll_region(s.w, 0);
    for (int16_t j = 0; j < s.shown; j++)
        draw_list_entry(s.w, j, static_cast<int16_t>(s.top + j), s.options, *s.selected,
                        entry_text(s.list, s.top + j), static_cast<int16_t>(s.width - 4));
    s.redraw = 0;
}

// Column of the hot character of an entry, or -1 when it has none.
int hot_column(const Selector &s, const char *text)
{
    if (s.options & SEL_HOT_FIRST)
        return (s.options & SEL_CHAR_COLUMN) ? 1 : prefix_length(s.options) + 1;
    if (s.options & SEL_HOT_LETTER) {
        int hot = hot_letter_index(text);
        return hot < 0 ? -1 : prefix_length(s.options) + hot + 1;
    }
    return -1;
}

// Colours only: the bar in colour 10, other lines in 9 with their hot
// character in 11. A hot letter cut off by the window is not painted.
void paint_lines(const Selector &s)
{
    int area = s.width - 4;
    for (int16_t j = 0; j < s.shown; j++) {
        int on_bar = j == s.bar;
        set_cursor(s.w, static_cast<int16_t>(j + 1), 1);
        paint_attr(s.w, active_colors[on_bar ? COLOR_MENU_SELECTED : COLOR_MENU_NORMAL],
                   static_cast<int16_t>(area));
        int hot = on_bar ? -1 : hot_column(s, entry_text(s.list, s.top + j));
        if (hot >= 1 && hot <= area &&
            set_cursor(s.w, static_cast<int16_t>(j + 1), static_cast<int16_t>(hot)) == 0)
            paint_attr(s.w, active_colors[COLOR_MENU_HOT], 1);
    }
}

void choose_bar(Selector &s)
{
    *s.selected = static_cast<int16_t>(s.top + s.bar);
    s.result = 1;
}

// One entry up or down, the list scrolling with the bar; 0 at the end of
// the list, where nothing moves.
int step_up(Selector &s)
{
    if (s.bar > 0) {
        s.bar--;
    } else if (s.top > 0) {
        s.top--;
        s.redraw = 1;
    } else {
        return 0;
    }
    return 1;
}

int step_down(Selector &s)
{
    if (s.bar < s.shown - 1) {
        s.bar++;
    } else if (s.top + s.shown < s.count) {
        s.top++;
        s.redraw = 1;
    } else {
        return 0;
    }
    return 1;
}

// As a step, but a list shown whole wraps round, and a longer one refuses
// with a tone at its end.
void move_up(Selector &s)
{
    if (step_up(s))
        return;
    if (s.shown >= s.count)
        s.bar = static_cast<int16_t>(s.count - 1);
    else
        sound_alert(1);
}

void move_down(Selector &s)
{
    if (step_down(s))
        return;
    if (s.shown >= s.count)
        s.bar = 0;
    else
        sound_alert(1);
}

void page_up(Selector &s)
{
    if (s.top == 0)
        sound_alert(1);
    if (s.top < s.shown) {
        s.redraw = s.top > 0;
        s.top = 0;
        s.bar = 0;
    } else {
        s.top = static_cast<int16_t>(s.top - s.shown);
        s.redraw = 1;
    }
}

void page_down(Selector &s)
{
    if (s.top + s.shown >= s.count) {
        sound_alert(1);
        return;
    }
    s.top = static_cast<int16_t>(s.top + s.shown);
    if (s.top + s.shown >= s.count) {
        int last_top = s.count - s.shown;
        int bar = s.bar - (s.top - last_top);
        s.bar = static_cast<int16_t>(bar < 0 ? 0 : bar);
        s.top = static_cast<int16_t>(last_top);
    }
    s.redraw = 1;
}

void go_home(Selector &s)
{
    s.bar = 0;
    if (s.top > 0) {
        s.top = 0;
        s.redraw = 1;
    }
}

void go_end(Selector &s)
{
    s.top = static_cast<int16_t>(s.count - s.shown);
    s.bar = static_cast<int16_t>(s.shown - 1);
    s.redraw = 1;
}

// A key with no fixed meaning: digits, hot letters or an entry's own key.
void search_key(Selector &s, KeyCode key)
{
    if (!find_in_list(s.options, key, s.count, s.list, *s.selected)) {
        sound_alert(2);
        return;
    }
    if (!(s.options & SEL_KEY_PAIRS)) {
        s.result = 1;
        return;
    }
    int16_t found = *s.selected;
    if (found < s.top || found >= s.top + s.shown) {
        int top = found - 4 > 0 ? found - 4 : 0;
        s.top = static_cast<int16_t>(top < s.count - s.shown ? top : s.count - s.shown);
    }
    s.bar = static_cast<int16_t>(found - s.top);
    s.redraw = 1;
}

// A click on an entry's line chooses it; one on the frame does nothing.
void act_on_click(Selector &s)
{
    Click c = take_click(s.w);
    int line = c.row - 1;
    switch (c.kind) {
    case CLICK_AT:
        if (line >= 0 && line < s.shown && c.col >= 1 && c.col <= s.width - 4) {
            s.bar = static_cast<int16_t>(line);
            choose_bar(s);
        }
        break;
    case CLICK_AWAY:
        if (!(s.options & SEL_CLICKS_STAY))
            s.result = 0;
        break;
    case CLICK_WHEEL_UP: step_up(s); break; // the wheel stops at either end without a tone
    case CLICK_WHEEL_DOWN: step_down(s); break;
    default: break;
    }
}

void act_on_key(Selector &s, KeyCode key, uint16_t help_topic)
{
    switch (key) {
    case KEY_MOUSE: act_on_click(s); return;
    case KEY_ESC:
    case KEY_CTRL_C:
    case KEY_FORCED_END: s.result = 0; return;
    case KEY_ENTER:
    case KEY_SPACE:
    case KEY_PAD_ENTER: choose_bar(s); return;
    case KEY_F1: show_help(help_topic); return;
    case KEY_HOME: go_home(s); return;
    case KEY_UP: move_up(s); return;
    case KEY_PGUP: page_up(s); return;
    case KEY_END: go_end(s); return;
    case KEY_DOWN: move_down(s); return;
    case KEY_PGDN: page_down(s); return;
    case KEY_LEFT:
        if (s.options & SEL_LEFT_CANCELS) {
            s.result = 0;
            return;
        }
        break;
    case KEY_RIGHT:
        if (s.options & SEL_RIGHT_CHOOSES) {
            choose_bar(s);
            return;
        }
        break;
    }
    search_key(s, key);
}

// Opens the window on the first call; an open one is drawn into again.
int prepare_window(Selector &s, Window *&window)
{
    int16_t height = static_cast<int16_t>(s.shown + 3);
    if (!window) {
        if (open_window(window, s.row, s.col, height, s.width, 1) != 0)
            return 0;
        set_region(window, 1, 1, static_cast<int16_t>(height - 2),
                   static_cast<int16_t>(s.width - 3));
    }
    s.w = window;
    fill_region(s.w, ' ', active_colors[COLOR_MENU_NORMAL]);
    draw_frame(s.w, STYLE_MENU, active_colors[COLOR_MENU_BOX]);
    return 1;
}

int run_selector(uint16_t options, int16_t row, int16_t col, int16_t count, const EntryList &list,
                 Window *&window, int16_t &selected, int16_t &row_out, uint16_t help_topic)
{
    Selector s{.options = options,
               .row = row,
               .col = col,
               .count = count,
               .list = list,
               .selected = &selected};
    place_menu(s);
    row_out = s.row;
    // Nothing to show or no room for a window: leave as if cancelled.
    if (count < 1 || s.shown < 1 || s.width < 5 || !prepare_window(s, window))
        return 0;
    start_position(s);
    for (;;) {
        if (s.redraw)
            draw_entries(s);
        paint_lines(s);
        refresh_screen();
        if (s.result != PENDING)
            break;
        KeyCode key = wait_key();
        discard_type_ahead = 1;
        act_on_key(s, key, help_topic);
    }
    row_out = static_cast<int16_t>(s.row + s.bar);
    return s.result;
}

} // namespace

int select_entry(uint16_t options, int16_t row, int16_t col, int16_t count,
                 const char *const *entries, Window *&window, int16_t &selected, int16_t &row_out,
                 uint16_t help_topic)
{
    return run_selector(options, row, col, count, EntryList{entries, nullptr}, window, selected,
                        row_out, help_topic);
}

int select_entry(uint16_t options, int16_t row, int16_t col, int16_t count,
                 const KeyedEntry *entries, Window *&window, int16_t &selected, int16_t &row_out,
                 uint16_t help_topic)
{
    return run_selector(options, row, col, count, EntryList{nullptr, entries}, window, selected,
                        row_out, help_topic);
}

int16_t draw_list_entry(Window *w, int16_t line, int16_t index, uint16_t options, int16_t marked,
                        const char *text, int16_t width)
{
    if (!text)
        text = "";
    int room = width;
    set_cursor(w, static_cast<int16_t>(line + 1), 1);
    if (options & SEL_MARK_CURRENT) {
        const char mark[3] = {static_cast<char>(index == marked ? DIAMOND : ' '), ' ', 0};
        room -= put_limited(w, mark, room);
    } else if (options & SEL_CHAR_COLUMN) {
        const char column[4] = {text[0] ? text[0] : ' ', ' ', ' ', 0};
        room -= put_limited(w, column, room);
        if (text[0])
            text++;
    }
    put_limited(w, text, room);
    return static_cast<int16_t>(prefix_length(options));
}

int find_entry_by_key(uint16_t options, KeyCode key, int16_t count, const char *const *entries,
                      int16_t &selected)
{
    return find_in_list(options, key, count, EntryList{entries, nullptr}, selected);
}

int find_entry_by_key(uint16_t options, KeyCode key, int16_t count, const KeyedEntry *entries,
                      int16_t &selected)
{
    return find_in_list(options, key, count, EntryList{nullptr, entries}, selected);
}
