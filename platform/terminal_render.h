// Turns the visible page of video memory into the bytes an ANSI terminal
// needs to show it. Knows nothing of file descriptors: it keeps a copy of
// what the terminal shows and appends to a buffer only what must change;
// rows that moved up or down (a scroll) are moved with the terminal's own
// scrolling when that is cheaper, and the scroll region is whole again at
// the end of every frame.
#pragma once
#include <cstdint>
#include <string>

constexpr int RENDER_ROWS = 50;
constexpr int RENDER_COLS = 80;

// How characters go out where the locale's character set is not UTF-8:
// one byte each, either in the character set itself or, switched in around
// it, from the terminal's line-drawing set.
struct RenderCharset {
    uint8_t byte[256];   // what each CP437 character is sent as
    uint8_t in_set[256]; // 1: the byte is sent with the line-drawing set switched in
    char set_in[4];      // switches the line-drawing set in (SO, or ESC ( 0)
    char set_out[4];     // and back out (SI, or ESC ( B)
    int eight_bit;       // bytes 0xA0..0xFF are characters of the set; else none above 0x7F
};

// What the terminal can do, found out at start-up.
struct RenderCaps {
    int truecolor;      // 24-bit SGR: the exact VGA palette
    int sync_output;    // DEC private mode 2026 wraps each frame
    int repeat;         // REP (CSI n b) repeats the last character
    int term_cols;      // width of the terminal; erase-to-end only when it is 80
    int console_cursor; // Linux console: cursor shapes through CSI ? n c, not DECSCUSR
    int repeat_wide;    // REP repeats a character of several UTF-8 bytes too (seen at start-up)
    int no_colour;      // no colours (none, or NO_COLOR): bold, underline, blink and reverse only
    const RenderCharset *charset; // null: UTF-8
    // The terminal's line-drawing set whatever the locale: how terminfo
    // switches it in (a LineSetSwitch, 0 = none), and whether it works in
    // UTF-8 mode too (no U8 flag) with the single-line pieces at their
    // VT100 bytes. Outside UTF-8 frames use it through charset; in UTF-8
    // runs of single-line pieces go through it where that is shorter.
    int line_set = 0;
    int line_set_utf8 = 0;
    // Printing in the last column goes on at the start of the next row
    // (terminfo's am): on a terminal exactly 80 wide a row's last glyph
    // and the next row's first need no move between them.
    int auto_margins = 0;
};

// UTF-8 frames may switch the line-drawing set in: the set-up makes it
// ready, the guard lets its switches pass, and the give-back switches it
// out, as outside UTF-8.
int render_lines_in_utf8(const RenderCaps *caps);

// One frame to show: video memory laid out as on the PC (character, then
// attribute, 160 bytes a row) and the hardware cursor.
struct RenderFrame {
    const uint8_t *memory;
    int rows;                         // 1..RENDER_ROWS
    int mono;                         // mode 7: monochrome attribute meanings
    int cursor_row, cursor_col;       // a row >= rows hides the cursor
    uint8_t cursor_start, cursor_end; // bit 5 of cursor_start: cursor off
};

// The terminal as we last left it. A zeroed record followed by
// render_invalidate is a terminal about which nothing is known.
struct RenderState {
    uint32_t shown[RENDER_ROWS][RENDER_COLS]; // cell key on screen, RENDER_UNKNOWN if not known
    int rows;                                 // rows of the last frame
    int cur_row, cur_col;                     // terminal cursor, -1 = not known
    uint16_t sgr;                             // style in effect (fg, bg, blink, underline)
    int sgr_known;
    int cursor_visible; // -1 = not known
    int cursor_block;   // DECSCUSR style in effect: 1 block, 0 underline, -1 not known
    // A row whose video memory is as it was when the row was last drawn is
    // skipped without working out its cells.
    uint8_t drawn_from[RENDER_ROWS][RENDER_COLS * 2]; // video memory each row last showed
    uint8_t row_known[RENDER_ROWS];                   // 1: the row shows drawn_from exactly
    int drawn_mono;                                   // monochrome looks when they were drawn
    int line_set_on; // the line-drawing set is switched in (never between frames)
    int wrap_row; // after the last column: the row whose first cell the next glyph fills, -1 none
};

constexpr uint32_t RENDER_UNKNOWN = 0xFFFFFFFFu;

// Forget what the terminal shows: the next frame draws every cell.
void render_invalidate(RenderState *st);

// Appends to out what brings the terminal from st to frame, and updates st.
// Appends nothing when the terminal already shows the frame. A frame that
// changes cells is wrapped in synchronized output where the terminal has
// it; one that only moves or switches the cursor is not.
void render_frame(RenderState *st, const RenderCaps *caps, const RenderFrame *frame,
                  std::string *out);

// The last line of defence against injected terminal controls: every byte
// below 0x20 but the backspace (a cursor move one column left, as harmless
// as the escape sequences that move the cursor), 0x7F and every UTF-8
// encoded C1 control that is not part of a well-formed escape sequence is
// replaced by '?'. Returns the number replaced. With a charset other than
// UTF-8, its bytes 0x80..0x9F (C1 controls in 8-bit sets) and, in a 7-bit
// one, every byte above 0x7F are replaced instead. The switches of the
// line-drawing set (SO, SI and the designations ESC ( 0, ESC ( B, ESC ) 0)
// pass with a charset, and in UTF-8 with `line_switches`.
int render_guard(std::string *out, const RenderCharset *charset = nullptr, int line_switches = 0);

// The cell key (glyph and the style it is drawn in) that the renderer uses
// for a character and attribute; exposed for the tests.
uint32_t render_cell_key(uint8_t ch, uint8_t attr, int mono);

// The notice shown instead of a clipped picture when the terminal is
// smaller than 80 x need_rows: word-wrapped and centred on a terminal of
// cols x rows, which the caller has cleared. Plain text and cursor moves.
void render_size_notice(int need_rows, int cols, int rows, std::string *out);
