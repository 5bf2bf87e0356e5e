// The ANSI writer: what it sends after a change, and what a terminal shows
// once it has applied the bytes.
#include "platform/terminal_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <span>

#include "platform/cp437.h"
#include "platform/locale_charset.h"
#include "tests/ansi_screen.h"
#include "tests/line_set_terminal.h"

namespace {

struct Screen {
    uint8_t memory[RENDER_ROWS * 160];
    RenderFrame frame;
    RenderState state;
    RenderCaps caps;
    std::string out;

    explicit Screen(int rows = 25, int mono = 0)
    {
        fill('.', 0x07);
        frame = {memory, rows, mono, 99, 0, 0x06, 0x07};
        std::memset(&state, 0, sizeof state);
        render_invalidate(&state);
        caps = {0, 0, 0, 100, 0, 0, 0, nullptr};
    }
    void fill(uint8_t ch, uint8_t attr)
    {
        for (int i = 0; i < RENDER_ROWS * 80; i++) {
            memory[2 * i] = ch;
            memory[2 * i + 1] = attr;
        }
    }
    void set(int row, int col, uint8_t ch, uint8_t attr)
    {
        memory[row * 160 + col * 2] = ch;
        memory[row * 160 + col * 2 + 1] = attr;
    }
    std::string render()
    {
        out.clear();
        render_frame(&state, &caps, &frame, &out);
        return out;
    }
};

std::string first_difference(const AnsiScreen &term, const Screen &s)
{
    return ansi_first_difference(term, s.memory, s.frame.rows, s.frame.mono, cp437_to_unicode);
}

// A screen of '.' in light grey on black, already on the terminal.
Screen painted(int rows = 25, int mono = 0)
{
    Screen s(rows, mono);
    s.render();
    return s;
}

TEST(RenderDiff, SecondFrameOfSamePictureSendsNothing)
{
    Screen s = painted();
    EXPECT_EQ(s.render(), "");
    s.caps.sync_output = 1;
    EXPECT_EQ(s.render(), "") << "no empty synchronized-output pair either";
}

TEST(RenderDiff, SendsOnlyChangedCellsWithMinimalMoves)
{
    // clang-format off
    struct Case {
        const char *name;
        int cells[3][2]; // (row, col) changed to 'A', 'B', 'C'; -1 ends
        const char *expected;
        int wrapping = 0; // 80 columns with automatic margins
    } cases[] = {
        {"one cell", {{5, 10}, {-1}}, "\x1b[6;11HA"},
        {"home", {{0, 0}, {-1}}, "\x1b[HA"},
        {"first column", {{3, 0}, {-1}}, "\x1b[4HA"},
        {"adjacent cells", {{5, 10}, {5, 11}, {-1}}, "\x1b[6;11HAB"},
        {"jump right", {{5, 10}, {5, 20}, {-1}}, "\x1b[6;11HA\x1b[9CB"},
        {"short jump", {{5, 10}, {5, 12}, {-1}}, "\x1b[6;11HA.B"},
        {"next row, column before", {{5, 10}, {6, 10}, {-1}}, "\x1b[6;11HA\x1b[B\bB"},
        {"next row, same column", {{5, 10}, {6, 11}, {-1}}, "\x1b[6;11HA\x1b[BB"},
        {"next row, far column", {{5, 10}, {6, 40}, {-1}}, "\x1b[6;11HA\x1b[7;41HB"},
        {"far row, column before", {{5, 10}, {15, 10}, {-1}}, "\x1b[6;11HA\x1b[16d\bB"},
        {"far row, far column", {{5, 10}, {15, 30}, {-1}}, "\x1b[6;11HA\x1b[16;31HB"},
        {"after last column", {{5, 79}, {6, 0}, {-1}}, "\x1b[6;80HA\x1b[7HB"},
        {"long jump", {{5, 1}, {5, 78}, {-1}}, "\x1b[6;2HA\x1b[79GB"},
        // An 80-column terminal that wraps: the next row's first glyph
        // needs no move; anything else after the last column does.
        {"wrap", {{5, 79}, {6, 0}, {-1}}, "\x1b[6;80HAB", 1},
        {"wrap, then a jump", {{5, 79}, {6, 0}, {6, 40}}, "\x1b[6;80HAB\x1b[41GC", 1},
        {"no wrap to a later column", {{5, 79}, {6, 1}, {-1}}, "\x1b[6;80HA\x1b[7;2HB", 1},
        {"no wrap past a row", {{5, 79}, {7, 0}, {-1}}, "\x1b[6;80HA\x1b[8HB", 1},
        {"no wrap from the last row", {{24, 79}, {-1}}, "\x1b[25;80HA", 1},
    };
    // clang-format on
    for (const Case &c : cases) {
        Screen s = painted();
        if (c.wrapping) {
            s.caps.term_cols = 80;
            s.caps.auto_margins = 1;
        }
        for (int i = 0; i < 3 && c.cells[i][0] >= 0; i++)
            s.set(c.cells[i][0], c.cells[i][1], (uint8_t)('A' + i), 0x07);
        EXPECT_EQ(s.render(), c.expected) << c.name;
    }
}

// A narrow list scrolling by one beside other windows: each row's change
// is a cell or two in the same columns, reached by moving down a row.
TEST(RenderDiff, NarrowColumnIsDrawnWithRowMoves)
{
    Screen s(25);
    AnsiScreen term;
    ansi_init(&term, 25, 100);
    for (int r = 0; r < 25; r++)
        for (int c = 0; c < 80; c++)
            s.set(r, c, (uint8_t)('a' + (r * 7 + c) % 26), 0x17);
    for (int first = 0; first < 4; first++) {
        for (int r = 5; r < 18; r++) {
            s.set(r, 30, 0xB3, 0x70);
            s.set(r, 33, (uint8_t)('!' + first + r), r == 17 ? 0x4F : 0x70);
            s.set(r, 34, ' ', 0x70);
            s.set(r, 40, 0xB3, 0x70);
        }
        s.frame.cursor_row = 5;
        s.frame.cursor_col = 34;
        std::string out = s.render();
        ASSERT_TRUE(ansi_feed(&term, out)) << term.error;
        ASSERT_EQ(first_difference(term, s), "") << "scrolled " << first;
        if (first > 0) {
            // The cursor was left on the list's top row: no full move at
            // all, and an absolute row move (VPA) takes it back up.
            EXPECT_EQ(std::count(out.begin(), out.end(), 'H'), 0) << ::testing::PrintToString(out);
            EXPECT_EQ(out.substr(out.size() - 4), "\x1b[6d");
        }
    }
}

// A window with a shadow opening: frame, text, frame and shadow on every
// row. In 24-bit colour a style costs up to 36 bytes, so the cells go out
// style by style, each style set once, with moves between them.
TEST(RenderSgr, WindowWithShadowIsDrawnStyleByStyle)
{
    for (int truecolor : {1, 0}) {
        Screen s(25);
        s.caps.truecolor = truecolor;
        AnsiScreen term;
        ansi_init(&term, 25, 100);
        ASSERT_TRUE(ansi_feed(&term, s.render()));
        for (int r = 4; r < 18; r++) {
            s.set(r, 10, 0xB3, 0x4F);
            for (int c = 11; c < 39; c++)
                s.set(r, c, (uint8_t)('a' + (r + c) % 26), 0x70);
            s.set(r, 39, 0xB3, 0x4F);
            s.set(r, 40, 0xFA, 0x08);
            s.set(r, 41, 0xFA, 0x08);
        }
        std::string out = s.render();
        ASSERT_TRUE(ansi_feed(&term, out)) << term.error;
        EXPECT_EQ(first_difference(term, s), "") << "truecolor " << truecolor;
        size_t sgrs = 0;
        for (size_t at = out.find("m"); at != std::string::npos; at = out.find("m", at + 1))
            sgrs += out.rfind("\x1b[", at) != std::string::npos &&
                    out.find_first_not_of("0123456789;", out.rfind("\x1b[", at) + 2) == at;
        if (truecolor) {
            EXPECT_EQ(sgrs, 3u) << "one SGR per style: " << ::testing::PrintToString(out);
        }
    }
}

TEST(RenderSgr, HoldsOnlyWhatChanged)
{
    // clang-format off
    struct Case {
        uint8_t first, second; // attributes of two adjacent changed cells
        const char *expected;
    } cases[] = {
        {0x07, 0x0F, "A\x1b[97mB"},
        {0x07, 0x1F, "A\x1b[97;44mB"},
        {0x1F, 0x17, "\x1b[97;44mA\x1b[37mB"},
        {0x07, 0x87, "A\x1b[5mB"},
        {0x87, 0x07, "\x1b[5mA\x1b[25mB"},
        {0x07, 0x04, "A\x1b[31mB"},
        {0x07, 0x01, "A\x1b[34mB"},
        {0x07, 0x06, "A\x1b[33mB"},
        {0x07, 0x0E, "A\x1b[93mB"},
        {0x07, 0x70, "A\x1b[30;47mB"},
    };
    // clang-format on
    for (const auto &c : cases) {
        Screen s = painted();
        s.set(2, 4, 'A', c.first);
        s.set(2, 5, 'B', c.second);
        EXPECT_EQ(s.render(), "\x1b[3;5H" + std::string(c.expected))
            << std::hex << int(c.first) << " then " << int(c.second);
    }
}

TEST(RenderSgr, BlankNeedsOnlyItsBackground)
{
    Screen s = painted();
    s.set(2, 4, 'A', 0x1F);
    s.set(2, 5, ' ', 0x1E); // same background, other foreground: no SGR
    s.set(2, 6, ' ', 0x4F); // other background: only the background changes
    EXPECT_EQ(s.render(), "\x1b[3;5H\x1b[97;44mA \x1b[41m ");
}

// A cell's attribute and what draws the cell at (0, 0) in it.
struct FirstCell {
    uint8_t attr;
    const char *expected; // after the cell at (0, 0), drawn in 0x07
};

// Each case's cell over the screen of '.' already on the terminal, in the
// monochrome modes or without colours as asked.
void expect_first_cells(std::span<const FirstCell> cases, int mono, int no_colour)
{
    for (const FirstCell &c : cases) {
        Screen s(25, mono);
        s.caps.no_colour = no_colour;
        s.render();
        s.set(0, 0, 'A', c.attr);
        EXPECT_EQ(s.render(), "\x1b[H" + std::string(c.expected)) << std::hex << int(c.attr);
    }
}

TEST(RenderMono, AttributesKeepTheirMonochromeMeaning)
{
    // clang-format off
    const FirstCell cases[] = {
        {0x07, "A"},
        {0x02, "A"}, // any other foreground is normal text
        {0x0F, "\x1b[97mA"},
        {0x70, "\x1b[30;47mA"},
        {0x01, "\x1b[4mA"},
        {0x09, "\x1b[97;4mA"},
        {0x87, "\x1b[5mA"},
        {0x00, " "}, // invisible: the character is not shown
        {0x80, " "},
    };
    // clang-format on
    expect_first_cells(cases, 1, 0);
}

TEST(RenderColour, TrueColourUsesTheVgaPalette)
{
    Screen s;
    s.caps.truecolor = 1;
    s.fill(' ', 0x16); // brown on blue
    s.set(0, 0, 'A', 0x16);
    std::string out = s.render();
    EXPECT_NE(out.find("38;2;170;85;0"), std::string::npos) << "brown foreground";
    EXPECT_NE(out.find("48;2;0;0;170"), std::string::npos) << "blue background";
}

TEST(RenderCursor, FollowsTheMachineCursor)
{
    Screen s = painted();
    s.frame.cursor_row = 4;
    s.frame.cursor_col = 7;
    s.frame.cursor_start = 0;
    s.frame.cursor_end = 7;
    EXPECT_EQ(s.render(), "\x1b[1 q\x1b[5;8H\x1b[?25h") << "insert mode: block";
    s.frame.cursor_start = 6;
    EXPECT_EQ(s.render(), "\x1b[3 q") << "overtype mode: underline, nothing else";
    s.frame.cursor_row = 25;
    EXPECT_EQ(s.render(), "\x1b[?25l") << "parked below the last row";
    s.frame.cursor_row = 3;
    s.frame.cursor_start = 0x26;
    EXPECT_EQ(s.render(), "") << "switched off through the shape";

    // Cursor keys in a text field: only the cursor moves, and a frame with
    // nothing but a cursor move needs no synchronized output around it.
    Screen field = painted();
    field.caps.sync_output = 1;
    AnsiScreen term;
    ansi_init(&term, 25, 100);
    ASSERT_TRUE(ansi_feed(&term, Screen(25).render()));
    struct Step {
        int row, col;     // the cursor
        char typed;       // a cell typed at (row, col - 1), or 0
        const char *sent; // what the frame must be
    } steps[] = {
        {5, 20, 'x', "\x1b[?2026h\x1b[6;20Hx\x1b[3 q\x1b[?25h\x1b[?2026l"},
        {5, 19, 0, "\b"},
        {5, 15, 0, "\x1b[4D"},
        {6, 15, 0, "\x1b[B"},
        {6, 16, 'y', "\x1b[?2026hy\x1b[?2026l"},
        {30, 0, 0, "\x1b[?25l"},
    };
    for (const Step &st : steps) {
        if (st.typed)
            field.set(st.row, st.col - 1, (uint8_t)st.typed, 0x07);
        field.frame.cursor_row = st.row;
        field.frame.cursor_col = st.col;
        std::string out = field.render();
        EXPECT_EQ(out, st.sent) << "cursor to " << st.row << "," << st.col;
        ASSERT_TRUE(ansi_feed(&term, out)) << term.error;
        ASSERT_EQ(first_difference(term, field), "");
        EXPECT_EQ(term.sync_depth, 0);
        if (st.row < 25) {
            EXPECT_EQ(term.row * 100 + term.col, st.row * 100 + st.col);
        }
        EXPECT_EQ(term.cursor_visible, st.row < 25);
    }

    Screen console = painted();
    console.caps.console_cursor = 1;
    console.frame.cursor_row = 0;
    console.frame.cursor_start = 0;
    EXPECT_EQ(console.render(), "\x1b[?6c\x1b[H\x1b[?25h") << "the console's own block";
}

TEST(RenderErase, LongBlankRunsAreErasedAndRepeatsUseRep)
{
    Screen s = painted();
    for (int c = 0; c < 80; c++)
        s.set(3, c, ' ', 0x10);
    EXPECT_EQ(s.render(), "\x1b[4H\x1b[44m\x1b[80X");
    s.caps.term_cols = 80;
    for (int c = 10; c < 80; c++)
        s.set(4, c, ' ', 0x10);
    EXPECT_EQ(s.render(), "\x1b[5;11H\x1b[K") << "to the end of an 80-column terminal";

    s.caps.repeat = 1;
    for (int c = 0; c < 30; c++)
        s.set(6, c, '=', 0x17);
    EXPECT_EQ(s.render(), "\x1b[7H=\x1b[29b") << "the style in effect fits";
    for (int c = 0; c < 3; c++)
        s.set(7, c, 0xC4, 0x17);
    EXPECT_EQ(s.render(), "\x1b[8H\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80")
        << "no REP after a multi-byte character";
    s.caps.repeat_wide = 1;
    for (int c = 0; c < 3; c++)
        s.set(8, c, 0xC4, 0x17);
    EXPECT_EQ(s.render(), "\x1b[9H\xe2\x94\x80\x1b[2b")
        << "where the terminal showed it repeats them";
}

// A random next frame: six rectangles of one cell value each, as windows
// and bars are drawn, and the cursor somewhere (a row past the frame hides it).
void paint_random_frame(Screen &s, std::mt19937 &rng)
{
    for (int k = 0; k < 6; k++) {
        int r0 = rng() % s.frame.rows, c0 = rng() % 80;
        int h = 1 + rng() % 12, w = 1 + rng() % 80;
        uint8_t ch = (uint8_t)(rng() % 4 == 0 ? ' ' : rng()), attr = (uint8_t)rng();
        for (int r = r0; r < r0 + h && r < s.frame.rows; r++)
            for (int c = c0; c < c0 + w && c < 80; c++)
                s.set(r, c, ch, attr);
    }
    s.frame.cursor_row = rng() % 30;
    s.frame.cursor_col = rng() % 80;
}

// The terminal of random-frame variant `variant` (0 to 15; bit 0 is also
// the monochrome modes, bit 2 also 50 rows): synchronized output (bit 0),
// 24-bit colour and REP (bit 1), 80 columns wide (bit 2), and with bits 1
// and 2 REP of any character; automatic margins (bit 3).
RenderCaps variant_caps(int variant)
{
    RenderCaps caps = {variant & 2, variant & 1,        variant & 2, variant & 4 ? 80 : 100,
                       0,           (variant & 6) == 6, 0,           nullptr};
    caps.auto_margins = variant >> 3;
    return caps;
}

TEST(RenderFrame, TerminalShowsEveryFrameOfARandomSequence)
{
    std::mt19937 rng(1234);
    for (int variant = 0; variant < 16; variant++) {
        Screen s(variant & 4 ? 50 : 25, variant & 1);
        s.caps = variant_caps(variant);
        AnsiScreen term;
        ansi_init(&term, 50, s.caps.term_cols);
        for (int frame = 0; frame < 40; frame++) {
            paint_random_frame(s, rng);
            ASSERT_TRUE(ansi_feed(&term, s.render())) << term.error << " variant " << variant;
            ASSERT_EQ(first_difference(term, s), "") << "variant " << variant << " frame " << frame;
            EXPECT_EQ(term.sync_depth, 0);
        }
    }
}

// A help-like screen: a frame on rows 1..23 and a line of text on each row
// from 2 to 22, the line numbered from `first`; each line its own words.
void help_text(Screen *s, int first)
{
    static const char *const words[] = {"the",  "key",       "binding", "list", "shows",
                                        "each", "keystroke", "with",    "its",  "match",
                                        "and",  "flags",     "of"};
    s->fill(0xFA, 0x17);
    for (int r = 1; r < 24; r++) {
        s->set(r, 3, 0xB3, 0x1F);
        s->set(r, 76, 0xB3, 0x1F);
    }
    for (int r = 2; r < 23; r++) {
        int line = first + r - 2;
        std::string text = std::to_string(line);
        for (int w = 0; text.size() < 60; w++)
            text += std::string(" ") + words[(line * 5 + w * (line % 4 + 1)) % 13];
        for (int c = 4; c < 76; c++)
            s->set(r, c, c >= 6 && c - 6 < (int)text.size() ? (uint8_t)text[c - 6] : ' ', 0x1F);
    }
}

TEST(RenderMoves, ScrolledRowsMoveWithTheTerminalsOwnScrolling)
{
    // clang-format off
    struct Case {
        const char *name;
        int from, to;            // first text line before and after
        const char *starts_with; // the move sent first; "" = no move at all
    } cases[] = {
        {"one line up", 10, 11, "\x1b[3;23r\x1b[3H\x1b[M\x1b[r"},
        {"one line down", 10, 9, "\x1b[3;23r\x1b[3H\x1b[L\x1b[r"},
        {"half a page up", 10, 20, "\x1b[3;23r\x1b[3H\x1b[10M\x1b[r"},
        {"half a page down", 30, 20, "\x1b[3;23r\x1b[3H\x1b[10L\x1b[r"},
        {"all new text", 10, 40, ""},
    };
    // clang-format on
    for (const Case &c : cases) {
        Screen s;
        AnsiScreen term;
        ansi_init(&term, 25, 100);
        help_text(&s, c.from);
        ASSERT_TRUE(ansi_feed(&term, s.render()));
        help_text(&s, c.to);
        std::string out = s.render();
        ASSERT_TRUE(ansi_feed(&term, out)) << c.name << ": " << term.error;
        EXPECT_EQ(first_difference(term, s), "") << c.name;
        EXPECT_EQ(term.top, 0) << c.name << ": scroll region left set";
        EXPECT_EQ(term.bottom, 24) << c.name << ": scroll region left set";
        if (*c.starts_with)
            EXPECT_EQ(out.substr(0, std::strlen(c.starts_with)), c.starts_with) << c.name;
        else
            EXPECT_EQ(out.find("r\x1b"), std::string::npos) << c.name << ": moved rows";
    }
    // The one-line scroll sends the move and the new line, nothing else.
    Screen s;
    help_text(&s, 10);
    s.render();
    help_text(&s, 11);
    EXPECT_EQ(s.render(), "\x1b[3;23r\x1b[3H\x1b[M\x1b[r"
                          "\x1b[23H\xc2\xb7\xc2\xb7\xc2\xb7\x1b[97m\xe2\x94\x82"
                          "  31 of list with flags binding keystroke and key each match the"
                          "\x1b[8C\xe2\x94\x82\x1b[37m\xc2\xb7\xc2\xb7\xc2\xb7")
        << "the emptied row is drawn, and nothing else";

    // Rows that each repeat one letter are cheaper to draw where they stand
    // (a letter and a repeat each) than to scroll and then draw the row
    // the scroll empties.
    Screen runs = painted();
    runs.caps.repeat = 1;
    for (int c = 0; c < 80; c++)
        runs.set(10, c, 'a', 0x07), runs.set(11, c, 'b', 0x07);
    runs.render();
    for (int c = 0; c < 80; c++)
        runs.set(10, c, 'b', 0x07), runs.set(11, c, 'c', 0x07);
    EXPECT_EQ(runs.render(), "\x1b[11Hb\x1b[79b\x1b[12Hc\x1b[79b");
}

// A window closing over a plain background: the rows below it already show
// that background, and moving them up empties the window's rows for free.
TEST(RenderMoves, WindowClosingOverAPlainBackgroundIsScrolledAway)
{
    Screen s;
    s.fill(' ', 0x17);
    AnsiScreen term;
    ansi_init(&term, 25, 100);
    ASSERT_TRUE(ansi_feed(&term, s.render()));
    for (int r = 5; r < 16; r++)
        for (int c = 10; c < 50; c++)
            s.set(r, c, (uint8_t)('a' + (r * 7 + c) % 26), 0x4F);
    ASSERT_TRUE(ansi_feed(&term, s.render()));
    s.fill(' ', 0x17);
    std::string out = s.render();
    ASSERT_TRUE(ansi_feed(&term, out)) << term.error;
    EXPECT_EQ(first_difference(term, s), "");
    EXPECT_EQ(term.top, 0);
    EXPECT_EQ(term.bottom, 24);
    EXPECT_NE(out.find("\x1b[r"), std::string::npos) << "no move: " << out;
    EXPECT_LT(out.size(), 40u) << out;
}

// Frame pairs where a random block of rows moved by a random distance and
// a few rectangles changed too: the terminal must show every frame, and
// the scroll region must be whole again after each.
TEST(RenderMoves, TerminalShowsEveryFrameAfterRandomMoves)
{
    std::mt19937 rng(99);
    for (int variant = 0; variant < 16; variant++) {
        Screen s(variant & 4 ? 50 : 25, variant & 1);
        s.caps = variant_caps(variant);
        int rows = s.frame.rows;
        AnsiScreen term;
        ansi_init(&term, rows, s.caps.term_cols);
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < 80; c++)
                s.set(r, c, (uint8_t)(rng() % 3 ? 'a' + rng() % 26 : ' '),
                      (uint8_t)(rng() % 4 ? 0x1F : rng()));
        for (int frame = 0; frame < 60; frame++) {
            int len = 1 + rng() % rows, src = rng() % (rows - len + 1),
                dest = rng() % (rows - len + 1);
            std::memmove(s.memory + dest * 160, s.memory + src * 160, (size_t)len * 160);
            for (int k = 0; k < (int)(rng() % 3); k++) {
                int r0 = rng() % rows, c0 = rng() % 80, h = 1 + rng() % 4, w = 1 + rng() % 80;
                uint8_t ch = (uint8_t)(rng() % 2 ? ' ' : rng()), attr = (uint8_t)rng();
                for (int r = r0; r < r0 + h && r < rows; r++)
                    for (int c = c0; c < c0 + w && c < 80; c++)
                        s.set(r, c, ch, attr);
            }
            s.frame.cursor_row = rng() % 30;
            s.frame.cursor_col = rng() % 80;
            ASSERT_TRUE(ansi_feed(&term, s.render())) << term.error << " variant " << variant;
            ASSERT_EQ(first_difference(term, s), "") << "variant " << variant << " frame " << frame;
            ASSERT_EQ(term.top, 0) << "variant " << variant << " frame " << frame;
            ASSERT_EQ(term.bottom, rows - 1) << "variant " << variant << " frame " << frame;
        }
    }
}

