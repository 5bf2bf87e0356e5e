// The ANSI writer: compares the frame with what the terminal shows and sends
// the cheapest bytes that make them equal.
#include "platform/terminal_render.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/terminfo_caps.h"
#include "platform/vga_palette.h"

// A style is what SGR controls: the PC foreground (4 bits), background
// (3 bits), blink, and the underline of the monochrome display.
enum : uint16_t {
    ST_FG = 0x00F,
    ST_BG = 0x070,
    ST_BLINK = 0x080,
    ST_UNDER = 0x100,
};

// PC colour order (blue = 1, red = 4) to ANSI order (red = 1, blue = 4).
static const uint8_t pc_to_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

static uint16_t key_style(uint32_t key) { return (uint16_t)(key >> 8); }
static uint8_t key_char(uint32_t key) { return (uint8_t)key; }

// A blank is a space without underline: only its background can be seen,
// so the foreground and blink in effect do not matter when it is drawn.
static int key_is_blank(uint32_t key)
{
    return key_char(key) == 0x20 && !(key_style(key) & (ST_FG | ST_BLINK | ST_UNDER));
}

// The monochrome display knows five looks: invisible, reverse, and normal
// text that may be bright, underlined and blinking.
static uint16_t mono_style(uint8_t attr, uint8_t *ch)
{
    int fg = attr & 7, bg = (attr >> 4) & 7;
    uint16_t blink = attr & 0x80;
    if (fg == 0 && bg == 0) {
        *ch = ' ';
        return 0;
    }
    if (fg == 0 && bg == 7)
        return 0x70 | blink;
    uint16_t style = 0x07 | (attr & 0x08) | blink;
    if (fg == 1)
        style |= ST_UNDER;
    return style;
}

uint32_t render_cell_key(uint8_t ch, uint8_t attr, int mono)
{
    uint16_t style = mono ? mono_style(attr, &ch) : attr;
    if ((ch == 0x00 || ch == 0x20) && !(style & ST_UNDER))
        return 0x20 | (uint32_t)(style & ST_BG) << 8;
    return ch | (uint32_t)style << 8;
}

void render_invalidate(RenderState *st)
{
    for (auto &row : st->shown)
        for (auto &cell : row)
            cell = RENDER_UNKNOWN;
    st->rows = 0;
    st->cur_row = st->cur_col = -1;
    st->sgr = 0;
    st->sgr_known = 0;
    st->cursor_visible = -1;
    st->cursor_block = -1;
    std::memset(st->row_known, 0, sizeof st->row_known);
    st->line_set_on = 0;
    st->wrap_row = -1;
}

// ---- output helpers ------------------------------------------------------

static int digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// The numbers sent are rows, columns, counts and colour levels: never
// negative, and found on nearly every frame, so no formatted printing.
static void put_number(std::string *out, int n)
{
    char buf[12];
    char *end = buf + sizeof buf, *at = end;
    do {
        *--at = (char)('0' + n % 10);
        n /= 10;
    } while (n > 0);
    out->append(at, (size_t)(end - at));
}

// ESC [ n <final>, with n left out when it is 1 (the default).
static void put_csi_count(std::string *out, int n, char final)
{
    out->append("\x1b[");
    if (n != 1)
        put_number(out, n);
    out->push_back(final);
}

struct StyleOrder;

// Working record of one render_frame call.
struct Pass {
    RenderState *st;
    const RenderCaps *caps;
    const RenderFrame *frame;
    std::string *out;
    const uint32_t (*keys)[RENDER_COLS]; // the frame's cell keys once worked out, else null
    // The row being drawn: in which order (null: all its cells), and the
    // cell (row * RENDER_COLS + col) before which the line-drawing set was
    // found not to pay, so that the pieces up to it are not counted again.
    const StyleOrder *order = nullptr;
    int pass = 0;
    int lines_declined_to = 0;
};

static uint32_t wanted(const Pass *p, int row, int col)
{
    if (p->keys)
        return p->keys[row][col];
    const uint8_t *cell = p->frame->memory + row * 160 + col * 2;
    return render_cell_key(cell[0], cell[1], p->frame->mono);
}

// ---- cursor moves ----------------------------------------------------------

// Bytes of a control with a count where a count of 1 is left out (the
// relative moves CUU, CUD, CUF, CUB; ECH), and of an absolute move to
// 0-based `place` (CHA, VPA: place 0 needs no number).
static int counted_cost(int count) { return 3 + (count == 1 ? 0 : digits(count)); }
static int absolute_move_cost(int place) { return 3 + (place == 0 ? 0 : digits(place + 1)); }

// Bytes of the shorter of a relative and an absolute move along a row or a
// column, from `from` to `to`.
static int shorter_move_cost(int from, int to)
{
    int rel_cost = counted_cost(to > from ? to - from : from - to);
    int abs_cost = absolute_move_cost(to);
    return rel_cost < abs_cost ? rel_cost : abs_cost;
}

// Sends that move: the absolute control `absolute`, or `forward` / `back`
// with the distance.
static void put_shorter_move(Pass *p, int from, int to, char absolute, char forward, char back)
{
    int relative = to > from ? to - from : from - to;
    if (absolute_move_cost(to) <= counted_cost(relative))
        put_csi_count(p->out, to + 1, absolute);
    else
        put_csi_count(p->out, relative, to > from ? forward : back);
}

// Bytes a move within the row from column `from` to column `to` costs.
// One column back is a backspace.
static int column_move_cost(int from, int to)
{
    return to == from - 1 ? 1 : shorter_move_cost(from, to);
}

static void move_within_row(Pass *p, int col)
{
    int from = p->st->cur_col;
    if (col == from - 1)
        p->out->push_back('\b');
    else
        put_shorter_move(p, from, col, 'G', 'C', 'D');
}

// Bytes of the full cursor move (CUP) to row and col.
static int full_move_cost(int row, int col)
{
    return 3 + (row != 0 || col != 0 ? digits(row + 1) : 0) + (col != 0 ? 1 + digits(col + 1) : 0);
}

