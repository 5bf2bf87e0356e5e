// The screen test: one picture with everything the terminal must get right
// (frames, the sixteen colours on the eight backgrounds, blinking, the
// control-character pictures, accented letters), what was found out about
// the terminal, and a line that shows each key as it comes.
#include "platform/terminal_demo.h"

#include <cstdio>
#include <cstring>

#include "platform/frontend.h"
#include "platform/pc.h"
#include "platform/terminal.h"
#include "platform/terminfo_caps.h"

namespace {

uint8_t *screen_cell(int row, int col) { return video_segment(0xB800) + row * 160 + col * 2; }

void put(int row, int col, const char *text, uint8_t attr)
{
    for (; *text && col < 80; text++, col++) {
        screen_cell(row, col)[0] = (uint8_t)*text;
        screen_cell(row, col)[1] = attr;
    }
}

void put_cell(int row, int col, uint8_t ch, uint8_t attr)
{
    screen_cell(row, col)[0] = ch;
    screen_cell(row, col)[1] = attr;
}

// Corner, corner, corner, corner, horizontal, vertical: single and double lines.
const uint8_t box_sets[2][6] = {
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
};

void draw_box(int top, int left, int bottom, int right, int set, uint8_t attr)
{
    const uint8_t *b = box_sets[set];
    for (int c = left + 1; c < right; c++) {
        put_cell(top, c, b[4], attr);
        put_cell(bottom, c, b[4], attr);
    }
    for (int r = top + 1; r < bottom; r++) {
        put_cell(r, left, b[5], attr);
        put_cell(r, right, b[5], attr);
    }
    put_cell(top, left, b[0], attr);
    put_cell(top, right, b[1], attr);
    put_cell(bottom, left, b[2], attr);
    put_cell(bottom, right, b[3], attr);
}

void draw_picture(void)
{
    for (int r = 0; r < 25; r++)
        for (int c = 0; c < 80; c++)
            put_cell(r, c, 0xB0, 0x17);
    for (int c = 0; c < 80; c++)
        put_cell(0, c, ' ', 0x70);
    put(0, 2, "MRVNCFG screen test", 0x70);
    draw_box(2, 2, 12, 40, 0, 0x1F);
    draw_box(2, 44, 12, 77, 1, 0x1E);
    for (int bg = 0; bg < 8; bg++)
        for (int fg = 0; fg < 16; fg++)
            put_cell(3 + bg, 4 + fg * 2, 'A' + (uint8_t)fg, (uint8_t)(bg << 4 | fg));
    put(3, 46, "Diamond:", 0x1E);
    put_cell(3, 55, 0x04, 0x1E);
    put(4, 46, "Arrows:", 0x1E);
    put_cell(4, 55, 0x1B, 0x1E);
    put_cell(4, 56, 0x1A, 0x1E);
    put(5, 46, "Blinking", 0x9E);
    // Raw control bytes in video memory must come out as their pictures.
    const uint8_t controls[] = {0x1B, '[', '2', 'J', 0x07, 0x0D, 0x0A, 0x7F, 0x9B, 0xFF};
    put(6, 46, "Controls:", 0x1E);
    for (int i = 0; i < (int)sizeof controls; i++)
        put_cell(6, 56 + i, controls[i], 0x1E);
    // Shown as themselves where the locale's character set has them.
    const uint8_t letters[] = {0x82, 0xA4, 0x9A, 0xFA, 0x9C, 0xF8, 0xE1};
    put(7, 46, "Letters:", 0x1E);
    for (int i = 0; i < (int)sizeof letters; i++)
        put_cell(7, 56 + i, letters[i], 0x1E);
    put(14, 2, " Press keys; Esc ends the test. ", 0x4F);
}

// One line of what was found, on the bar of row `row`.
void show_finding(int row, const char *text)
{
    for (int c = 2; c < 78; c++)
        put_cell(row, c, ' ', 0x70);
    put(row, 3, text, 0x70);
}

// TERM, colours, REP, the line-drawing set and the locale's character set,
// as the terminal front end chose them. REP may change when the probe's
// answer comes, so this is drawn again after every key.
void show_findings(void)
{
    TerminalFindings f = terminal_findings();
    char line[80];
    std::snprintf(line, sizeof line, "TERM: %.60s", f.term ? f.term : "(not set)");
    show_finding(18, line);
    if (f.colors == 0 || f.no_color)
        std::snprintf(line, sizeof line, "Colours: none (%s): bold, underline, blink, reverse",
                      f.no_color ? "NO_COLOR" : "terminfo");
    else
        std::snprintf(line, sizeof line, "Colours: %d in terminfo, 16 used%s", f.colors,
                      f.truecolor ? " with the exact 24-bit palette" : "");
    show_finding(19, line);
    std::snprintf(line, sizeof line, "REP: %s (%s)", f.rep ? "used" : "not used",
                  f.rep_answered ? "as the terminal answered" : "terminfo; no answer yet");
    show_finding(20, line);
    const char *set = f.line_set == LINE_SET_SHIFT ? "SO/SI"
                      : f.line_set == LINE_SET_G0  ? "ESC ( 0"
                                                   : "none";
    std::snprintf(line, sizeof line, "Line drawing: %s%s, %s", set,
                  f.u8 ? " (not in UTF-8: U8)" : "",
                  f.line_set_used == 1   ? "used for frames"
                  : f.line_set_used == 2 ? "used for single lines"
                                         : "frames in UTF-8");
    show_finding(21, line);
    std::snprintf(line, sizeof line, "Character set: %.50s", f.charset);
    show_finding(22, line);
}

void show_key(uint16_t key, uint8_t shift)
{
    char line[64];
    std::snprintf(line, sizeof line, " Last key: %04X  shift %02X ", key, shift);
    put(16, 2, line, 0x2F);
}

} // namespace

int terminal_selftest_main(int argc, char **argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--screen-test") != 0)
        return -1;
    if (!frontend_use_terminal()) {
        std::fprintf(stderr, "%s\n",
                     frontend_terminal_refusal("mrvncfg: cannot open the terminal (/dev/tty)"));
        return 1;
    }
    bios_set_mode(3);
    bios_set_cursor_position(0, 25, 0);
    draw_picture();
    show_findings();
    for (;;) {
        while (!bios_key_ready()) {
        }
        uint16_t key = bios_read_key();
        if ((key & 0xFF) == 0x1B)
            break;
        show_key(key, bios_shift_flags());
        show_findings();
    }
    frontend.shutdown();
    return 0;
}
