// Windows and the shadow screen.
#include "toolkit/window.h"

#include <cstring>

#include "platform/memory.h"
#include "platform/pc.h"

ShadowScreen shadow = {{}, {}, {}, OUT_DIRECT, 0xB800, 3}; // the program's copy of the screen
int16_t windows_open = 0; // the soak run checks that only the main menu's stay open
// The colours of the program's own screen until the video set-up picks a table.
uint8_t active_colors[14] = {0x10, 0x1F, 0x10, 0x10, 0x1F, 0x17, 0x10,
                             0x1F, 0x19, 0x7F, 0x70, 0x60, 0x6F, 0x00};

// The eight characters of each box set: corners top-left, top-right,
// bottom-left, bottom-right, then top line, bottom line, left and right side.
static const uint8_t box_sets[6][8] = {
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xCD, 0xB3, 0xB3},
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xCD, 0xB3, 0xB3},
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xCD, 0xB3, 0xB3},
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA},
};

static int16_t height_of(const Window *w) { return (int16_t)(w->bottom - w->top + 1); }
static int16_t width_of(const Window *w) { return (int16_t)(w->right - w->left + 1); }

// Widens the changed bounds of a screen row to cover columns from..to.
static void mark_changed(int row, int from, int to)
{
    if (row < 0 || row >= SHADOW_ROWS)
        return;
    if (from < shadow.changed_from[row])
        shadow.changed_from[row] = (int16_t)from;
    if (to > shadow.changed_to[row])
        shadow.changed_to[row] = (int16_t)to;
}

static void mark_clean(int row)
{
    shadow.changed_from[row] = SHADOW_COLS;
    shadow.changed_to[row] = 0;
}

void mark_all_rows_clean(void)
{
    for (int row = 0; row < SHADOW_ROWS; row++)
        mark_clean(row);
}

// The cell at window-relative (row, col), or null off the screen.
static Cell *cell_at(const Window *w, int row, int col)
{
    int r = w->top + row, c = w->left + col;
    if (r < 0 || r >= SHADOW_ROWS || c < 0 || c >= SHADOW_COLS)
        return nullptr;
    return &shadow.cells[r][c];
}

// Sets the parts of a cell that mask selects (0x00FF character, 0xFF00
// attribute) and widens the row's changed bounds.
static void set_cell(Window *w, int row, int col, Cell value, Cell mask)
{
    Cell *cell = cell_at(w, row, col);
    if (!cell)
        return;
    *cell = (Cell)((*cell & ~mask) | (value & mask));
    mark_changed(w->top + row, w->left + col, w->left + col);
}

static void put_cell(Window *w, int row, int col, uint8_t ch, uint8_t attr)
{
    set_cell(w, row, col, (Cell)(attr << 8 | ch), 0xFFFF);
}

static void put_attr(Window *w, int row, int col, uint8_t attr)
{
    set_cell(w, row, col, (Cell)(attr << 8), 0xFF00);
}

// ---- opening and closing ------------------------------------------------

// Copies between the save area and the screen, cell by cell so that a
// rectangle reaching past the screen's edge cannot touch other memory.
static void swap_saved(Window *w, int restore)
{
    int16_t h = height_of(w), wd = width_of(w);
    for (int row = 0; row < h; row++) {
        for (int col = 0; col < wd; col++) {
            Cell *cell = cell_at(w, row, col);
            Cell *saved = w->saved_cells + row * wd + col;
            if (cell && restore)
                *cell = *saved;
            else if (cell)
                *saved = *cell;
        }
        if (restore)
            mark_changed(w->top + row, 0, SHADOW_COLS - 1);
    }
}