// Within the row the shorter of a relative and an absolute column move;
// to another row a full move, or a row move and a column move where the
// two together are shorter (a column of cells drawn downwards, as a
// narrow list scrolling); nothing when already there.
static void move_to(Pass *p, int row, int col)
{
    RenderState *st = p->st;
    st->wrap_row = -1;
    if (st->cur_row == row && st->cur_col == col)
        return;
    if (st->cur_row == row && st->cur_col >= 0) {
        move_within_row(p, col);
    } else if (st->cur_row >= 0 && st->cur_col >= 0 &&
               shorter_move_cost(st->cur_row, row) +
                       (col == st->cur_col ? 0 : column_move_cost(st->cur_col, col)) <
                   full_move_cost(row, col)) {
        put_shorter_move(p, st->cur_row, row, 'd', 'B', 'A'); // VPA, CUD, CUU
        st->cur_row = row;
        if (col != st->cur_col)
            move_within_row(p, col);
    } else {
        p->out->append("\x1b[");
        if (row != 0 || col != 0)
            put_number(p->out, row + 1);
        if (col != 0) {
            p->out->push_back(';');
            put_number(p->out, col + 1);
        }
        p->out->push_back('H');
    }
    st->cur_row = row;
    st->cur_col = col;
}

// ---- SGR -------------------------------------------------------------------

static void put_colour(Pass *p, int colour, int background)
{
    if (p->caps->truecolor) {
        const uint8_t *rgb = vga_rgb[colour];
        p->out->append(background ? "48;2;" : "38;2;");
        for (int i = 0; i < 3; i++) {
            put_number(p->out, rgb[i]);
            if (i < 2)
                p->out->push_back(';');
        }
        return;
    }
    int base = background ? 40 : (colour & 8) ? 90 : 30;
    put_number(p->out, base + pc_to_ansi[colour & 7]);
}

// Without colours the style is the monochrome display's looks: bright
// text, underline, blink and reverse. Terminals of that kind may know no
// way to switch one attribute off, so each change starts from a reset.
static void set_plain_style(Pass *p, uint16_t style)
{
    p->out->append("\x1b[0");
    if (style & 0x08)
        p->out->append(";1");
    if (style & ST_UNDER)
        p->out->append(";4");
    if (style & ST_BLINK)
        p->out->append(";5");
    if (style & ST_BG)
        p->out->append(";7");
    p->out->push_back('m');
    p->st->sgr = style;
    p->st->sgr_known = 1;
}

static void sgr_part(Pass *p, int *first)
{
    if (!*first)
        p->out->push_back(';');
    *first = 0;
}

// One SGR holding only what changed; a reset first when the terminal's
// state is not known.
static void set_style(Pass *p, uint16_t style)
{
    RenderState *st = p->st;
    if (st->sgr_known && st->sgr == style)
        return;
    if (p->caps->no_colour) {
        set_plain_style(p, style);
        return;
    }
    uint16_t changed = st->sgr_known ? (uint16_t)(st->sgr ^ style) : 0x1FF;
    int first = 1;
    p->out->append("\x1b[");
    if (!st->sgr_known) {
        p->out->push_back('0');
        first = 0;
        changed = ST_FG | ST_BG | (style & (ST_BLINK | ST_UNDER));
    }
    if (changed & ST_FG) {
        sgr_part(p, &first);
        put_colour(p, style & ST_FG, 0);
    }
    if (changed & ST_BG) {
        sgr_part(p, &first);
        put_colour(p, (style & ST_BG) >> 4, 1);
    }
    if (changed & ST_BLINK) {
        sgr_part(p, &first);
        p->out->append(style & ST_BLINK ? "5" : "25");
    }
    if (changed & ST_UNDER) {
        sgr_part(p, &first);
        p->out->append(style & ST_UNDER ? "4" : "24");
    }
    p->out->push_back('m');
    st->sgr = style;
    st->sgr_known = 1;
}

// The style in effect already draws this key correctly. A blank shows its
// background, and must not blink: some terminals blink the whole cell, and
// a blank left blinking beside a blinking mark goes on blinking after it.
static int style_fits(const RenderState *st, uint32_t key)
{
    if (!st->sgr_known)
        return 0;
    if (key_is_blank(key))
        return (st->sgr & (ST_BG | ST_UNDER | ST_BLINK)) == (key_style(key) & ST_BG);
    return st->sgr == key_style(key);
}

// For a blank the foreground does not count: it is kept as it is, so that
// the next text may need no SGR at all.
static void set_style_for(Pass *p, uint32_t key)
{
    if (style_fits(p->st, key))
        return;
    uint16_t style = key_style(key);
    if (key_is_blank(key) && p->st->sgr_known)
        style = (uint16_t)((p->st->sgr & ST_FG) | (style & ST_BG));
    set_style(p, style);
}

// ---- the line-drawing set ---------------------------------------------------
//
// Outside UTF-8 the characters the locale lacks go through the terminal's
// line-drawing set (the charset says which). In UTF-8, where the terminal
// honours the set there too, a run of single-line box pieces may go
// through it: a byte a piece instead of three, and a repeat after it
// where REP works for ASCII, for the bytes that switch the set in and out.
// Only these pieces: the set shows them as exactly the glyphs UTF-8 would;
// it has no double lines, and its other pictures are not CP437's.

int render_lines_in_utf8(const RenderCaps *caps)
{
    return !caps->charset && caps->line_set_utf8 && caps->line_set != LINE_SET_NONE;
}

// The set's byte for ch where UTF-8 frames may send it so, else 0.
static char utf8_piece(const Pass *p, uint8_t ch)
{
    return render_lines_in_utf8(p->caps) ? cp437_single_line[ch] : 0;
}

static const char *set_in_bytes(const RenderCaps *caps)
{
    return caps->charset ? caps->charset->set_in : line_set_in((LineSetSwitch)caps->line_set);
}

