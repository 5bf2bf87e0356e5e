// A text screen as an SVG picture: each cell's background as a rectangle,
// each glyph in its foreground colour at its cell's own position, so the
// picture keeps its columns whatever font the viewer has.
#pragma once
#include <cstdint>
#include <string>

constexpr int SVG_MAX_ROWS = 50;
constexpr int SVG_COLS = 80;

// A colour text screen as video memory holds it: the CP437 character and
// the attribute of each cell (foreground bits 0-3, background 4-6, blink 7).
struct TextScreen {
    int rows; // 1..SVG_MAX_ROWS
    uint8_t ch[SVG_MAX_ROWS][SVG_COLS];
    uint8_t attr[SVG_MAX_ROWS][SVG_COLS];
};

// Cell size in the picture's units (pixels at its natural size).
constexpr int SVG_CELL_WIDTH = 10;
constexpr int SVG_CELL_HEIGHT = 18;

// The SVG document of the screen, titled title (plain text). Runs of one
// background, and runs of one glyph in one colour, become rectangles, one
// rectangle for runs that line up on the rows below; the other glyphs of
// one colour on a row make one text element. A blinking cell is drawn in
// its visible phase.
std::string svg_from_screen(const TextScreen &screen, const char *title);
