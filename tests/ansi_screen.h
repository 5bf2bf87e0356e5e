// A small model of an ANSI terminal for the renderer's tests and fuzz
// target: it applies the writer's output to a grid of cells, so a test can
// check what a terminal would show rather than the exact bytes. It knows
// exactly the controls the writer may send; anything else is an error.
// It reads UTF-8, or one byte a character as in Latin-1 or ASCII; in
// either the VT100 line-drawing set may be switched in and out for ASCII
// bytes, as terminals that honour it in UTF-8 do.
#pragma once
#include <cstdint>
#include <string>

struct AnsiCell {
    uint32_t code; // Unicode code point shown
    int fg, bg;    // PC colour numbers, -1 = terminal default
    int blink, under;
    int bold, reverse;
};

enum AnsiCharset { ANSI_UTF8, ANSI_LATIN1, ANSI_ASCII };

struct AnsiScreen {
    int rows, cols;
    AnsiCell cell[60][132];
    int row, col, wrap_pending;
    AnsiCell pen; // style of the next character (code unused)
    int cursor_visible, cursor_style, sync_depth;
    int top, bottom; // scroll region (DECSTBM), rows counted from 0
    uint32_t last_code;
    std::string error; // first thing the model did not understand
    AnsiCharset charset;
    int g0_lines, g1_lines, shifted; // line-drawing set designated as G0 / G1; SO in effect
    int colour_sgrs;                 // SGRs that set a colour
};

// What the VT100 line-drawing set shows for c, as terminals with the
// arrows and the block of the Linux console's set draw it.
inline uint32_t ansi_line_glyph(uint8_t c)
{
    static const uint16_t graphics[] = {
        0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, // ` a b c d e f g
        0x2424, 0x240B, 0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, // h i j k l m n o
        0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524, 0x2534, 0x252C, // p q r s t u v w
        0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,         // x y z { | } ~
    };
    switch (c) {
    case '+': return 0x2192;
    case ',': return 0x2190;
    case '-': return 0x2191;
    case '.': return 0x2193;
    case '0': return 0x2588;
    }
    return c >= '`' && c <= '~' ? graphics[c - '`'] : c;
}

inline void ansi_init(AnsiScreen *s, int rows, int cols)
{
    s->rows = rows;
    s->cols = cols;
    s->pen = {' ', -1, -1, 0, 0, 0, 0};
    for (int r = 0; r < 60; r++)
        for (int c = 0; c < 132; c++)
            s->cell[r][c] = s->pen;
    s->row = s->col = s->wrap_pending = 0;
    s->cursor_visible = 1;
    s->cursor_style = 0;
    s->sync_depth = 0;
    s->top = 0;
    s->bottom = rows - 1;
    s->last_code = ' ';
    s->error.clear();
    s->charset = ANSI_UTF8;
    s->g0_lines = s->g1_lines = s->shifted = 0;
    s->colour_sgrs = 0;
}