static const char *set_out_bytes(const RenderCaps *caps)
{
    return caps->charset ? caps->charset->set_out : line_set_out((LineSetSwitch)caps->line_set);
}

static int line_set_pays(Pass *p, int row, int col);

// ---- cells -----------------------------------------------------------------

// Bytes of the key's glyph as it goes out with the line-drawing set in or
// out as `set_on` says (the switch it may need not counted). With the set
// in, the fewest bytes the glyph may go out as.
static int glyph_length(const Pass *p, uint32_t key, int set_on)
{
    if (p->caps->charset || (set_on && utf8_piece(p, key_char(key))))
        return 1;
    char buf[4];
    return (int)cp437_utf8(key_char(key), buf);
}

// Whether the character goes out with the line-drawing set switched in:
// outside UTF-8 as the charset says; in UTF-8 a single-line piece while the
// set is in, or where switching it in pays.
static int goes_in_set(Pass *p, int row, int col, uint8_t ch)
{
    const RenderCharset *cs = p->caps->charset;
    if (cs)
        return cs->in_set[ch];
    return utf8_piece(p, ch) && (p->st->line_set_on || line_set_pays(p, row, col));
}

// The character's bytes at (row, col): UTF-8, or its byte in the locale's
// character set, or in the line-drawing set switched in or out as needed.
static void put_glyph(Pass *p, int row, int col, uint8_t ch)
{
    const RenderCharset *cs = p->caps->charset;
    int in_set = goes_in_set(p, row, col, ch);
    if (in_set != p->st->line_set_on) {
        p->out->append(in_set ? set_in_bytes(p->caps) : set_out_bytes(p->caps));
        p->st->line_set_on = in_set;
    }
    if (cs) {
        p->out->push_back((char)cs->byte[ch]);
    } else if (in_set) {
        p->out->push_back(cp437_single_line[ch]);
    } else {
        char buf[4];
        p->out->append(buf, cp437_utf8(ch, buf));
    }
}

// REP repeats the character just written. Some terminals repeat nothing
// after a multi-byte character: those only for ASCII, unless the terminal
// showed at start-up that it repeats them. A byte of the line-drawing set
// is ASCII too, and REP after it repeats the set's glyph. Of an 8-bit set
// only ASCII is repeated: what a terminal repeats after its other
// characters has not been seen.
static int repeatable(const Pass *p, uint32_t key)
{
    const RenderCharset *cs = p->caps->charset;
    uint8_t ch = key_char(key);
    if (cs)
        return cs->byte[ch] < 0x80;
    return cp437_to_unicode[ch] < 0x80 || p->caps->repeat_wide ||
           (p->st->line_set_on && utf8_piece(p, ch));
}

// Printing in the last column of a terminal exactly 80 wide with automatic
// margins puts the next glyph printed at the start of the next row.
static int wraps(const RenderCaps *caps)
{
    return caps->auto_margins && caps->term_cols == RENDER_COLS;
}

// After the last column the terminal waits to wrap: where the cursor stands
// then differs between terminals, so it counts as not known; only where the
// next glyph goes is known, where the terminal wraps, and only until
// something else is sent that moves the cursor.
static void advance_cursor(Pass *p, int row, int col)
{
    RenderState *st = p->st;
    st->wrap_row = -1;
    if (col >= RENDER_COLS - 1) {
        st->cur_row = st->cur_col = -1;
        if (wraps(p->caps) && row + 1 < p->frame->rows)
            st->wrap_row = row + 1;
    } else {
        st->cur_row = row;
        st->cur_col = col + 1;
    }
}

static void put_cell(Pass *p, int row, int col, uint32_t key)
{
    if (!(col == 0 && p->st->wrap_row == row)) // else the glyph wraps to it
        move_to(p, row, col);
    set_style_for(p, key);
    put_glyph(p, row, col, key_char(key));
    p->st->shown[row][col] = key;
    advance_cursor(p, row, col);
}

// Length of the run of cells from col on that want the key, not counting
// cells at its end that already show it (no need to touch those).
static int run_length(const Pass *p, int row, int col, uint32_t key)
{
    int end = col;
    while (end < RENDER_COLS && wanted(p, row, end) == key)
        end++;
    while (end > col && p->st->shown[row][end - 1] == key)
        end--;
    return end - col;
}

static int next_change(const Pass *p, int row, int col)
{
    while (col < RENDER_COLS && p->st->shown[row][col] == wanted(p, row, col))
        col++;
    return col;
}

// A long run of one blank is erased (ECH, or EL up to the last column when
// the terminal is exactly 80 wide): the erase takes the background in
// effect. Without colours an erase leaves plain blanks, never reverse ones.
// Returns 1 when it did so.
static int try_erase(Pass *p, int row, int col, uint32_t key)
{
    if (p->caps->no_colour && (key_style(key) & ST_BG))
        return 0;
    int n = run_length(p, row, col, key);
    int to_eol = (col + n == RENDER_COLS && p->caps->term_cols == RENDER_COLS);
    int cost = to_eol ? 3 : counted_cost(n);
    int after = next_change(p, row, col + n);
    if (after < RENDER_COLS)
        cost += column_move_cost(col, after) -
                (after == col + n ? 0 : column_move_cost(col + n, after));
    if (cost >= n)
        return 0;
    move_to(p, row, col);
    set_style_for(p, key);
    if (to_eol)
        p->out->append("\x1b[K");
    else
        put_csi_count(p->out, n, 'X');
    for (int i = 0; i < n; i++)
        p->st->shown[row][col + i] = key;
    return 1;
}

// The cell just written starts a run of the same key: REP repeats it.
static void try_repeat(Pass *p, int row, int col, uint32_t key)
{
    if (!p->caps->repeat || col >= RENDER_COLS - 1 || !repeatable(p, key))
        return;
    int n = run_length(p, row, col + 1, key);
    if (n < 2 || 3 + digits(n) >= n * glyph_length(p, key, p->st->line_set_on))
        return;
    put_csi_count(p->out, n, 'b');
    for (int i = 1; i <= n; i++)
        p->st->shown[row][col + i] = key;
    advance_cursor(p, row, col + n);
}