TEST(RenderFrame, EveryCellValueLeavesNoRawControl)
{
    Screen s(50);
    s.caps.truecolor = 1;
    AnsiScreen term;
    ansi_init(&term, 50, 100);
    for (int attr_base = 0; attr_base < 256; attr_base += 8) {
        for (int i = 0; i < 50 * 80; i++)
            s.set(i / 80, i % 80, (uint8_t)i, (uint8_t)(attr_base + i / 256 % 8));
        std::string out = s.render();
        std::string guarded = out;
        ASSERT_EQ(render_guard(&guarded), 0) << "attributes from " << attr_base;
        ASSERT_TRUE(ansi_feed(&term, out)) << term.error;
        ASSERT_EQ(first_difference(term, s), "");
    }
    // The glyphs that stand for control characters.
    EXPECT_EQ(term.cell[0][4].code, 0x2666u);
    EXPECT_EQ(term.cell[0][0x1B].code, 0x2190u);
}

// Rows whose video memory did not change are skipped; the same memory in
// the other display kind must still be drawn anew.
TEST(RenderFrame, SameMemoryInTheOtherDisplayKindIsDrawnAgain)
{
    Screen s;
    for (int c = 0; c < 80; c++)
        s.set(4, c, 'x', 0x01); // blue in colour, underlined in monochrome
    AnsiScreen term;
    ansi_init(&term, 25, 100);
    ASSERT_TRUE(ansi_feed(&term, s.render()));
    s.frame.mono = 1;
    ASSERT_TRUE(ansi_feed(&term, s.render())) << term.error;
    EXPECT_EQ(first_difference(term, s), "");
    EXPECT_EQ(s.render(), "") << "and then nothing more";
}