// ANSI colour order back to the PC's.
inline int ansi_to_pc(int ansi)
{
    static const int map[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return map[ansi & 7];
}

inline int ansi_rgb_to_pc(int r, int g, int b)
{
    static const int vga[16][3] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                   {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                   {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                   {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
    for (int i = 0; i < 16; i++)
        if (vga[i][0] == r && vga[i][1] == g && vga[i][2] == b)
            return i;
    return -2;
}

inline void ansi_sgr(AnsiScreen *s, const int *p, int n)
{
    if (n == 0) {
        s->pen = {' ', -1, -1, 0, 0, 0, 0};
        return;
    }
    for (int i = 0; i < n; i++) {
        int v = p[i];
        if (v == 0)
            s->pen = {' ', -1, -1, 0, 0, 0, 0};
        else if (v == 1 || v == 22)
            s->pen.bold = v == 1;
        else if (v == 7 || v == 27)
            s->pen.reverse = v == 7;
        else if (v >= 30 && v <= 37)
            s->pen.fg = ansi_to_pc(v - 30);
        else if (v >= 90 && v <= 97)
            s->pen.fg = ansi_to_pc(v - 90) + 8;
        else if (v >= 40 && v <= 47)
            s->pen.bg = ansi_to_pc(v - 40);
        else if (v == 5 || v == 25)
            s->pen.blink = v == 5;
        else if (v == 4 || v == 24)
            s->pen.under = v == 4;
        else if ((v == 38 || v == 48) && i + 4 < n && p[i + 1] == 2) {
            int pc = ansi_rgb_to_pc(p[i + 2], p[i + 3], p[i + 4]);
            (v == 38 ? s->pen.fg : s->pen.bg) = pc;
            i += 4;
        } else
            s->error = "unknown SGR " + std::to_string(v);
        s->colour_sgrs += (v >= 30 && v <= 48) || (v >= 90 && v <= 97);
    }
}

inline void ansi_put(AnsiScreen *s, uint32_t code)
{
    if (s->wrap_pending) {
        s->wrap_pending = 0;
        s->col = 0;
        if (s->row < s->rows - 1)
            s->row++;
    }
    AnsiCell c = s->pen;
    c.code = code;
    s->cell[s->row][s->col] = c;
    s->last_code = code;
    if (s->col == s->cols - 1)
        s->wrap_pending = 1;
    else
        s->col++;
}

inline void ansi_erase(AnsiScreen *s, int row, int from, int to)
{
    for (int c = from; c < to && c < s->cols; c++)
        s->cell[row][c] = {' ', -1, s->pen.bg, 0, 0, 0, 0};
}

// Rows from `from` to the bottom of the scroll region move up by n (down
// for negative n); the rows left empty take the background in effect.
inline void ansi_shift_lines(AnsiScreen *s, int from, int n)
{
    int height = s->bottom - from + 1, up = n > 0;
    int count = up ? n : -n;
    if (count > height)
        count = height;
    for (int i = 0; i < height - count; i++) {
        int dst = up ? from + i : s->bottom - i;
        int src = up ? dst + count : dst - count;
        for (int c = 0; c < s->cols; c++)
            s->cell[dst][c] = s->cell[src][c];
    }
    for (int i = 0; i < count; i++)
        ansi_erase(s, up ? s->bottom - i : from + i, 0, s->cols);
}

inline void ansi_csi(AnsiScreen *s, char priv, const int *p, int n, char inter, char final)
{
    int a = n > 0 && p[0] > 0 ? p[0] : 1;
    if (priv == '?' && (final == 'h' || final == 'l')) {
        if (p[0] == 25)
            s->cursor_visible = final == 'h';
        else if (p[0] == 2026)
            s->sync_depth += final == 'h' ? 1 : -1;
        else
            s->error = "unknown mode";
        return;
    }
    if (priv || (inter && !(inter == ' ' && final == 'q'))) {
        s->error = "unknown private sequence";
        return;
    }
    if (final != 'm' && final != 'b' && final != 'q')
        s->wrap_pending = 0;
    switch (final) {
    case 'H':
        s->row = a - 1;
        s->col = (n > 1 && p[1] > 0 ? p[1] : 1) - 1;
        break;
    case 'G': s->col = a - 1; break;
    case 'd': s->row = a - 1; break;
    // Up and down stop at the scroll region's margins when they start inside it.
    case 'A': s->row = s->row >= s->top && s->row - a < s->top ? s->top : s->row - a; break;
    case 'B':
        s->row = s->row <= s->bottom && s->row + a > s->bottom ? s->bottom : s->row + a;
        break;
    case 'C': s->col += a; break;
    case 'D': s->col -= a; break;
    case 'X': ansi_erase(s, s->row, s->col, s->col + a); break;
    case 'K': ansi_erase(s, s->row, s->col, s->cols); break;
    case 'J':
        for (int r = 0; r < s->rows; r++)
            ansi_erase(s, r, 0, s->cols);
        break;
    case 'b':
        for (int i = 0; i < a; i++)
            ansi_put(s, s->last_code);
        break;
    case 'r': {
        int top = a - 1, bottom = (n > 1 && p[1] > 0 ? p[1] : s->rows) - 1;
        if (top >= bottom || bottom >= s->rows) {
            s->error = "scroll region out of range";
            break;
        }
        s->top = top;
        s->bottom = bottom;
        s->row = s->col = 0;
        break;
    }
    case 'L':
    case 'M':
        // Outside the scroll region insert and delete line do nothing.
        if (s->row >= s->top && s->row <= s->bottom)
            ansi_shift_lines(s, s->row, final == 'M' ? a : -a);
        s->col = 0;
        break;
    case 'S': ansi_shift_lines(s, s->top, a); break;
    case 'T': ansi_shift_lines(s, s->top, -a); break;
    case 'm': ansi_sgr(s, p, n); break;
    case 'q': s->cursor_style = a; break;
    default: s->error = std::string("unknown CSI final ") + final;
    }
    if (s->row < 0 || s->row >= s->rows || s->col < 0 || s->col >= s->cols)
        s->error = "cursor moved off the screen";
}

// Applies bytes; returns 0 as soon as something is not understood.
inline int ansi_feed(AnsiScreen *s, const std::string &bytes)
{
    size_t i = 0, n = bytes.size();
    while (i < n && s->error.empty()) {
        unsigned char b = (unsigned char)bytes[i];
        int lines = s->shifted ? s->g1_lines : s->g0_lines; // the line-drawing set is in
        if (b == 0x1B && i + 1 < n && bytes[i + 1] == '[') {
            size_t j = i + 2;
            char priv = 0, inter = 0;
            if (j < n && (bytes[j] == '?' || bytes[j] == '>' || bytes[j] == '<'))
                priv = bytes[j++];
            int p[16] = {0}, np = 0, have = 0;
            for (; j < n && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';'); j++) {
                if (bytes[j] == ';') {
                    np++;
                    have = 1;
                    continue;
                }
                if (np < 16)
                    p[np] = p[np] * 10 + (bytes[j] - '0');
                have = 1;
            }
            if (have)
                np++;
            if (j < n && bytes[j] == ' ')
                inter = bytes[j++];
            if (j >= n) {
                s->error = "cut sequence";
                break;
            }
            ansi_csi(s, priv, p, np < 16 ? np : 16, inter, bytes[j]);
            i = j + 1;
        } else if (b == 0x1B && i + 2 < n && (bytes[i + 1] == '(' || bytes[i + 1] == ')') &&
                   (bytes[i + 2] == '0' || bytes[i + 2] == 'B')) {
            (bytes[i + 1] == '(' ? s->g0_lines : s->g1_lines) = bytes[i + 2] == '0';
            i += 3;
        } else if (b == 0x0E || b == 0x0F) {
            s->shifted = b == 0x0E;
            i++;
        } else if (b == '\b') {
            s->wrap_pending = 0;
            if (s->col > 0)
                s->col--;
            i++;
        } else if (b < 0x20 || b == 0x7F) {
            s->error = "raw control byte " + std::to_string(b);
        } else if (s->charset != ANSI_UTF8) {
            if (b >= 0x80 && (s->charset == ANSI_ASCII || b < 0xA0))
                s->error = "byte " + std::to_string(b) + " outside the charset";
            ansi_put(s, lines && b < 0x80 ? ansi_line_glyph(b) : b);
            i++;
        } else if (b < 0x80 && lines) {
            ansi_put(s, ansi_line_glyph(b));
            i++;
        } else {
            // Terminals differ in what a character of several bytes shows
            // with the set in: nothing may rely on it.
            if (b >= 0x80 && lines)
                s->error = "a UTF-8 character with the line-drawing set in";
            uint32_t code = b;
            int len = 1;
            if (b >= 0xF0) {
                code = b & 0x07;
                len = 4;
            } else if (b >= 0xE0) {
                code = b & 0x0F;
                len = 3;
            } else if (b >= 0xC0) {
                code = b & 0x1F;
                len = 2;
            }
            for (int k = 1; k < len && i + k < n; k++)
                code = code << 6 | (bytes[i + k] & 0x3F);
            ansi_put(s, code);
            i += len;
        }
    }
    return s->error.empty();
}

// The code point each PC character shows as where it goes out as one byte
// (bytes[ch]), from the line-drawing set where in_set[ch] says so.
inline void ansi_glyphs_of(const uint8_t *bytes, const uint8_t *in_set, uint16_t *glyphs)
{
    for (int ch = 0; ch < 256; ch++)
        glyphs[ch] = (uint16_t)(in_set[ch] ? ansi_line_glyph(bytes[ch]) : bytes[ch]);
}

// The look a PC cell must have on the terminal, worked out independently of
// the writer: colour attributes as they are; on the monochrome display
// invisible, reverse, or grey text that may be bright, underlined, blinking.
inline AnsiCell ansi_expected_cell(uint32_t glyph, uint8_t attr, int mono)
{
    AnsiCell c = {glyph, attr & 15, (attr >> 4) & 7, attr >> 7, 0, 0, 0};
    if (mono) {
        if ((attr & 0x77) == 0)
            c = {' ', 0, 0, 0, 0, 0, 0};
        else if ((attr & 0x77) == 0x70)
            c = {glyph, 0, 7, attr >> 7, 0, 0, 0};
        else
            c = {glyph, 7 | (attr & 8), 0, attr >> 7, (attr & 7) == 1, 0, 0};
    }
    return c;
}

// On a terminal without colours the monochrome looks are attributes: bold
// for bright text, reverse for the inverse look, colours left as they are.
inline AnsiCell ansi_plain_cell(AnsiCell mono)
{
    return {mono.code, -1, -1, mono.blink, mono.under, mono.fg > 7, mono.bg == 7};
}

// Compares the model with video memory (character, attribute pairs; glyphs
// from the given table). Returns "" or where the first difference is.
// `plain`: the terminal has no colours (monochrome looks as attributes).
inline std::string ansi_first_difference(const AnsiScreen &term, const uint8_t *memory, int rows,
                                         int mono, const uint16_t *glyphs, int plain = 0)
{
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < 80; c++) {
            const uint8_t *m = memory + r * 160 + c * 2;
            AnsiCell want = ansi_expected_cell(glyphs[m[0]], m[1], mono || plain);
            if (plain)
                want = ansi_plain_cell(want);
            const AnsiCell &got = term.cell[r][c];
            // A space shows only its background, and never blinks.
            int blank = want.code == ' ' && !want.under;
            bool same = got.code == want.code && got.bg == want.bg && got.reverse == want.reverse &&
                        (blank ? !got.blink
                               : got.fg == want.fg && got.blink == want.blink &&
                                     got.under == want.under && got.bold == want.bold);
            if (!same)
                return "row " + std::to_string(r) + " col " + std::to_string(c) + " char " +
                       std::to_string(m[0]) + " attr " + std::to_string(m[1]);
        }
    return "";
}
