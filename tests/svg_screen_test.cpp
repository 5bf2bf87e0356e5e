// The screen pictures: an SVG read back cell by cell must show the screen it
// was drawn from (every background, every visible glyph in its colour at its
// own cell, nothing twice), and stays small where the screen repeats itself.
#include "tools/svg_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "platform/cp437.h"
#include "platform/vga_palette.h"

namespace {

// What a picture shows in one cell.
struct Shown {
    int background = -1;
    std::string glyph; // UTF-8, empty when none
    int colour = -1;
    int glyphs = 0; // how many times a glyph was painted here
};

struct Picture {
    int rows = 0;
    Shown cells[SVG_MAX_ROWS][SVG_COLS];
    std::string faults; // what the reader could not place
};

std::string attribute(const std::string &tag, const char *name)
{
    std::string key = std::string(" ") + name + "=\"";
    size_t at = tag.find(key);
    if (at == std::string::npos)
        return "";
    at += key.size();
    return tag.substr(at, tag.find('"', at) - at);
}

int number(const std::string &tag, const char *name) { return atoi(attribute(tag, name).c_str()); }

std::string unescape(const std::string &text)
{
    static const std::pair<const char *, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        int done = 0;
        for (const auto &e : entities)
            if (text.compare(i, strlen(e.first), e.first) == 0) {
                out += e.second;
                i += strlen(e.first);
                done = 1;
            }
        if (!done && text[i] == '&')
            return "<unknown entity>";
        if (!done && (text[i] == '<' || text[i] == '>'))
            return "<raw markup character>";
        if (!done)
            out += text[i++];
    }
    return out;
}

// The colour index of each class, found through the palette.
std::map<std::string, int> read_classes(const std::string &svg)
{
    std::map<std::string, int> classes;
    size_t from = svg.find("<style>"), to = svg.find("</style>");
    std::string style = from < to && to != std::string::npos ? svg.substr(from, to - from) : "";
    size_t at = 0;
    while ((at = style.find(".k", at)) != std::string::npos) {
        size_t brace = style.find('{', at);
        unsigned rgb = (unsigned)strtoul(style.c_str() + style.find('#', brace) + 1, nullptr, 16);
        for (int k = 0; k < 16; k++)
            if (rgb == (unsigned)(vga_rgb[k][0] << 16 | vga_rgb[k][1] << 8 | vga_rgb[k][2]))
                classes[style.substr(at + 1, brace - at - 1)] = k;
        at = brace;
    }
    return classes;
}

// The next element's tag and, for a text or a span, its content.
struct Element {
    std::string tag, content;
};

// Reads the picture back: rectangles of a colour or of a tile, and text
// spans, each placed by its own coordinates.
Picture read_back(const std::string &svg)
{
    Picture p;
    p.rows = atoi(attribute(svg.substr(0, svg.find('>')), "height").c_str()) / SVG_CELL_HEIGHT;
    std::map<std::string, int> classes = read_classes(svg);
    std::map<std::string, std::pair<std::string, int>> tiles; // id: glyph, colour
    auto glyph_at = [&](int row, int col, const std::string &glyph, int colour) {
        if (row < 0 || row >= p.rows || col < 0 || col >= SVG_COLS) {
            p.faults += "glyph outside the screen; ";
            return;
        }
        Shown &c = p.cells[row][col];
        c.glyph = unescape(glyph);
        c.colour = colour;
        c.glyphs++;
    };
    size_t at = 0;
    std::string pattern_id;
    int text_row = -1, text_colour = -1;
    while ((at = svg.find('<', at)) != std::string::npos) {
        size_t end = svg.find('>', at);
        std::string tag = svg.substr(at, end - at + 1);
        size_t next = svg.find('<', end);
        std::string content = svg.substr(end + 1, next - end - 1);
        at = end;
        if (tag.rfind("<pattern", 0) == 0) {
            pattern_id = attribute(tag, "id");
        } else if (tag.rfind("<text", 0) == 0 && !pattern_id.empty()) {
            tiles[pattern_id] = {content, classes[attribute(tag, "class")]};
            pattern_id.clear();
        } else if (tag.rfind("<text", 0) == 0) {
            text_row = number(tag, "y") / SVG_CELL_HEIGHT; // the baseline lies in its row
            text_colour = classes[attribute(tag, "class")];
        } else if (tag.rfind("<tspan", 0) == 0) {
            int x = number(tag, "x");
            glyph_at(text_row, x % SVG_CELL_WIDTH == 0 ? x / SVG_CELL_WIDTH : -1, content,
                     text_colour);
        } else if (tag.rfind("<rect", 0) == 0) {
            int x = number(tag, "x"), y = number(tag, "y");
            int w = number(tag, "width"), h = number(tag, "height");
            if (x % SVG_CELL_WIDTH || y % SVG_CELL_HEIGHT || w % SVG_CELL_WIDTH ||
                h % SVG_CELL_HEIGHT)
                p.faults += "rectangle off the cells; ";
            std::string fill = attribute(tag, "fill");
            for (int row = y / SVG_CELL_HEIGHT; row < (y + h) / SVG_CELL_HEIGHT; row++)
                for (int col = x / SVG_CELL_WIDTH; col < (x + w) / SVG_CELL_WIDTH; col++) {
                    if (fill.empty()) {
                        p.cells[row][col].background = classes[attribute(tag, "class")];
                        continue;
                    }
                    auto tile = tiles.find(fill.substr(5, fill.size() - 6)); // url(#id)
                    if (tile == tiles.end())
                        p.faults += "unknown tile; ";
                    else
                        glyph_at(row, col, tile->second.first, tile->second.second);
                }
        }
    }
    return p;
}