// Re-sending the unchanged cells of a short gap is cheaper than moving over
// them when they need no SGR of their own, nor a switch of the line-drawing
// set.
static int gap_is_cheaper(Pass *p, int row, int to)
{
    RenderState *st = p->st;
    if (st->cur_row != row || st->cur_col < 0 || st->cur_col >= to)
        return 0;
    const RenderCharset *cs = p->caps->charset;
    int bytes = 0;
    for (int c = st->cur_col; c < to; c++) {
        uint32_t key = st->shown[row][c];
        if (key == RENDER_UNKNOWN || !style_fits(st, key))
            return 0;
        int in_set =
            cs ? cs->in_set[key_char(key)] : st->line_set_on && utf8_piece(p, key_char(key));
        if (in_set != st->line_set_on)
            return 0;
        bytes += glyph_length(p, key, st->line_set_on);
    }
    return bytes < column_move_cost(st->cur_col, to);
}

// The order in which a frame's cells may be drawn style by style: the
// styles in the order they first appear, a blank counted by its background
// alone and drawn in the pass of the first style with that background.
constexpr int MAX_STYLE_PASSES = 16;

struct StyleOrder {
    uint32_t style[MAX_STYLE_PASSES]; // a blank's: BLANK_CLASS | background
    int count;
    int blank_pass[8]; // by background: the pass that draws its blanks
};

constexpr uint32_t BLANK_CLASS = 0x10000;

static uint32_t style_class(uint32_t key)
{
    return key_is_blank(key) ? BLANK_CLASS | (key_style(key) & ST_BG) : key_style(key);
}

// The pass that draws the key, -1 when not known.
static int pass_of(const StyleOrder *order, uint32_t key)
{
    if (key_is_blank(key))
        return order->blank_pass[(key_style(key) & ST_BG) >> 4];
    for (int i = 0; i < order->count; i++)
        if (order->style[i] == key_style(key))
            return i;
    return -1;
}

// The next changed cell of the row at or after col that the pass draws
// (with no order, any); RENDER_COLS when there is none.
static int next_in_pass(const Pass *p, int row, int col)
{
    col = next_change(p, row, col);
    while (col < RENDER_COLS && p->order && pass_of(p->order, wanted(p, row, col)) != p->pass)
        col = next_change(p, row, col + 1);
    return col;
}

// Draws the changed cells of the row; with an order, only those of its
// pass `pass`.
static void draw_row(Pass *p, int row, const StyleOrder *order = nullptr, int pass = 0)
{
    p->order = order;
    p->pass = pass;
    p->lines_declined_to = 0;
    for (int col = next_in_pass(p, row, 0); col < RENDER_COLS;
         col = next_in_pass(p, row, col + 1)) {
        uint32_t key = wanted(p, row, col);
        if (!(key_is_blank(key) && try_erase(p, row, col, key))) {
            if (gap_is_cheaper(p, row, col))
                for (int c = p->st->cur_col; c < col; c++)
                    put_cell(p, row, c, p->st->shown[row][c]);
            put_cell(p, row, col, key);
            try_repeat(p, row, col, key);
        }
    }
}

static const uint8_t *frame_row(const Pass *p, int row)
{
    return p->frame->memory + row * RENDER_COLS * 2;
}

// The row's video memory is what the terminal's row was drawn from.
static int row_unchanged(const Pass *p, int row)
{
    const RenderState *st = p->st;
    return st->row_known[row] && st->drawn_mono == p->frame->mono &&
           std::memcmp(st->drawn_from[row], frame_row(p, row), sizeof st->drawn_from[row]) == 0;
}

// Bytes of a run of n cells of one glyph of `glyph` bytes: the glyph, then
// the rest again or, where the terminal repeats it and that is shorter, REP.
static int run_bytes(int n, int glyph, int repeats)
{
    int rest = (n - 1) * glyph;
    if (n > 1 && repeats && counted_cost(n - 1) < rest)
        rest = counted_cost(n - 1);
    return glyph + rest;
}

// The next cell to draw at or after (row, col) in the order of the pass:
// along the row, then along the next changed rows. False at the frame's end.
static int next_to_draw(const Pass *p, int *row, int *col)
{
    for (;;) {
        *col = next_in_pass(p, *row, *col);
        if (*col < RENDER_COLS)
            return 1;
        do
            ++*row;
        while (*row < p->frame->rows && row_unchanged(p, *row));
        if (*row >= p->frame->rows)
            return 0;
        *col = 0;
    }
}

// Whether switching the line-drawing set in for the single-line piece at
// (row, col) saves more than the switches in and out cost: the pieces
// counted are those drawn from there until the next other glyph, along the
// row and on into the next rows to draw. A blank ends the count, though it
// may yet be erased rather than drawn.
static int line_set_pays(Pass *p, int row, int col)
{
    if (row * RENDER_COLS + col < p->lines_declined_to)
        return 0;
    int cost = (int)(std::strlen(set_in_bytes(p->caps)) + std::strlen(set_out_bytes(p->caps)));
    int repeat_utf8 = p->caps->repeat && p->caps->repeat_wide;
    int saved = 0, r = row, c = col;
    do {
        uint32_t key = wanted(p, r, c);
        if (!utf8_piece(p, key_char(key)))
            break;
        int n = 1;
        while (c + n < RENDER_COLS && wanted(p, r, c + n) == key && p->st->shown[r][c + n] != key)
            n++;
        // Every single-line piece is three bytes in UTF-8.
        saved += run_bytes(n, 3, repeat_utf8) - run_bytes(n, 1, p->caps->repeat);
        if (saved > cost)
            return 1;
        c += n;
    } while (next_to_draw(p, &r, &c));
    p->lines_declined_to = r < p->frame->rows ? r * RENDER_COLS + c : RENDER_ROWS * RENDER_COLS;
    return 0;
}