TEST(RenderFrame, FewerRowsClearTheRowsNoLongerUsed)
{
    Screen s = painted(50);
    s.frame.rows = 25;
    AnsiScreen term;
    ansi_init(&term, 50, 100);
    for (int r = 0; r < 50; r++)
        term.cell[r][0].code = 'x';
    ASSERT_TRUE(ansi_feed(&term, s.render()));
    EXPECT_EQ(term.cell[30][0].code, (uint32_t)' ');
    EXPECT_EQ(first_difference(term, s), "");
}

TEST(RenderGuard, OnlyOurOwnSequencesPass)
{
    // clang-format off
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"\x1b[1;2H\x1b[?2026h\x1b[3 q", "\x1b[1;2H\x1b[?2026h\x1b[3 q"},
        {"a\x1b" "b", "a?b"},
        {"\x07x\x7f", "?x?"},
        {"\x1b[12", "?[12"},
        {"\x1b[1\x07m", "?[1?m"},
        {"\xc2\x9b" "1m", "??1m"},
        {"\x9b", "?"},
        {"\xc3\xa9\xe2\x99\xa6", "\xc3\xa9\xe2\x99\xa6"},
        {"\xe2\x99", "??"},
        {"ab\bc", "ab\bc"}, // a backspace moves the cursor, no more than CSI D does
    };
    // clang-format on
    for (const auto &c : cases) {
        std::string s = c.in;
        render_guard(&s);
        EXPECT_EQ(s, c.out) << "input " << testing::PrintToString(std::string(c.in));
    }
}