// When the save area cannot be had, the window opens without one: what lay
// beneath stays in the shadow screen until something draws over it.
int open_window(Window *&handle, int16_t row, int16_t col, int16_t height, int16_t width,
                int16_t save_under)
{
    Window *w = (Window *)near_alloc(sizeof(Window));
    if (!w)
        return 1;
    int16_t bottom = (int16_t)(row + height - 1), right = (int16_t)(col + width - 1);
    *w = Window{0, 0, row, col, bottom, right, row, col, bottom, right, 0, nullptr};
    if (save_under) {
        w->saved_cells = (Cell *)far_alloc((size_t)height * width * sizeof(Cell));
        if (w->saved_cells) {
            w->save_under = 1;
            swap_saved(w, 0);
        }
    }
    handle = w;
    windows_open++;
    return 0;
}

void close_window(Window *&handle)
{
    Window *w = handle;
    if (!w)
        return;
    if (w->save_under && w->saved_cells)
        swap_saved(w, 1);
    far_free(w->saved_cells);
    near_free(w);
    handle = nullptr;
    windows_open--;
}

// ---- region ---------------------------------------------------------------

int set_region(Window *w, int16_t row, int16_t col, int16_t end_row, int16_t end_col)
{
    if (row < 0 || col < 0 || end_row > height_of(w) - 1 || end_col > width_of(w) - 1)
        return -1;
    w->region_top = (int16_t)(w->top + row);
    w->region_left = (int16_t)(w->left + col);
    w->region_bottom = (int16_t)(w->top + end_row - 1);
    w->region_right = (int16_t)(w->left + end_col - 1);
    return 0;
}

void fill_region(Window *w, uint8_t ch, uint8_t attr)
{
    for (int r = w->region_top; r <= w->region_bottom; r++)
        for (int c = w->region_left; c <= w->region_right; c++)
            put_cell(w, r - w->top, c - w->left, ch, attr);
}

static void blank_row(Window *w, int r)
{
    for (int c = w->region_left; c <= w->region_right; c++)
        set_cell(w, r - w->top, c - w->left, ' ', 0x00FF);
}

static void copy_region_row(Window *w, int to, int from)
{
    int left = w->region_left < 0 ? 0 : w->region_left;
    int right = w->region_right >= SHADOW_COLS ? SHADOW_COLS - 1 : w->region_right;
    if (to < 0 || to >= SHADOW_ROWS || from < 0 || from >= SHADOW_ROWS || left > right)
        return;
    memcpy(&shadow.cells[to][left], &shadow.cells[from][left], (right - left + 1) * sizeof(Cell));
    mark_changed(to, left, right);
}

// n > 0 moves the contents up, n < 0 down; the rows that come free, or the
// whole region when |n| is 0 or not less than its height, are blanked.
void scroll_region(Window *w, int16_t n)
{
    int top = w->region_top, bottom = w->region_bottom;
    int shift = n < 0 ? -n : n;
    if (n == 0 || shift > bottom - top) {
        for (int r = top; r <= bottom; r++)
            blank_row(w, r);
        return;
    }
    if (n > 0) {
        for (int r = top; r <= bottom - shift; r++)
            copy_region_row(w, r, r + shift);
        for (int r = bottom - shift + 1; r <= bottom; r++)
            blank_row(w, r);
    } else {
        for (int r = bottom; r >= top + shift; r--)
            copy_region_row(w, r, r - shift);
        for (int r = top; r < top + shift; r++)
            blank_row(w, r);
    }
}

// ---- frame ------------------------------------------------------------------

// The shadow darkens what lies beneath: attributes only, characters stay.
static void draw_shadow(Window *w, int e, int d)
{
    for (int row = 1; row <= e; row++) {
        put_attr(w, row, d + 1, 0x08);
        put_attr(w, row, d + 2, 0x08);
    }
    for (int col = 2; col <= d + 2; col++)
        put_attr(w, e + 1, col, 0x08);
}