static void begin_rows(Pass *p)
{
    RenderState *st = p->st;
    if (st->drawn_mono != p->frame->mono)
        std::memset(st->row_known, 0, sizeof st->row_known);
    st->drawn_mono = p->frame->mono;
}

static void row_drawn(Pass *p, int row)
{
    std::memcpy(p->st->drawn_from[row], frame_row(p, row), sizeof p->st->drawn_from[row]);
    p->st->row_known[row] = 1;
}

static void draw_rows(Pass *p)
{
    begin_rows(p);
    for (int row = 0; row < p->frame->rows; row++) {
        if (row_unchanged(p, row))
            continue;
        draw_row(p, row);
        row_drawn(p, row);
    }
}

// The styles of the changed cells, in order; 0 when drawing them style by
// style is not worth trying: when the SGRs it spares (a change of style
// between cells drawn one after the other, but one per style) are not
// likely to pay for the moves it adds (one for every change of style
// within a row), or when there are more styles than passes.
static int style_order(const Pass *p, StyleOrder *order)
{
    order->count = 0;
    int switches = 0, in_rows = 0;
    uint32_t last = RENDER_UNKNOWN;
    for (int row = 0; row < p->frame->rows; row++) {
        if (row_unchanged(p, row))
            continue;
        int row_start = 1;
        for (int col = next_change(p, row, 0); col < RENDER_COLS;
             col = next_change(p, row, col + 1)) {
            uint32_t c = style_class(wanted(p, row, col));
            if (c != last) {
                switches += last != RENDER_UNKNOWN;
                in_rows += !row_start;
                last = c;
            }
            row_start = 0;
            int i = 0;
            while (i < order->count && order->style[i] != c)
                i++;
            if (i == MAX_STYLE_PASSES)
                return 0;
            if (i == order->count)
                order->style[order->count++] = c;
        }
    }
    for (int bg = 0; bg < 8; bg++) {
        order->blank_pass[bg] = -1;
        for (int i = 0; i < order->count && order->blank_pass[bg] < 0; i++)
            if ((order->style[i] & ST_BG) == (uint32_t)bg << 4)
                order->blank_pass[bg] = i;
    }
    // A change of style costs about 6 bytes in 16 colours and 30 in 24-bit
    // colour, a move about 6. Trying costs time: only for a clear gain.
    int sgr_cost = p->caps->truecolor ? 30 : 6;
    return (switches + 1 - order->count) * sgr_cost > in_rows * 6 + 18;
}

static void draw_rows_by_style(Pass *p, const StyleOrder *order)
{
    begin_rows(p);
    uint8_t changed[RENDER_ROWS];
    for (int row = 0; row < p->frame->rows; row++)
        changed[row] = !row_unchanged(p, row);
    for (int pass = 0; pass < order->count; pass++)
        for (int row = 0; row < p->frame->rows; row++)
            if (changed[row])
                draw_row(p, row, order, pass);
    for (int row = 0; row < p->frame->rows; row++)
        if (changed[row])
            row_drawn(p, row);
}

// Copies what is known of the terminal, of its rows only those of the
// frame: a trial drawing starts from such a copy, and the one kept is
// copied back.
static void copy_state(RenderState *to, const RenderState *from, int rows)
{
    static_assert(offsetof(RenderState, rows) == sizeof from->shown &&
                      offsetof(RenderState, row_known) ==
                          offsetof(RenderState, drawn_from) + sizeof from->drawn_from,
                  "the rows' arrays and the other fields are copied apart");
    std::memcpy(to->shown, from->shown, sizeof from->shown[0] * (size_t)rows);
    std::memcpy(to->drawn_from, from->drawn_from, sizeof from->drawn_from[0] * (size_t)rows);
    size_t begin = offsetof(RenderState, rows), end = offsetof(RenderState, drawn_from);
    std::memcpy((char *)to + begin, (const char *)from + begin, end - begin);
    begin = offsetof(RenderState, row_known);
    std::memcpy((char *)to + begin, (const char *)from + begin, sizeof *from - begin);
}

// Draws the changed cells row by row, or style by style where that sends
// fewer bytes: a window with a shadow changes style four times a row
// (frame, text, frame, shadow), which costs most where a colour is 24 bits.
static void draw_cells(Pass *p)
{
    StyleOrder order;
    if (!style_order(p, &order)) {
        draw_rows(p);
        return;
    }
    static RenderState by_style; // the terminal as the other order leaves it
    static std::string by_style_out;
    copy_state(&by_style, p->st, p->frame->rows);
    by_style_out.clear();
    Pass q = {&by_style, p->caps, p->frame, &by_style_out, p->keys};
    draw_rows_by_style(&q, &order);
    size_t start = p->out->size();
    draw_rows(p);
    if (by_style_out.size() < p->out->size() - start) {
        p->out->resize(start);
        p->out->append(by_style_out);
        copy_state(p->st, &by_style, p->frame->rows);
    }
}

// ---- row moves -------------------------------------------------------------
//
// A scroll (help text, a long list) leaves most rows as they were, one or
// more rows higher or lower. Such a block is moved with the terminal's own
// scrolling: a scroll region around source and destination, and delete
// lines (upwards) or insert lines (downwards) at its top. The rows that the
// move empties take the background in effect, as an erase does. A region
// spans whole rows, so a block found by a row that moved unchanged grows
// over neighbours that moved with it but differ in a few cells (a window
// beside the scrolled one); those cells are drawn afterwards.

struct RowKeys {
    uint32_t key[RENDER_ROWS][RENDER_COLS]; // cell keys the frame wants
    uint32_t want_hash[RENDER_ROWS];        // hash of each wanted row
    uint32_t shown_hash[RENDER_ROWS];       // of each shown row; 0 = has unknown cells
    int own[RENDER_ROWS];                   // cells of each row that differ where it is
    int drawn[RENDER_ROWS];                 // cells of each wanted row that are not blank
};