// The colour editor's mark blinks, and only the mark: not the blank after
// it (even one that carries the blink bit: there is nothing to see blink),
// and no blank that it leaves behind when it moves.
TEST(RenderBlink, CoversExactlyTheCellsThatCarryIt)
{
    Screen s;
    AnsiScreen term;
    ansi_init(&term, 25, 100);
    ASSERT_TRUE(ansi_feed(&term, s.render()));
    for (int at : {10, 14, 20, 12}) {
        for (int c = 10; c < 30; c++)
            s.set(5, c, ' ', 0x1E);
        s.set(5, at, '[', 0x9E);
        s.set(5, at + 1, 0x04, 0x9E);
        s.set(5, at + 2, ']', 0x9E);
        s.set(5, at + 3, ' ', 0x9E);
        ASSERT_TRUE(ansi_feed(&term, s.render())) << term.error;
        for (int c = 0; c < 80; c++)
            EXPECT_EQ(term.cell[5][c].blink, c >= at && c < at + 3)
                << "mark at " << at << ", column " << c;
    }
}

// Without colours (a terminal that has none, or NO_COLOR) every screen has
// the monochrome display's looks, sent as attributes from a reset.
TEST(RenderPlain, WithoutColoursTheLooksAreAttributes)
{
    // clang-format off
    const FirstCell cases[] = {
        {0x07, "A"},
        {0x0F, "\x1b[0;1mA"},
        {0x70, "\x1b[0;7mA"},
        {0x01, "\x1b[0;4mA"},
        {0x8F, "\x1b[0;1;5mA"},
        {0x1F, "\x1b[0;1mA"}, // white on blue: bright text
        {0x00, " "},
    };
    // clang-format on
    expect_first_cells(cases, 0, 1);
}

