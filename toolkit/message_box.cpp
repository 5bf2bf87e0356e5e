// Message boxes.
#include "toolkit/message_box.h"

#include <cstring>

#include "shell/status.h"
#include "shell/video.h"
#include "toolkit/selector.h"
#include "toolkit/window.h"

namespace {

constexpr int BOX_RIGHT = 54;  // the box ends here, its shadow included
constexpr int NARROW_MAX = 46; // longest line that keeps that right edge
constexpr int WIDE_MAX = 71;   // longest line a full-width box can show
constexpr int TEXT_COLUMN = 4; // where the lines start inside the box
constexpr uint16_t STATUS_DATE_AND_TIME = 0x11;

struct BoxShape {
    int16_t top, left, height, width;
    int16_t lines; // text lines shown
    int16_t text;  // characters shown of each line
};

// Longer lines than the usual 46 (a long file name in "Unable to open")
// widen the box to the left edge of the screen and then to the right, so
// the whole text stays readable; only past 71 characters is it cut.
BoxShape shape_box(const char *const *lines)
{
    BoxShape b{};
    int maxlen = 0;
    for (; lines[b.lines]; b.lines++) {
        int len = static_cast<int>(strlen(lines[b.lines]));
        maxlen = len > maxlen ? len : maxlen;
    }
    maxlen = maxlen > WIDE_MAX ? WIDE_MAX : maxlen;
    b.text = static_cast<int16_t>(maxlen);
    b.width = static_cast<int16_t>(maxlen + 9);
    b.height = static_cast<int16_t>(2 * b.lines + 4);
    b.top = static_cast<int16_t>(3 * screen_rows / 4 - 4);
    b.left = static_cast<int16_t>(maxlen <= NARROW_MAX ? BOX_RIGHT - b.width + 1 : 0);
    return b;
}

void draw_box(Window *w, const BoxShape &b, const char *const *lines)
{
    set_region(w, 1, 1, static_cast<int16_t>(b.height - 2), static_cast<int16_t>(b.width - 2));
    fill_region(w, ' ', active_colors[COLOR_MENU_NORMAL]);
    draw_frame(w, STYLE_MENU, active_colors[COLOR_MENU_BOX]);
    for (int16_t k = 0; k < b.lines; k++) {
        set_cursor(w, static_cast<int16_t>(2 * k + 2), TEXT_COLUMN);
        for (int i = 0; i < b.text && lines[k][i]; i++)
            put_char(w, static_cast<uint8_t>(lines[k][i]));
    }
}

int16_t count_choices(const char *const *choices)
{
    int16_t n = 0;
    while (choices[n])
        n++;
    return n;
}

} // namespace

int show_message_box(const char *const *lines, const char *const *choices, uint16_t help_topic)
{
    BoxShape b = shape_box(lines);
    // The choices' menu opens on the box's last row but two and shows as
    // many lines as fit above the screen's last four: where that is fewer
    // than the choices (RETRY and CANCEL on 24 lines), the box moves up.
    int16_t choice_count = count_choices(choices);
    int16_t lowest = static_cast<int16_t>(screen_rows - b.height - 1 - choice_count);
    if (b.top > lowest && lowest >= 1)
        b.top = lowest;
    Window *box = nullptr;
    if (open_window(box, b.top, b.left, b.height, b.width, 1) != 0)
        return MESSAGE_BOX_NOT_SHOWN;
    draw_box(box, b, lines);

    // The choices: a plain menu over the box's lower right part.
    int16_t right = static_cast<int16_t>(b.left + b.width - 1);
    int16_t menu_row = static_cast<int16_t>(b.top + b.height - 1 - 2);
    int16_t menu_col = static_cast<int16_t>(right - b.width / 3);
    Window *menu = nullptr;
    int16_t chosen = 0;
    int16_t row_out = 0;
    // A stray click answers nothing: only one on a choice counts.
    int result = select_entry(SEL_CLICKS_STAY, menu_row, menu_col, choice_count, choices, menu,
                              chosen, row_out, help_topic);
    int shown = menu != nullptr; // the selector opens its window before it waits
    close_window(menu);
    close_window(box);
    refresh_screen();
    status_refresh(STATUS_DATE_AND_TIME);
    if (!shown)
        return MESSAGE_BOX_NOT_SHOWN;
    return result == 1 ? chosen : -1;
}