std::string utf8(uint8_t ch)
{
    char out[3];
    return std::string(out, cp437_utf8(ch, out));
}

// Compares every cell with what the screen holds; the first faults found.
std::string differences(const TextScreen &s, const Picture &p)
{
    std::string found = p.faults;
    if (p.rows != s.rows)
        return found + "rows differ";
    int listed = 0;
    for (int row = 0; row < s.rows; row++)
        for (int col = 0; col < SVG_COLS && listed < 5; col++) {
            uint8_t ch = s.ch[row][col], attr = s.attr[row][col];
            int fg = attr & 15, bg = (attr >> 4) & 7;
            int visible = ch != 0 && ch != ' ' && ch != 0xFF && fg != bg;
            const Shown &c = p.cells[row][col];
            int right = c.background == bg && c.glyphs == visible &&
                        (!visible || (c.glyph == utf8(ch) && c.colour == fg));
            if (!right) {
                found += "cell " + std::to_string(row) + "," + std::to_string(col) + "; ";
                listed++;
            }
        }
    return found;
}

void put_text(TextScreen &s, int row, int col, const char *text, uint8_t attr)
{
    for (; *text && col < SVG_COLS; text++, col++) {
        s.ch[row][col] = (uint8_t)*text;
        s.attr[row][col] = attr;
    }
}

// A screen as the program draws them: a dotted field, a framed box with a
// shadow, text with markup characters, a blinking diamond, an invisible
// glyph and the blank characters 0x00 and 0xFF.
TextScreen program_like_screen(void)
{
    TextScreen s{};
    s.rows = 25;
    for (int row = 0; row < 25; row++)
        for (int col = 0; col < SVG_COLS; col++) {
            s.ch[row][col] = 0x07;
            s.attr[row][col] = 0x1F;
        }
    for (int row = 3; row < 12; row++) {
        const char *line = row == 3    ? "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF"
                           : row == 11 ? "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9"
                                       : "\xB3          \xB3";
        put_text(s, row, 10, line, 0x74);
        s.attr[row][22] = s.attr[row][23] = 0x08; // the shadow keeps the glyphs below
    }
    for (int col = 12; col < 24; col++)
        s.attr[12][col] = 0x08;
    put_text(s, 5, 12, "<CTRL &>", 0x70);
    put_text(s, 6, 12, "[\x04] \"q\"", 0x70);
    s.attr[6][13] = 0x8E; // blinking yellow on black
    put_text(s, 7, 12, "hidden", 0x77);
    put_text(s, 8, 12, "..", 0x70);
    s.ch[8][12] = 0x00;
    s.ch[8][13] = 0xFF;
    return s;
}

// Every character and attribute in turn: no run, every glyph alone.
TextScreen every_character(void)
{
    TextScreen s{};
    s.rows = 50;
    for (int row = 0; row < 50; row++)
        for (int col = 0; col < SVG_COLS; col++) {
            s.ch[row][col] = (uint8_t)(row * 80 + col);
            s.attr[row][col] = (uint8_t)(row * 80 + col * 7);
        }
    return s;
}

TEST(SvgScreen, PictureShowsEveryCellOfTheScreen)
{
    struct Case {
        const char *what;
        TextScreen screen;
    };
    const Case cases[] = {
        {"a screen as the program draws it", program_like_screen()},
        {"every character in every colour", every_character()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string svg = svg_from_screen(c.screen, "a <screen> & \"its\" title");
        EXPECT_EQ(differences(c.screen, read_back(svg)), "");
        EXPECT_NE(svg.find("<title>a &lt;screen&gt; &amp; &quot;its&quot; title</title>"),
                  std::string::npos);
    }
}

// Repeated cells cost nothing per cell: a screen of one glyph on one
// background is a background and one tiled rectangle.
TEST(SvgScreen, RepeatedCellsMakeOneRectangle)
{
    TextScreen s{};
    s.rows = 25;
    memset(s.ch, 0xB1, sizeof s.ch);
    memset(s.attr, 0x3B, sizeof s.attr);
    std::string svg = svg_from_screen(s, "shaded");
    size_t rects = 0;
    for (size_t at = 0; (at = svg.find("<rect", at)) != std::string::npos; at++)
        rects++;
    EXPECT_EQ(rects, 2u);
    EXPECT_EQ(differences(s, read_back(svg)), "");
}

} // namespace