void draw_frame(Window *w, uint8_t style, uint8_t attr)
{
    int s = (style & FRAME_SHADOW) ? 1 : 0;
    int set = style & 0x0F;
    const uint8_t *box = box_sets[set <= 5 ? set : 0];
    int e = height_of(w) - 1 - s, d = width_of(w) - 1 - 2 * s;
    put_cell(w, 0, 0, box[0], attr);
    put_cell(w, 0, d, box[1], attr);
    put_cell(w, e, 0, box[2], attr);
    put_cell(w, e, d, box[3], attr);
    for (int col = 1; col < d; col++) {
        put_cell(w, 0, col, box[4], attr);
        put_cell(w, e, col, box[5], attr);
    }
    for (int row = 1; row < e; row++) {
        put_cell(w, row, 0, box[6], attr);
        put_cell(w, row, d, box[7], attr);
    }
    if (s && shadow.start_video_mode != 7)
        draw_shadow(w, e, d);
}

// ---- cursor and text ------------------------------------------------------------

int set_cursor(Window *w, int16_t row, int16_t col)
{
    if (row < 0 || row > height_of(w) - 1 || col < 0 || col > width_of(w) - 1)
        return -1;
    w->cursor_row = row;
    w->cursor_col = col;
    return 0;
}

// The window's last column is never written, so text cannot spill over a
// frame's right side.
void put_char(Window *w, uint8_t ch)
{
    if (w->cursor_col >= width_of(w) - 1)
        return;
    set_cell(w, w->cursor_row, w->cursor_col, ch, 0x00FF);
    w->cursor_col++;
}

void put_string(Window *w, const char *text)
{
    for (const char *p = text; *p && w->cursor_col < width_of(w) - 1; p++)
        put_char(w, (uint8_t)*p);
}

void paint_attr(Window *w, uint8_t attr, int16_t count)
{
    for (int i = 0; i < count; i++)
        put_attr(w, w->cursor_row, w->cursor_col + i, attr);
}

void paint_cells(Window *w, uint8_t ch, uint8_t attr, int16_t count)
{
    for (int i = 0; i < count; i++)
        put_cell(w, w->cursor_row, w->cursor_col + i, ch, attr);
}

// ---- refresh ------------------------------------------------------------------

static int row_changed(int row) { return shadow.changed_from[row] <= shadow.changed_to[row]; }

static void copy_rows(int first, int count)
{
    uint8_t *memory = video_segment(shadow.display_segment);
    for (int row = first; row < first + count; row++) {
        uint8_t *out = memory + row * SHADOW_COLS * 2;
        for (int col = 0; col < SHADOW_COLS; col++) {
            out[col * 2] = (uint8_t)(shadow.cells[row][col] & 0xFF);
            out[col * 2 + 1] = (uint8_t)(shadow.cells[row][col] >> 8);
        }
        mark_clean(row);
    }
}

// Waits for the start of a vertical retrace, when writing video memory does
// not disturb the picture.
static void wait_retrace(void)
{
    while (port_in(0x3DA) & 0x08) {
    }
    while (!(port_in(0x3DA) & 0x08)) {
    }
}

static void bios_write_row(int row)
{
    for (int col = 0; col < SHADOW_COLS; col++) {
        Cell cell = shadow.cells[row][col];
        bios_set_cursor_position(0, (uint8_t)row, (uint8_t)col);
        bios_write_char_attr(0, (uint8_t)(cell & 0xFF), (uint8_t)(cell >> 8), 1);
    }
    mark_clean(row);
}

void refresh_screen(void)
{
    for (int row = 0; row < SHADOW_ROWS; row++) {
        if (!row_changed(row))
            continue;
        if (shadow.output_mode & OUT_RETRACE) {
            int k = SHADOW_ROWS - row < 3 ? SHADOW_ROWS - row : 3;
            wait_retrace();
            copy_rows(row, k);
            row += k - 1;
        } else if (shadow.output_mode & OUT_DIRECT) {
            copy_rows(row, 1);
        } else {
            bios_write_row(row);
        }
    }
}
