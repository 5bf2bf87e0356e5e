// The screen as SVG. Backgrounds are rectangles; a run of one glyph in one
// colour (a frame's edge, a fill pattern) is a rectangle tiled with that
// glyph, one tile per cell; every other glyph is a text span at its own
// cell. Runs that line up on the rows below grow into one rectangle.
#include "tools/svg_screen.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/cp437.h"
#include "platform/vga_palette.h"

namespace {

constexpr int FONT_SIZE = 17;
constexpr int BASELINE = 14;      // from the top of a cell
constexpr int SHORTEST_TILED = 3; // shorter runs of one glyph are cheaper as text spans
constexpr const char *FONTS = "DejaVu Sans Mono,Menlo,Consolas,Liberation Mono,monospace";
constexpr int NO_KEY = -1;

int foreground(uint8_t attr) { return attr & 0x0F; }
int background(uint8_t attr) { return (attr >> 4) & 0x07; }

// Blank glyphs draw nothing: only their background shows.
int shows_glyph(uint8_t ch, uint8_t attr)
{
    if (ch == 0x00 || ch == 0x20 || ch == 0xFF)
        return 0;
    return foreground(attr) != background(attr);
}

// What a rectangle is filled with: a background colour, or a glyph with its
// colour (character * 16 + colour).
int background_key(const TextScreen &s, int row, int col) { return background(s.attr[row][col]); }

int glyph_key(const TextScreen &s, int row, int col)
{
    uint8_t ch = s.ch[row][col], attr = s.attr[row][col];
    return shows_glyph(ch, attr) ? ch * 16 + foreground(attr) : NO_KEY;
}

struct Area {
    int col, row, cols, rows;
    int key;
};

// Rows cut into runs of one key, those of at least shortest cells kept
// (skip and NO_KEY never); a run that lines up exactly with one on the row
// above lengthens that area downwards.
std::vector<Area> merge_runs(const TextScreen &s, int (*key_of)(const TextScreen &, int, int),
                             int skip, int shortest)
{
    std::vector<Area> areas;
    std::vector<size_t> above, here; // areas that reach the row above / this row
    for (int row = 0; row < s.rows; row++) {
        here.clear();
        for (int col = 0, end; col < SVG_COLS; col = end) {
            int key = key_of(s, row, col);
            for (end = col + 1; end < SVG_COLS && key_of(s, row, end) == key; end++) {
            }
            if (key == skip || key == NO_KEY || end - col < shortest)
                continue;
            size_t found = areas.size();
            for (size_t i : above)
                if (areas[i].col == col && areas[i].cols == end - col && areas[i].key == key)
                    found = i;
            if (found == areas.size())
                areas.push_back({col, row, end - col, 0, key});
            areas[found].rows++;
            here.push_back(found);
        }
        above.swap(here);
    }
    return areas;
}

// The background that most cells have: the picture's own, painted once.
int commonest_background(const TextScreen &s)
{
    int count[8] = {};
    for (int row = 0; row < s.rows; row++)
        for (int col = 0; col < SVG_COLS; col++)
            count[background(s.attr[row][col])]++;
    int best = 0;
    for (int k = 1; k < 8; k++)
        if (count[k] > count[best])
            best = k;
    return best;
}

void append_number(std::string *out, int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    out->append(text);
}

void append_escaped(std::string *out, const char *text, size_t length)
{
    for (size_t i = 0; i < length; i++) {
        switch (text[i]) {
        case '&': out->append("&amp;"); break;
        case '<': out->append("&lt;"); break;
        case '>': out->append("&gt;"); break;
        case '"': out->append("&quot;"); break;
        default: out->push_back(text[i]); break;
        }
    }
}

// The glyph of a character, as UTF-8 and escaped for XML.
void append_glyph(std::string *out, uint8_t ch)
{
    char utf8[3];
    append_escaped(out, utf8, cp437_utf8(ch, utf8));
}

void append_tile_id(std::string *out, int key)
{
    char id[8];
    std::snprintf(id, sizeof id, "g%02X%X", key >> 4, key & 15);
    out->append(id);
}

// A tile of one cell holding a glyph, for the glyph areas to be filled with.
void append_tile(std::string *out, int key)
{
    out->append("<pattern id=\"");
    append_tile_id(out, key);
    out->append("\" width=\"");
    append_number(out, SVG_CELL_WIDTH);
    out->append("\" height=\"");
    append_number(out, SVG_CELL_HEIGHT);
    out->append("\" patternUnits=\"userSpaceOnUse\"><text class=\"k");
    append_number(out, key & 15);
    out->append("\" y=\"");
    append_number(out, BASELINE);
    out->append("\">");
    append_glyph(out, (uint8_t)(key >> 4));
    out->append("</text></pattern>\n");
}

void append_area(std::string *out, const Area &a, int tiled)
{
    if (tiled) {
        out->append("<rect fill=\"url(#");
        append_tile_id(out, a.key);
        out->append(")\"");
    } else {
        out->append("<rect class=\"k");
        append_number(out, a.key);
        out->push_back('"');
    }
    out->append(" x=\"");
    append_number(out, a.col * SVG_CELL_WIDTH);
    out->append("\" y=\"");
    append_number(out, a.row * SVG_CELL_HEIGHT);
    out->append("\" width=\"");
    append_number(out, a.cols * SVG_CELL_WIDTH);
    out->append("\" height=\"");
    append_number(out, a.rows * SVG_CELL_HEIGHT);
    out->append("\"/>\n");
}

// The glyphs of one colour on one row that no tiled area holds, each a
// span at its own cell: renderers differ in how they take a list of
// positions for one text, but all place a span where its own x says.
void append_text(std::string *out, const TextScreen &s, int row, int colour, const uint8_t *tiled)
{
    out->append("<text class=\"k");
    append_number(out, colour);
    out->append("\" y=\"");
    append_number(out, row * SVG_CELL_HEIGHT + BASELINE);
    out->append("\">");
    for (int col = 0; col < SVG_COLS; col++) {
        uint8_t ch = s.ch[row][col], attr = s.attr[row][col];
        if (tiled[col] || !shows_glyph(ch, attr) || foreground(attr) != colour)
            continue;
        out->append("<tspan x=\"");
        append_number(out, col * SVG_CELL_WIDTH);
        out->append("\">");
        append_glyph(out, ch);
        out->append("</tspan>");
    }
    out->append("</text>\n");
}

// One text element per colour, in the order in which the colours first
// appear on the row. Returns the colours used.
unsigned append_row_text(std::string *out, const TextScreen &s, int row, const uint8_t *tiled)
{
    unsigned done = 0;
    for (int col = 0; col < SVG_COLS; col++) {
        int colour = foreground(s.attr[row][col]);
        if (tiled[col] || !shows_glyph(s.ch[row][col], s.attr[row][col]) || (done & (1u << colour)))
            continue;
        append_text(out, s, row, colour, tiled);
        done |= 1u << colour;
    }
    return done;
}

// One class per colour in use, for rectangles and text alike.
void append_style(std::string *out, unsigned used)
{
    out->append("<style>");
    for (int k = 0; k < 16; k++) {
        if (!(used & (1u << k)))
            continue;
        char rule[32];
        std::snprintf(rule, sizeof rule, ".k%d{fill:#%02X%02X%02X}", k, vga_rgb[k][0],
                      vga_rgb[k][1], vga_rgb[k][2]);
        out->append(rule);
    }
    out->append("</style>\n");
}

void append_head(std::string *out, int width, int height, const char *title)
{
    out->append("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"");
    append_number(out, width);
    out->append("\" height=\"");
    append_number(out, height);
    out->append("\" viewBox=\"0 0 ");
    append_number(out, width);
    out->push_back(' ');
    append_number(out, height);
    out->append("\" font-family=\"");
    out->append(FONTS);
    out->append("\" font-size=\"");
    append_number(out, FONT_SIZE);
    out->append("\" shape-rendering=\"crispEdges\">\n<title>");
    append_escaped(out, title, std::strlen(title));
    out->append("</title>\n");
}

} // namespace

std::string svg_from_screen(const TextScreen &screen, const char *title)
{
    int base = commonest_background(screen);
    std::vector<Area> backgrounds = merge_runs(screen, background_key, base, 1);
    std::vector<Area> glyph_runs = merge_runs(screen, glyph_key, NO_KEY, SHORTEST_TILED);

    unsigned used = 1u << base;
    std::string tiles, shapes;
    append_area(&shapes, {0, 0, SVG_COLS, screen.rows, base}, 0);
    for (const Area &a : backgrounds) {
        append_area(&shapes, a, 0);
        used |= 1u << a.key;
    }
    uint8_t tiled[SVG_MAX_ROWS][SVG_COLS] = {};
    bool tile_made[256 * 16] = {}; // by glyph key: its tile is defined already
    for (const Area &a : glyph_runs) {
        append_area(&shapes, a, 1);
        for (int row = a.row; row < a.row + a.rows; row++)
            for (int col = a.col; col < a.col + a.cols; col++)
                tiled[row][col] = 1;
        if (!tile_made[a.key]) {
            tile_made[a.key] = true;
            append_tile(&tiles, a.key);
            used |= 1u << (a.key & 15);
        }
    }
    for (int row = 0; row < screen.rows; row++)
        used |= append_row_text(&shapes, screen, row, tiled[row]);

    std::string svg;
    append_head(&svg, SVG_COLS * SVG_CELL_WIDTH, screen.rows * SVG_CELL_HEIGHT, title);
    append_style(&svg, used);
    if (!tiles.empty())
        svg.append("<defs>\n" + tiles + "</defs>\n");
    svg.append(shapes);
    svg.append("</svg>\n");
    return svg;
}