// Frames of random rectangles and cursor places, as windows and bars are
// drawn: the model terminal must show every one, the guard find nothing to
// replace, and the line-drawing set be switched out at the end of each.
// Returns "" or what went wrong first.
std::string random_frames(Screen &s, AnsiScreen &term, std::mt19937 &rng, const uint16_t *glyphs,
                          int plain)
{
    for (int frame = 0; frame < 40; frame++) {
        std::string at = "frame " + std::to_string(frame) + ": ";
        paint_random_frame(s, rng);
        std::string out = s.render(), guarded = out;
        if (render_guard(&guarded, s.caps.charset) != 0)
            return at + "the guard replaced bytes";
        if (!ansi_feed(&term, out))
            return at + term.error;
        std::string wrong =
            ansi_first_difference(term, s.memory, s.frame.rows, s.frame.mono, glyphs, plain);
        if (!wrong.empty())
            return at + wrong;
        if (term.shifted || term.g0_lines)
            return at + "the line-drawing set is left switched in";
    }
    return "";
}

TEST(RenderCharset, TerminalShowsEveryFrameOutsideUtf8AndWithoutColours)
{
    // clang-format off
    struct Case {
        const char *what;
        const char *charset; // null: UTF-8
        LineSetSwitch sw;
        AnsiCharset model;
        int plain;
    } cases[] = {
        {"Latin-1, the set through SO and SI", "ISO-8859-1", LINE_SET_SHIFT, ANSI_LATIN1, 0},
        {"ASCII, the set as G0", "ANSI_X3.4-1968", LINE_SET_G0, ANSI_ASCII, 0},
        {"ASCII without a line-drawing set or colours", "ANSI_X3.4-1968", LINE_SET_NONE,
         ANSI_ASCII, 1},
        {"UTF-8 without colours", nullptr, LINE_SET_NONE, ANSI_UTF8, 1},
    };
    // clang-format on
    std::mt19937 rng(77);
    for (const Case &c : cases) {
        TerminfoCaps tc = line_set_terminal(c.sw);
        RenderCharset charset;
        uint16_t glyphs[256];
        if (c.charset) {
            locale_glyphs_build(c.charset, &tc, &charset);
            ansi_glyphs_of(charset.byte, charset.in_set, glyphs);
        } else {
            std::memcpy(glyphs, cp437_to_unicode, sizeof glyphs);
        }
        for (int mono : {0, 1}) {
            Screen s(25, mono);
            s.caps = {0, 1, 1, 80, 0, 0, c.plain, c.charset ? &charset : nullptr};
            AnsiScreen term;
            ansi_init(&term, 25, 80);
            term.charset = c.model;
            if (c.sw == LINE_SET_SHIFT)
                ansi_feed(&term, "\x1b)0"); // what the terminal's set-up sends
            EXPECT_EQ(random_frames(s, term, rng, glyphs, c.plain), "")
                << c.what << ", mono " << mono;
            if (c.plain) {
                EXPECT_EQ(term.colour_sgrs, 0) << c.what;
            }
        }
    }
}