constexpr int MOVE_CANDIDATES = 8; // nearest rows tried as the source of a block

static uint32_t hash_row(const uint32_t *cells)
{
    uint32_t h = 2166136261u;
    for (int c = 0; c < RENDER_COLS; c++) {
        if (cells[c] == RENDER_UNKNOWN)
            return 0;
        h = (h ^ cells[c]) * 16777619u;
    }
    return h ? h : 1;
}

// Cells of wanted row `to` that the terminal's row `from` does not show.
static int differing(const Pass *p, const RowKeys *k, int to, int from)
{
    int n = 0;
    for (int c = 0; c < RENDER_COLS; c++)
        n += k->key[to][c] != p->st->shown[from][c];
    return n;
}

static void hash_rows(const Pass *p, RowKeys *k)
{
    for (int r = 0; r < p->frame->rows; r++) {
        // A row drawn from the same memory wants what it shows.
        int same = row_unchanged(p, r);
        const uint32_t *shown = p->st->shown[r];
        const uint8_t *cell = frame_row(p, r);
        int drawn = 0, own = 0;
        for (int c = 0; c < RENDER_COLS; c++, cell += 2) {
            uint32_t key = same ? shown[c] : render_cell_key(cell[0], cell[1], p->frame->mono);
            k->key[r][c] = key;
            drawn += !key_is_blank(key);
            own += key != shown[c];
        }
        k->drawn[r] = drawn;
        k->own[r] = own;
        k->shown_hash[r] = hash_row(shown);
        k->want_hash[r] = same ? k->shown_hash[r] : hash_row(k->key[r]);
    }
}

// Wanted row `to` is what the terminal shows on row `from`.
static int row_matches(const Pass *p, const RowKeys *k, int to, int from)
{
    return k->shown_hash[from] != 0 && k->shown_hash[from] == k->want_hash[to] &&
           std::memcmp(k->key[to], p->st->shown[from], sizeof k->key[to]) == 0;
}

// Rows dest..dest+len-1 are to show what rows src..src+len-1 show now.
struct RowMove {
    int dest, src, len;
};

// The rows a move empties: below the block when it goes up, above it when
// it goes down.
static void emptied_rows(const RowMove *m, int *first, int *count)
{
    int up = m->src > m->dest;
    *count = up ? m->src - m->dest : m->dest - m->src;
    *first = up ? m->dest + m->len : m->src;
}

// Grows a block over the rows on either side that come closer to what is
// wanted by moving with it.
static void grow_block(const Pass *p, const RowKeys *k, RowMove *m)
{
    int rows = p->frame->rows;
    while (m->dest + m->len < rows && m->src + m->len < rows &&
           differing(p, k, m->dest + m->len, m->src + m->len) < k->own[m->dest + m->len])
        m->len++;
    while (m->dest > 0 && m->src > 0 &&
           differing(p, k, m->dest - 1, m->src - 1) < k->own[m->dest - 1]) {
        m->dest--;
        m->src--;
        m->len++;
    }
}

// Cells a move spares drawing: in the block, those it puts right; in the
// rows it empties, what they had right less what is now to be drawn anew.
static int move_gain(const Pass *p, const RowKeys *k, const RowMove *m)
{
    int gain = 0, first, count;
    for (int i = 0; i < m->len; i++)
        gain += k->own[m->dest + i] - differing(p, k, m->dest + i, m->src + i);
    emptied_rows(m, &first, &count);
    for (int r = first; r < first + count; r++)
        gain -= k->drawn[r] - k->own[r] > 0 ? k->drawn[r] - k->own[r] : 0;
    return gain;
}

// The best move for wanted row `dest` out of the nearest rows that show it
// exactly, or len 0.
static RowMove best_move(const Pass *p, const RowKeys *k, int dest)
{
    RowMove best = {dest, dest, 0};
    int best_gain = 0, tried = 0, rows = p->frame->rows;
    for (int dist = 1; dist < rows && tried < MOVE_CANDIDATES; dist++) {
        for (int src : {dest + dist, dest - dist}) {
            if (src < 0 || src >= rows || !row_matches(p, k, dest, src))
                continue;
            tried++;
            RowMove m = {dest, src, 1};
            grow_block(p, k, &m);
            int gain = move_gain(p, k, &m);
            if (gain > best_gain) {
                best = m;
                best_gain = gain;
            }
        }
    }
    return best;
}

// Sends the move and makes the shown rows (and what is known of them)
// follow it.
static void apply_move(Pass *p, RowKeys *k, const RowMove *m)
{
    RenderState *st = p->st;
    int up = m->src > m->dest;
    int n = up ? m->src - m->dest : m->dest - m->src;
    int top = up ? m->dest : m->src;
    int bottom = (up ? m->src : m->dest) + m->len - 1;
    // The emptied rows take the background in effect: the one they want
    // (without colours, plain blanks: reverse is switched off).
    int first, count;
    emptied_rows(m, &first, &count);
    if (p->caps->no_colour)
        set_style_for(p, 0x20);
    else if (key_is_blank(k->key[first][0]))
        set_style_for(p, k->key[first][0]);
    p->out->append("\x1b[");
    put_number(p->out, top + 1);
    p->out->push_back(';');
    put_number(p->out, bottom + 1);
    p->out->push_back('r'); // the cursor goes home
    st->cur_row = st->cur_col = -1;
    move_to(p, top, 0);
    put_csi_count(p->out, n, up ? 'M' : 'L');
    st->cur_row = st->cur_col = -1; // back to the left margin on some terminals only

    int from = up ? top + n : top, to = up ? top : top + n, len = bottom - top + 1 - n;
    std::memmove(st->shown[to], st->shown[from], sizeof st->shown[0] * (size_t)len);
    // A row that moved still shows what it was drawn from: where that is
    // what the frame wants there, the row is skipped as unchanged.
    std::memmove(st->drawn_from[to], st->drawn_from[from], sizeof st->drawn_from[0] * (size_t)len);
    std::memmove(&st->row_known[to], &st->row_known[from], (size_t)len);
    uint32_t blank = st->sgr_known ? 0x20 | (uint32_t)(st->sgr & ST_BG) << 8 : RENDER_UNKNOWN;
    for (int r = first; r < first + count; r++) {
        for (auto &cell : st->shown[r])
            cell = blank;
        st->row_known[r] = 0;
    }
    for (int r = top; r <= bottom; r++) {
        k->shown_hash[r] = hash_row(st->shown[r]);
        k->own[r] = differing(p, k, r, r);
    }
}

