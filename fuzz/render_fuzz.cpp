// Random cell contents and attributes over successive frames: the writer's
// output must never carry a control byte it did not mean, and a terminal
// that applies it must show exactly the frame.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/locale_charset.h"
#include "platform/terminal_render.h"
#include "tests/ansi_screen.h"
#include "tests/line_set_terminal.h"

namespace {

uint8_t memory[RENDER_ROWS * 160]; // the frame being built
RenderState state;                 // what the model terminal shows
AnsiScreen term;                   // the model terminal
RenderCharset latin1;              // a Latin-1 locale with the line-drawing set through SO and SI
uint16_t latin1_glyphs[256];       // what it shows for each character

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void make_latin1(void)
{
    TerminfoCaps tc = line_set_terminal(LINE_SET_SHIFT);
    locale_glyphs_build("ISO-8859-1", &tc, &latin1);
    ansi_glyphs_of(latin1.byte, latin1.in_set, latin1_glyphs);
}

void render_and_check(const RenderCaps &caps, const RenderFrame &frame)
{
    std::string out;
    render_frame(&state, &caps, &frame, &out);
    std::string guarded = out;
    check(render_guard(&guarded, caps.charset, render_lines_in_utf8(&caps)) == 0);
    check(ansi_feed(&term, out));
    const uint16_t *glyphs = caps.charset ? latin1_glyphs : cp437_to_unicode;
    check(ansi_first_difference(term, memory, frame.rows, frame.mono, glyphs, caps.no_colour)
              .empty());
    check(term.sync_depth == 0);
    check(term.top == 0 && term.bottom == term.rows - 1); // scroll region whole again
    check(!term.shifted && !term.g0_lines);               // the line-drawing set switched out
    check(!caps.no_colour || term.colour_sgrs == 0);
}

} // namespace

// First byte: capabilities (bit 5: REP of any character, bit 6: no colours,
// bit 7: a Latin-1 locale) and mono; second: rows, and above 50 more
// capabilities (times 50: bit 0 automatic margins, bit 1 the line-drawing
// set in UTF-8 through SO and SI, bit 2 as G0). Then operations of five
// bytes (row, column, length, character, attribute) fill a run of cells;
// a run of length 0 renders a frame and moves the cursor; length 255 moves
// `character` rows from row `row` to row `column`, as a scroll does.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static int made = (make_latin1(), 1);
    (void)made;
    RenderCaps caps = {
        data[0] & 1, (data[0] >> 1) & 1, (data[0] >> 2) & 1, data[0] & 8 ? 80 : 100,
        0,           (data[0] >> 5) & 1, (data[0] >> 6) & 1, data[0] & 0x80 ? &latin1 : nullptr};
    int more = data[1] / RENDER_ROWS;
    caps.auto_margins = more & 1;
    caps.line_set = more & 2 ? LINE_SET_SHIFT : more & 4 ? LINE_SET_G0 : LINE_SET_NONE;
    caps.line_set_utf8 = caps.line_set != LINE_SET_NONE;
    RenderFrame frame = {memory, 1 + data[1] % RENDER_ROWS, (data[0] >> 4) & 1, 0, 0, 6, 7};
    std::memset(memory, 0, sizeof memory);
    std::memset(&state, 0, sizeof state);
    render_invalidate(&state);
    ansi_init(&term, frame.rows, caps.term_cols);
    if (caps.charset)
        term.charset = ANSI_LATIN1;
    ansi_feed(&term, "\x1b)0"); // what the terminal's set-up sends where it shifts
    for (size_t i = 2; i + 5 <= size; i += 5) {
        const uint8_t *op = data + i;
        if (op[2] == 0) {
            frame.cursor_row = op[0] % 60;
            frame.cursor_col = op[1] % 80;
            frame.cursor_start = op[3];
            render_and_check(caps, frame);
            continue;
        }
        if (op[2] == 255) {
            int from = op[0] % frame.rows, to = op[1] % frame.rows;
            int count = op[3] % (frame.rows - (from > to ? from : to)) + 1;
            std::memmove(memory + to * 160, memory + from * 160, (size_t)count * 160);
            continue;
        }
        int at = (op[0] % frame.rows) * 80 + op[1] % 80;
        for (int k = 0; k < op[2] && at + k < frame.rows * 80; k++) {
            memory[2 * (at + k)] = op[3];
            memory[2 * (at + k) + 1] = op[4];
        }
    }
    render_and_check(caps, frame);
    return 0;
}