// ---- the line-drawing set in UTF-8 ----------------------------------------

// A terminal that honours the line-drawing set in UTF-8, switched as `sw`
// says; REP where `repeat`.
RenderCaps utf8_line_caps(LineSetSwitch sw, int repeat)
{
    RenderCaps caps = {0, 0, repeat, 100, 0, 0, 0, nullptr};
    caps.line_set = sw;
    caps.line_set_utf8 = 1;
    return caps;
}

// A row of pieces and text on the dotted screen: single lines go through
// the set where that sends fewer bytes than their UTF-8 glyphs, with the
// switches counted (three bytes each for ESC ( 0 and ESC ( B, one for SO
// and SI); double lines never do.
TEST(RenderLines, SingleLinesGoThroughTheSetWhereThatIsShorter)
{
    // clang-format off
    struct Case {
        const char *what;
        LineSetSwitch sw;
        int repeat;
        const char *cells; // CP437, row 3 from column 10
        const char *expected;
    } cases[] = {
        {"a top edge", LINE_SET_G0, 0, "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
         "\x1b[4;11H\x1b(0lqqqqqqqqk\x1b(B"},
        {"a top edge with REP", LINE_SET_G0, 1, "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
         "\x1b[4;11H\x1b(0lq\x1b[7bk\x1b(B"},
        {"two pieces, ESC ( 0", LINE_SET_G0, 0, "\xDA\xBF", "\x1b[4;11H\xe2\x94\x8c\xe2\x94\x90"},
        {"two pieces, SO and SI", LINE_SET_SHIFT, 0, "\xDA\xBF", "\x1b[4;11H\x0elk\x0f"},
        {"one piece, SO and SI", LINE_SET_SHIFT, 0, "\xB3", "\x1b[4;11H\xe2\x94\x82"},
        {"text between runs", LINE_SET_G0, 0, "\xDA\xC4\xC4\xC4" "Ab\xC4\xC4\xC4\xBF",
         "\x1b[4;11H\x1b(0lqqq\x1b(BAb\x1b(0qqqk\x1b(B"},
        {"kept in over unchanged cells", LINE_SET_G0, 0, "\xDA\xC4......\xC4\xBF",
         "\x1b[4;11H\x1b(0lq\x1b[6Cqk\x1b(B"},
        {"double lines", LINE_SET_G0, 1, "\xC9\xCD\xCD\xCD\xCD\xCD\xBB",
         "\x1b[4;11H\xe2\x95\x94\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90"
         "\xe2\x95\x90\xe2\x95\x97"},
    };
    // clang-format on
    for (const Case &c : cases) {
        Screen s = painted();
        s.caps = utf8_line_caps(c.sw, c.repeat);
        for (int i = 0; c.cells[i]; i++)
            s.set(3, 10 + i, (uint8_t)c.cells[i], 0x07);
        EXPECT_EQ(s.render(), c.expected) << c.what;
    }
    // The set stays in over a move to the next row; without a set that
    // works in UTF-8 (U8) nothing goes through it.
    Screen s = painted();
    s.caps = utf8_line_caps(LINE_SET_SHIFT, 0);
    s.set(3, 79, 0xB3, 0x07);
    s.set(4, 0, 0xB3, 0x07);
    EXPECT_EQ(s.render(), "\x1b[4;80H\x0ex\x1b[5Hx\x0f");
    s.caps.line_set_utf8 = 0;
    for (int c = 0; c < 10; c++)
        s.set(5, c, 0xC4, 0x07);
    EXPECT_EQ(s.render().find('q'), std::string::npos);
}