// Moves every block worth moving, top to bottom; 1 when any was moved. The
// scroll region is given back to the whole screen before the cells are drawn.
static int move_rows(Pass *p, RowKeys *k)
{
    int moved = 0;
    for (int row = 0; row < p->frame->rows; row++) {
        if (k->own[row] == 0)
            continue;
        RowMove m = best_move(p, k, row);
        if (m.len == 0)
            continue;
        apply_move(p, k, &m);
        moved = 1;
        row = m.dest + m.len - 1;
    }
    if (moved) {
        p->out->append("\x1b[r");
        p->st->cur_row = p->st->cur_col = -1;
    }
    return moved;
}

// Fewer bytes than any drawing of the changed cells where they stand can
// send, counted until `enough`. Along a row, the cells that want one key
// and hold some to change are drawn by their glyphs, a repeat or an erase:
// at least their glyphs' bytes or 3. Every changed row after the first is
// reached by a move of 3 bytes or more, but where the terminal wraps from
// the row above, changed in its last cell, to a change in the first.
static size_t least_bytes_in_place(const Pass *p, const RowKeys *k, size_t enough)
{
    size_t bytes = 0;
    int rows_seen = 0, last_row = -2, last_ends = 0;
    for (int r = 0; r < p->frame->rows && bytes < enough; r++) {
        const uint32_t *want = k->key[r], *shown = p->st->shown[r];
        size_t row_bytes = 0;
        for (int c = 0; c < RENDER_COLS;) {
            int end = c, to_change = 0;
            for (; end < RENDER_COLS && want[end] == want[c]; end++)
                to_change += want[end] != shown[end];
            int glyphs = to_change * glyph_length(p, want[c], 1);
            row_bytes += (size_t)(glyphs < 3 ? glyphs : 3);
            c = end;
        }
        if (row_bytes == 0)
            continue;
        int wrapped = wraps(p->caps) && last_row == r - 1 && last_ends && want[0] != shown[0];
        bytes += row_bytes + (rows_seen++ && !wrapped ? 3 : 0);
        last_row = r;
        last_ends = want[RENDER_COLS - 1] != shown[RENDER_COLS - 1];
    }
    return bytes;
}

// Draws the frame's cells, after moving rows where that sends fewer bytes
// than drawing them where they are.
static void draw_frame_cells(Pass *p)
{
    if (p->frame->rows < 2) {
        draw_cells(p);
        return;
    }
    // Kept between frames: 16 KiB each, and the bytes' room is reused.
    static RowKeys keys;      // the wanted cells and the row hashes
    static RenderState trial; // the terminal as the moves would leave it
    static std::string moved; // the bytes of the frame with the moves
    // One changed row gains nothing from moving the others.
    int changed = 0;
    for (int row = 0; row < p->frame->rows && changed < 2; row++)
        changed += !row_unchanged(p, row);
    if (changed < 2) {
        draw_cells(p);
        return;
    }
    hash_rows(p, &keys);
    p->keys = keys.key;
    copy_state(&trial, p->st, p->frame->rows);
    moved.clear();
    Pass q = {&trial, p->caps, p->frame, &moved, keys.key};
    if (!move_rows(&q, &keys)) {
        draw_cells(p);
        return;
    }
    draw_cells(&q);
    // Without the moves, row by row only: the rows left to draw there are
    // many, and a second order costs time that it has not been seen to repay.
    // Not even that where it cannot come out shorter (a scroll of text).
    if (moved.size() < least_bytes_in_place(p, &keys, moved.size())) {
        p->out->append(moved);
        copy_state(p->st, &trial, p->frame->rows);
        return;
    }
    size_t start = p->out->size();
    draw_rows(p);
    if (moved.size() < p->out->size() - start) {
        p->out->resize(start);
        p->out->append(moved);
        copy_state(p->st, &trial, p->frame->rows);
    }
}

// ---- cursor ------------------------------------------------------------------

static void place_cursor(Pass *p)
{
    const RenderFrame *f = p->frame;
    RenderState *st = p->st;
    int visible =
        !(f->cursor_start & 0x20) && f->cursor_row < f->rows && f->cursor_col < RENDER_COLS;
    if (!visible) {
        if (st->cursor_visible != 0)
            p->out->append("\x1b[?25l");
        st->cursor_visible = 0;
        return;
    }
    // Shapes that start in the upper part of the cell are the block of the
    // insert mode; the rest are underlines.
    int block = (f->cursor_start & 0x1F) < 4;
    if (st->cursor_block != block && p->caps->console_cursor)
        p->out->append(block ? "\x1b[?6c" : "\x1b[?2c");
    else if (st->cursor_block != block)
        p->out->append(block ? "\x1b[1 q" : "\x1b[3 q");
    st->cursor_block = block;
    move_to(p, f->cursor_row, f->cursor_col);
    if (st->cursor_visible != 1)
        p->out->append("\x1b[?25h");
    st->cursor_visible = 1;
}

