// The title box that greets the user once, when the screen is first set up.
#include "shell/clock.h"
#include "shell/keyboard.h"
#include "shell/status.h"
#include "shell/video.h"
#include "toolkit/window.h"

struct TitleText {
    int16_t row, col;
    const char *text;
};

// clang-format off
static const TitleText title_texts[] = {
    {1, 15, "MRVNCFG Version 1.1"},
    {3, 6, "Configuration editor of the Morvane shell"},
    {4, 15, "for Linux terminals"},
    {7, 2, "Written and maintained by"},
    {8, 26, "the MRVNCFG team"},
    {9, 26, "Questions, fixes:"},
    {10, 33, "see README.md"},
    {11, 33, "Press any key"},
};
// clang-format on

constexpr int64_t TITLE_SECONDS = 20; // the box goes after this many whole seconds

// The display is switched here, behind the box. A greeting that finds no
// memory for its windows is left out: nothing else depends on it.
void show_title(int64_t start_seconds)
{
    Window *backdrop = nullptr;
    Window *box = nullptr;
    if (open_window(backdrop, 0, 0, (int16_t)screen_rows, (int16_t)screen_cols, 0) != 0 ||
        open_window(box, (int16_t)(screen_rows / 2 - 6), 14, 14, 53, 0) != 0) {
        close_window(backdrop);
        apply_video_state(target_state);
        return;
    }
    fill_region(backdrop, ' ', 0x70);
    set_region(box, 0, 1, 13, 51);
    fill_region(box, ' ', 0x1F);
    draw_frame(box, STYLE_TITLE, 0x1F);
    apply_video_state(target_state);
    for (const TitleText &t : title_texts) {
        set_cursor(box, t.row, t.col);
        put_string(box, t.text);
    }
    refresh_screen();
    for (;;) {
        if (key_ready()) {
            read_plain_key();
            break;
        }
        if (clock_now_seconds() - start_seconds > TITLE_SECONDS)
            break;
    }
    close_window(box);
    close_window(backdrop);
}