// Boxes of single and double lines with text in them, opening over one
// another at random on the dotted screen, and now and then rows moved as
// a scroll moves them: drawn with the set and without, the terminal shows
// the same cells after every frame, the set is switched out at the end of
// each, the guard finds nothing to replace, and no frame costs more bytes.
TEST(RenderLines, TerminalShowsTheSameCellsAsWithoutTheSet)
{
    std::mt19937 rng(2026);
    for (int variant = 0; variant < 8; variant++) {
        SCOPED_TRACE("variant " + std::to_string(variant));
        Screen with, without;
        without.caps = {0, 1, variant & 1, variant & 4 ? 80 : 100, 0, 0, 0, nullptr};
        without.caps.auto_margins = variant >> 2;
        with.caps = without.caps;
        with.caps.line_set = variant & 2 ? LINE_SET_SHIFT : LINE_SET_G0;
        with.caps.line_set_utf8 = 1;
        AnsiScreen term_with, term_without;
        ansi_init(&term_with, 25, with.caps.term_cols);
        ansi_init(&term_without, 25, with.caps.term_cols);
        if (variant & 2)
            ansi_feed(&term_with, "\x1b)0"); // what the terminal's set-up sends
        size_t bytes_with = 0, bytes_without = 0;
        for (int frame = 0; frame < 60; frame++) {
            int r0 = rng() % 23, c0 = rng() % 76, h = 3 + rng() % 10, w = 4 + rng() % 77;
            int r1 = std::min(r0 + h, 25) - 1, c1 = std::min(c0 + w, 80) - 1;
            int single = rng() % 4 != 0;
            uint8_t attr = (uint8_t)(0x10 * (1 + rng() % 7) + rng() % 16),
                    text = (uint8_t)('a' + rng() % 26);
            for (int r = r0; r <= r1; r++)
                for (int c = c0; c <= c1; c++) {
                    int top = r == r0, bottom = r == r1, left = c == c0, right = c == c1;
                    uint8_t ch = top && left       ? 0xDA
                                 : top && right    ? 0xBF
                                 : bottom && left  ? 0xC0
                                 : bottom && right ? 0xD9
                                 : top || bottom   ? 0xC4
                                 : left || right   ? 0xB3
                                 : c % 7 < 4       ? text
                                                   : ' ';
                    if (!single && ch >= 0xB3)
                        ch = (uint8_t)(ch == 0xC4 ? 0xCD : ch == 0xB3 ? 0xBA : 0xCE);
                    with.set(r, c, ch, attr);
                }
            if (rng() % 5 == 0) {
                int len = 1 + rng() % 24, from = rng() % (25 - len + 1),
                    to = rng() % (25 - len + 1);
                std::memmove(with.memory + to * 160, with.memory + from * 160, (size_t)len * 160);
            }
            std::memcpy(without.memory, with.memory, sizeof with.memory);
            with.frame.cursor_row = without.frame.cursor_row = rng() % 30;
            with.frame.cursor_col = without.frame.cursor_col = rng() % 80;
            std::string out = with.render(), guarded = out;
            bytes_with += out.size();
            bytes_without += without.render().size();
            ASSERT_LE(out.size(), without.out.size()) << "frame " << frame;
            ASSERT_EQ(render_guard(&guarded, nullptr, 1), 0) << "frame " << frame;
            ASSERT_TRUE(ansi_feed(&term_with, out)) << term_with.error << ", frame " << frame;
            ASSERT_TRUE(ansi_feed(&term_without, without.out)) << term_without.error;
            ASSERT_EQ(first_difference(term_with, with), "") << "frame " << frame;
            ASSERT_EQ(first_difference(term_without, without), "") << "frame " << frame;
            ASSERT_FALSE(term_with.shifted || term_with.g0_lines)
                << "left in after frame " << frame;
        }
        EXPECT_LT(bytes_with, bytes_without);
    }
}

