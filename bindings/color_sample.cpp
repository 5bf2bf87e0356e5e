// The simulated shell screen of the colour editor.
#include "bindings/color_sample.h"

#include "bindings/color_editor.h"
#include "shell/status.h"
#include "toolkit/window.h"

namespace {

constexpr uint8_t DIAMOND = 0x04;
constexpr uint8_t BLINK = 0x80;
constexpr int SELECT_CHAR = 11; // region L: the hot letters of the shell's menus

// The window on the right of the menus; it covers the status window.
constexpr int16_t SAMPLE_ROW = 1, SAMPLE_COL = 44, SAMPLE_HEIGHT = 24, SAMPLE_WIDTH = 34;
constexpr int16_t TITLE_COL = 5;

const char *const sample_titles[3] = {
    "   Sample B&W Table   ",
    "  Sample Color Table  ",
    "Sample Grayscale Table",
};

// Opens the window on first use. The status window beneath is held only
// while the sample window is really there, so a window that could not be
// opened leaves the count as it was.
int open_sample(void)
{
    if (sample_window)
        return 1;
    if (open_window(sample_window, SAMPLE_ROW, SAMPLE_COL, SAMPLE_HEIGHT, SAMPLE_WIDTH, 1) != 0)
        return 0;
    status_hold_count++;
    set_region(sample_window, 1, 1, 22, 31);
    draw_frame(sample_window, STYLE_MENU, active_colors[0]);
    return 1;
}

// The shell shows the hot letters of its menu entries in the select-char
// colour: every capital after the bracketed letter.
void paint_hot_capitals(const ColorRegion &r, uint8_t attr)
{
    for (int i = 3; r.label[i]; i++) {
        if (r.label[i] < 'A' || r.label[i] > 'Z')
            continue;
        set_cursor(sample_window, r.top, static_cast<int16_t>(r.label_col + i));
        paint_attr(sample_window, attr, 1);
    }
}

} // namespace

// Drawn in this order, later regions on top of earlier ones.
// clang-format off
const ColorRegion color_regions[COLOR_REGION_COUNT] = {
    // list line                      sample label              shape     rows    cols  label hot
    {"[A] Dir Normal Box",           "[A] Directory Box",      SAMPLE_BOX, 2, 10, 2, 29, 4, 0},
    {"[B] Dir Selected Box",         "[B] Dir Box - Selected", SAMPLE_BOX, 3, 8, 3, 28, 5, 0},
    {"[C] Dir: normal text",         "[C] normal  .fil",       SAMPLE_LINE, 4, 4, 4, 27, 4, 0},
    {"[D] Dir: cursor text",         "[D] cursor  .fil",       SAMPLE_LINE, 5, 5, 4, 27, 4, 0},
    {"[E] Dir: selected text",       "[E] selected.fil",       SAMPLE_LINE, 6, 6, 4, 27, 4, 0},
    {"[F] Dir: selected & cursor",   "[F] curs-sel.fil",       SAMPLE_LINE, 7, 7, 4, 27, 4, 0},
    {"[G] Kbd cmd prefix",           "[G] Cmd> ",              SAMPLE_LINE, 9, 9, 3, 11, 3, 0},
    {"[H] Kbd entered text",         "[H] Entered text",       SAMPLE_LINE, 9, 9, 12, 28, 12, 0},
    {"[I] Menu Box",                 "[I] Menu Box",           SAMPLE_BOX, 12, 16, 2, 29, 4, 0},
    {"[J] Menu: normal",             "[J] Normal entry",       SAMPLE_LINE, 13, 13, 3, 28, 3, 1},
    {"[K] Menu: selected",           "[K] Selected entry",     SAMPLE_LINE, 14, 14, 3, 28, 3, 1},
    {"[L] Menu: select char",        "[L] Select Char",        SAMPLE_LINE, 15, 15, 3, 28, 3, 1},
    {"[M] Help Box",                 "[M] Help Box",           SAMPLE_BOX, 18, 20, 2, 29, 4, 0},
    {"[N] Help: text",               "[N] Help text",          SAMPLE_LINE, 19, 19, 3, 28, 3, 0},
};
// clang-format on

namespace {

void draw_sample_box(const ColorRegion &r, uint8_t attr)
{
    int16_t inner = static_cast<int16_t>(r.right - r.left - 1);
    for (int16_t row = r.top; row <= r.bottom; row++) {
        int edge = row == r.top || row == r.bottom;
        uint8_t first = row == r.top ? 0xDA : row == r.bottom ? 0xC0 : 0xB3;
        uint8_t last = row == r.top ? 0xBF : row == r.bottom ? 0xD9 : 0xB3;
        set_cursor(sample_window, row, r.left);
        paint_cells(sample_window, first, attr, 1);
        set_cursor(sample_window, row, static_cast<int16_t>(r.left + 1));
        paint_cells(sample_window, edge ? 0xC4 : ' ', attr, inner);
        set_cursor(sample_window, row, r.right);
        paint_cells(sample_window, last, attr, 1);
    }
    set_cursor(sample_window, r.top, r.label_col);
    put_string(sample_window, r.label);
}

void draw_sample_line(const ColorRegion &r, uint8_t attr)
{
    set_cursor(sample_window, r.top, r.left);
    paint_cells(sample_window, ' ', attr, static_cast<int16_t>(r.right - r.left + 1));
    set_cursor(sample_window, r.top, r.label_col);
    put_string(sample_window, r.label);
}

// The bracket, the letter and the closing bracket flash in the region's own
// colour, the letter replaced by a diamond. Black on black has nothing to
// flash, so such a region is left unmarked.
void mark_sample_region(int16_t region, const ColorTable table)
{
    if (region < 0 || region >= COLOR_REGION_COUNT || table[region] == 0)
        return;
    const ColorRegion &r = color_regions[region];
    set_cursor(sample_window, r.top, r.label_col);
    paint_attr(sample_window, static_cast<uint8_t>(table[region] | BLINK), 3);
    set_cursor(sample_window, r.top, static_cast<int16_t>(r.label_col + 1));
    put_char(sample_window, DIAMOND);
}

} // namespace

void draw_color_sample(int16_t region, const ColorTable table)
{
    if (!open_sample())
        return;
    fill_region(sample_window, ' ', table[2]);
    set_cursor(sample_window, 0, TITLE_COL);
    put_string(sample_window, sample_titles[current_table]);
    for (int i = 0; i < COLOR_REGION_COUNT; i++) {
        const ColorRegion &r = color_regions[i];
        if (r.shape == SAMPLE_BOX)
            draw_sample_box(r, table[i]);
        else
            draw_sample_line(r, table[i]);
        if (r.hot_capitals)
            paint_hot_capitals(r, table[SELECT_CHAR]);
    }
    mark_sample_region(region, table);
}

void close_color_sample(void)
{
    if (!sample_window)
        return;
    close_window(sample_window);
    status_hold_count--;
}