void render_frame(RenderState *st, const RenderCaps *caps, const RenderFrame *frame,
                  std::string *out)
{
    // Without colours every mode has the monochrome display's looks.
    RenderFrame plain;
    if (caps->no_colour && !frame->mono) {
        plain = *frame;
        plain.mono = 1;
        frame = &plain;
    }
    Pass p = {st, caps, frame, out, nullptr};
    st->wrap_row = -1; // what came between the frames may have moved the cursor
    size_t start = out->size();
    if (caps->sync_output)
        out->append("\x1b[?2026h");
    size_t body = out->size();
    if (frame->rows != st->rows) {
        // Rows that the new line count no longer covers must not stay.
        if (st->rows > frame->rows) {
            out->append("\x1b[0m\x1b[2J");
            render_invalidate(st);
        }
        st->rows = frame->rows;
    }
    draw_frame_cells(&p);
    if (st->line_set_on) {
        out->append(set_out_bytes(caps));
        st->line_set_on = 0;
    }
    int drawn = out->size() != body;
    place_cursor(&p);
    if (out->size() == body)
        out->resize(start);
    else if (caps->sync_output && drawn)
        out->append("\x1b[?2026l");
    else if (caps->sync_output)
        out->erase(start, body - start); // only the cursor moved: nothing to show half done
}

// ---- guard -------------------------------------------------------------------

// Length of the escape sequence at s[i], or 0 when it is not one we send:
// a CSI (parameters, intermediates, final byte) or ESC = / ESC >; with
// `designations`, also ESC ( 0, ESC ( B and ESC ) 0.
static size_t sequence_length(const std::string &s, size_t i, int designations)
{
    if (i + 1 >= s.size())
        return 0;
    unsigned char next = (unsigned char)s[i + 1];
    if (next == '=' || next == '>')
        return 2;
    if (designations && i + 2 < s.size() &&
        ((next == '(' && (s[i + 2] == '0' || s[i + 2] == 'B')) || (next == ')' && s[i + 2] == '0')))
        return 3;
    if (next != '[')
        return 0;
    size_t j = i + 2;
    while (j < s.size() && (unsigned char)s[j] >= 0x30 && (unsigned char)s[j] <= 0x3F)
        j++;
    while (j < s.size() && (unsigned char)s[j] >= 0x20 && (unsigned char)s[j] <= 0x2F)
        j++;
    if (j < s.size() && (unsigned char)s[j] >= 0x40 && (unsigned char)s[j] <= 0x7E)
        return j + 1 - i;
    return 0;
}

// Length of a well-formed UTF-8 character at s[i] that is not a C1
// control, or 0.
static size_t utf8_length(const std::string &s, size_t i)
{
    unsigned char lead = (unsigned char)s[i];
    size_t len = lead < 0x80             ? 1
                 : (lead & 0xE0) == 0xC0 ? 2
                 : (lead & 0xF0) == 0xE0 ? 3
                 : (lead & 0xF8) == 0xF0 ? 4
                                         : 0;
    if (len == 0 || lead == 0xC0 || lead == 0xC1 || i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; k++)
        if (((unsigned char)s[i + k] & 0xC0) != 0x80)
            return 0;
    if (lead == 0xC2 && (unsigned char)s[i + 1] < 0xA0)
        return 0;
    return len;
}

// Length of the character at s[i] in a charset other than UTF-8, or 0:
// SO and SI switch the line-drawing set; of the bytes above 0x7F, those
// that are no C1 control where the set has them.
static size_t charset_length(const std::string &s, size_t i, const RenderCharset *charset)
{
    unsigned char b = (unsigned char)s[i];
    if (b == 0x0E || b == 0x0F)
        return 1;
    if (b < 0x20 || b == 0x7F)
        return 0;
    return b < 0x80 || (b >= 0xA0 && charset->eight_bit) ? 1 : 0;
}

int render_guard(std::string *out, const RenderCharset *charset, int line_switches)
{
    std::string &s = *out;
    int replaced = 0;
    size_t i = 0;
    int switches = charset != nullptr || line_switches;
    while (i < s.size()) {
        unsigned char b = (unsigned char)s[i];
        size_t len = b == 0x1B                  ? sequence_length(s, i, switches)
                     : b == '\b'                ? 1
                     : charset                  ? charset_length(s, i, charset)
                     : (b == 0x0E || b == 0x0F) ? (size_t)switches
                     : (b < 0x20 || b == 0x7F)  ? 0
                                                : utf8_length(s, i);
        if (len == 0) {
            s[i] = '?';
            replaced++;
            len = 1;
        }
        i += len;
    }
    return replaced;
}

// ---- size notice -----------------------------------------------------------

static void wrap_words(const std::string &text, int width, std::string *lines, int *count, int max)
{
    std::string line;
    size_t at = 0;
    while (at < text.size() && *count < max) {
        size_t end = text.find(' ', at);
        std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && (int)(line.size() + 1 + word.size()) > width) {
            lines[(*count)++] = line;
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word.substr(0, (size_t)width);
    }
    if (!line.empty() && *count < max)
        lines[(*count)++] = line;
}

void render_size_notice(int need_rows, int cols, int rows, std::string *out)
{
    char first[120];
    std::snprintf(first, sizeof first,
                  "MRVNCFG needs a terminal of at least 80 x %d; this one is %d x %d.", need_rows,
                  cols, rows);
    const std::string paragraphs[3] = {
        first,
        "Please make it larger. On a 24-row terminal, start MRVNCFG with the option -V24.",
        "Keys are ignored until then; Ctrl+C ends MRVNCFG and keeps unsaved changes in a "
        "new .SAV file.",
    };
    std::string lines[40];
    int count = 0;
    for (const std::string &p : paragraphs)
        wrap_words(p, cols < 1 ? 1 : cols, lines, &count, 40);
    int top = rows > count ? (rows - count) / 2 : 0;
    for (int i = 0; i < count && top + i < rows; i++) {
        int left = (cols - (int)lines[i].size()) / 2;
        out->append("\x1b[");
        put_number(out, top + i + 1);
        out->push_back(';');
        put_number(out, left + 1);
        out->push_back('H');
        out->append(lines[i]);
    }
}