TEST(RenderGuard, OutsideUtf8OnlyTheCharsetsCharactersPass)
{
    RenderCharset latin1 = {}, ascii = {};
    latin1.eight_bit = 1;
    // clang-format off
    struct Case {
        const RenderCharset *charset;
        const char *in;
        const char *out;
        int line_switches = 0; // UTF-8 frames switch the line-drawing set
    } cases[] = {
        {&latin1, "\x0e" "lqk\x0f\x1b(0q\x1b(B\x1b)0", "\x0e" "lqk\x0f\x1b(0q\x1b(B\x1b)0"},
        {&latin1, "\xe9\xb7\xa0", "\xe9\xb7\xa0"},
        {&latin1, "\x85\x9b" "1m", "??1m"}, // C1 controls of 8-bit sets
        {&latin1, "\x1b)B\x1b(A", "?)B?(A"},
        {&ascii, "\xe9\xc3\xa9", "???"},
        {&ascii, "\x0e" "x\x0f\x07", "\x0e" "x\x0f?"},
        {nullptr, "\x0e" "x\x0f\x1b(0", "?x?" "?(0"}, // in UTF-8 no line-drawing set is switched
        // unless it is
        {nullptr, "\x0e" "x\x0f\x1b(0q\x1b(B\xe2\x94\x80",
         "\x0e" "x\x0f\x1b(0q\x1b(B\xe2\x94\x80", 1},
        {nullptr, "\x1b(A\x07\x1b)B", "?(A?" "?)B", 1},
    };
    // clang-format on
    for (const auto &c : cases) {
        std::string s = c.in;
        render_guard(&s, c.charset, c.line_switches);
        EXPECT_EQ(s, c.out) << "input " << testing::PrintToString(std::string(c.in));
    }
}

TEST(RenderNotice, SizeNoticeFitsTheSmallTerminalAndNamesWhatIsNeeded)
{
    struct Case {
        int need, cols, rows;
    } cases[] = {{25, 70, 20}, {25, 80, 24}, {50, 100, 30}, {25, 20, 5}, {25, 1, 1}};
    for (const auto &c : cases) {
        std::string out;
        render_size_notice(c.need, c.cols, c.rows, &out);
        AnsiScreen term;
        ansi_init(&term, c.rows, c.cols);
        ASSERT_TRUE(ansi_feed(&term, out)) << term.error << " on " << c.cols << "x" << c.rows;
        std::string shown;
        for (int r = 0; r < c.rows; r++)
            for (int col = 0; col < c.cols; col++)
                shown.push_back((char)term.cell[r][col].code);
        std::string squeezed; // the notice without the line breaks of its wrapping
        for (char ch : shown)
            if (ch != ' ' || (!squeezed.empty() && squeezed.back() != ' '))
                squeezed.push_back(ch);
        if (c.cols >= 70) {
            std::string size = "at least 80 x " + std::to_string(c.need) + "; this one is " +
                               std::to_string(c.cols) + " x " + std::to_string(c.rows);
            EXPECT_NE(squeezed.find(size), std::string::npos) << squeezed;
            EXPECT_NE(squeezed.find("-V24"), std::string::npos) << squeezed;
        }
    }
}

} // namespace
