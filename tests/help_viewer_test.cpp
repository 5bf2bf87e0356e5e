// The help viewer through the headless machine: its window, the keys that
// scroll it, the tones, and the screen and cursor given back after Esc.
#include "toolkit/help_viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/frontend.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "shell/keyboard.h"
#include "shell/status.h"
#include "shell/video.h"
#include "toolkit/alerts.h"
#include "toolkit/help_topics.h"
#include "toolkit/text_editor.h"
#include "toolkit/window.h"

namespace {

constexpr uint8_t HELP_BOX = 0x4E; // colours the test gives the help window
constexpr uint8_t HELP_TEXT = 0x3F;

// A screen of `lines` rows covered with a pattern of characters and colours,
// so that anything the viewer leaves behind shows.
void set_up_screen(int lines)
{
    frontend_use_headless();
    pc_reset();
    pc.rows_minus_one = (uint8_t)(lines - 1);
    screen_rows = (uint16_t)lines;
    screen_cols = 80;
    shadow.output_mode = OUT_DIRECT;
    shadow.display_segment = 0xB800;
    shadow.start_video_mode = 3;
    for (int row = 0; row < SHADOW_ROWS; row++) {
        for (int col = 0; col < SHADOW_COLS; col++)
            shadow.cells[row][col] =
                (Cell)(((row + col) % 7 + 1) << 8 | ('a' + (row * 3 + col) % 26));
        shadow.changed_from[row] = 0;
        shadow.changed_to[row] = 79;
    }
    refresh_screen();
    active_colors[COLOR_HELP_BOX] = HELP_BOX;
    active_colors[COLOR_HELP_TEXT] = HELP_TEXT;
    status_window = nullptr;
    status_hold_count = 0;
    tone_mask = 7;
    discard_type_ahead = 0;
}

int count_lines(HelpTopic topic)
{
    int n = 0;
    while (topic[n + 1])
        n++;
    return n;
}

// Text columns of the window: the widest line by the sizing rule (up to four
// leading tabs count four columns, anything else one), plus one, at most 68.
int help_width_of(HelpTopic topic)
{
    int widest = 0;
    for (int i = 1; topic[i]; i++) {
        const char *p = topic[i];
        int width = 0;
        for (int tabs = 0; *p == '\t' && tabs < 4; p++, tabs++)
            width += 4;
        widest = std::max(widest, width + (int)std::string(p).size());
    }
    return std::min(68, widest + 1);
}

std::string expand(const char *line)
{
    std::string out;
    for (; *line; line++) {
        if (*line != '\t')
            out += *line;
        else
            out.append(4 - out.size() % 4, ' ');
    }
    return out;
}

// Where the window of a topic stands on a screen of `lines` rows.
struct Geometry {
    int top, left, rows, width;
};

Geometry geometry_of(HelpTopic topic, int lines)
{
    Geometry g;
    g.rows = std::min(lines - 7, count_lines(topic) + 1);
    g.width = help_width_of(topic);
    g.top = (lines - g.rows) / 2 - 1;
    g.left = (80 - g.width) / 2 - 2;
    return g;
}

std::string screen_chars(int row, int from, int count)
{
    std::string text;
    for (int col = from; col < from + count; col++)
        text += (char)headless_char_at(row, col);
    return text;
}

// Checks that the window shows the topic from line `first` on, with blank
// rows past the last line.
void expect_text_from(int topic_number, const Geometry &g, int first)
{
    HelpTopic topic = help_topics[topic_number];
    int n = count_lines(topic);
    for (int r = 1; r <= g.rows; r++) {
        int line = first + r - 1;
        std::string want = line <= n ? expand(topic[line]) : "";
        want.resize(g.width, ' ');
        EXPECT_EQ(screen_chars(g.top + r, g.left + 1, g.width), want)
            << "topic " << topic_number << " from line " << first << ", row " << r;
    }
}

std::string tones_heard(void)
{
    std::string out;
    for (const HeadlessTone &tone : headless_tones())
        out += (out.empty() ? "" : " ") + std::to_string(tone.frequency);
    headless_clear_tones();
    return out;
}

TEST(HelpViewer, WindowPlacedAndFramedOnEveryLineCount)
{
    // clang-format off
    struct Case {
        int topic, lines;
        int top, rows; // worked out by hand from the line counts
    } cases[] = {
        {2, 25, 8, 6},   // 5 lines: 6 rows, 9 rows high, the last row blank
        {2, 50, 21, 6},
        {5, 25, 2, 18},  // 168 lines: as many rows as the screen allows
        {5, 43, 2, 36},
        {5, 50, 2, 43},
        {13, 43, 18, 5},
        {0, 50, 2, 43},
    };
    // clang-format on
    for (const Case &c : cases) {
        set_up_screen(c.lines);
        HelpTopic topic = help_topics[c.topic];
        Geometry g = geometry_of(topic, c.lines);
        ASSERT_EQ(g.top, c.top) << "topic " << c.topic << " on " << c.lines;
        ASSERT_EQ(g.rows, c.rows) << "topic " << c.topic << " on " << c.lines;
        headless_push_check([&] {
            int bottom = g.top + g.rows + 1, right = g.left + g.width + 1;
            EXPECT_EQ(headless_char_at(g.top, g.left), 0xDA);
            EXPECT_EQ(headless_char_at(g.top, right), 0xBF);
            EXPECT_EQ(headless_char_at(bottom, g.left), 0xC0);
            EXPECT_EQ(headless_char_at(bottom, right), 0xD9);
            EXPECT_EQ(headless_attr_at(bottom, right), HELP_BOX);
            EXPECT_EQ(headless_attr_at(g.top + 1, g.left + 1), HELP_TEXT);
            // The shadow darkens what lies below and to the right.
            EXPECT_EQ(headless_attr_at(bottom + 1, g.left + 2), 0x08);
            EXPECT_EQ(headless_attr_at(g.top + 1, right + 2), 0x08);
            std::string title = std::string(" HELP : ") + topic[0];
            EXPECT_EQ(screen_chars(g.top, g.left + 5, (int)title.size()), title);
            expect_text_from(c.topic, g, 1);
        });
        headless_push_named("Esc");
        show_help((uint16_t)c.topic);
        EXPECT_EQ(headless_script_left(), 0u);
    }
}

// One key and what the window shows afterwards.
struct Step {
    const char *key;
    int first;         // first text line shown after the key
    const char *tones; // frequencies heard
};

void run_steps(int topic, int lines, const std::vector<Step> &steps)
{
    set_up_screen(lines);
    Geometry g = geometry_of(help_topics[topic], lines);
    for (size_t i = 0; i < steps.size(); i++) {
        const Step &s = steps[i];
        ASSERT_TRUE(headless_push_named(s.key)) << s.key;
        headless_push_check([&, i] {
            SCOPED_TRACE("step " + std::to_string(i) + ", key " + s.key);
            expect_text_from(topic, g, s.first);
            EXPECT_EQ(tones_heard(), s.tones);
        });
    }
    headless_push_named("Esc");
    show_help((uint16_t)topic);
    EXPECT_EQ(headless_script_left(), 0u);
}

TEST(HelpViewer, LongTopicScrollsWithTheCursorKeys)
{
    // Topic 5 has 168 lines; 18 show on 25 lines, so the last full page
    // starts at line 151.
    // clang-format off
    run_steps(5, 25,
              {
                  {"PgUp", 1, "100"}, // nothing above line 1
                  {"Up", 1, "100"},
                  {"Home", 1, ""},
                  {"Down", 2, ""},
                  {"PgDn", 20, ""},
                  {"PgUp", 2, ""},    // a full page back
                  {"PgUp", 1, ""},    // within the first page: to line 1
                  {"Down", 2, ""}, {"Down", 3, ""}, {"Down", 4, ""},
                  {"Down", 5, ""}, {"Down", 6, ""}, {"Down", 7, ""},
                  {"Down", 8, ""}, {"Down", 9, ""}, {"Down", 10, ""},
                  {"PgUp", 1, ""},    // line 10, 18 rows: back to line 1
                  {"End", 151, ""},
                  {"Down", 151, "100"},
                  {"PgDn", 151, "100"},
                  {"Up", 150, ""},
                  {"Up", 149, ""}, {"Up", 148, ""}, {"Up", 147, ""},
                  {"Up", 146, ""}, {"Up", 145, ""},
                  {"PgDn", 163, ""},  // 163..168, then blank rows
                  {"PgDn", 163, "100"},
                  {"Up", 162, ""},
                  {"End", 151, ""},   // back down by less than a page
                  {"F2", 151, "440 880"},
                  {"F1", 151, "440 880"}, // the viewer does not nest
                  {"a", 151, "440 880"},
                  {"Home", 1, ""},
              });
    // clang-format on
}

// A move by fewer lines than the window shows scrolls what is already there
// and draws only the rows that came free; a page is drawn anew. A mark put
// into the window's text shows which: it travels with a scroll and is gone
// after a redraw.
TEST(HelpViewer, SmallMovesScrollTheTextAlreadyShown)
{
    set_up_screen(25);
    Geometry g = geometry_of(help_topics[5], 25);
    const int mark_col = g.left + g.width; // the last text column (no '#' in topic 5)
    // Row r gets the only mark in the window.
    auto mark_row = [&](int r) {
        for (int row = 1; row <= g.rows; row++)
            if ((shadow.cells[g.top + row][mark_col] & 0xFF) == '#')
                shadow.cells[g.top + row][mark_col] = (HELP_TEXT << 8) | ' ';
        shadow.cells[g.top + r][mark_col] = (HELP_TEXT << 8) | '#';
    };
    auto marked_rows = [&] {
        std::string rows;
        for (int r = 1; r <= g.rows; r++)
            if ((shadow.cells[g.top + r][mark_col] & 0xFF) == '#')
                rows += (rows.empty() ? "" : " ") + std::to_string(r);
        return rows;
    };
    // clang-format off
    struct Case {
        const char *key;
        int mark_before;     // text row marked before the key
        const char *marked;  // rows that hold the mark after it
    } cases[] = {
        {"Down", 5, "4"},
        {"Up", 5, "6"},
        {"PgDn", 5, ""},   // a whole page: drawn anew
        {"Up", 18, ""},    // the row that came free is drawn
        {"End", 3, ""},    // far beyond a page
        {"PgUp", 18, ""},
    };
    // clang-format on
    for (const Case &c : cases) {
        headless_push_check([&] { mark_row(c.mark_before); });
        headless_push_named(c.key);
        headless_push_check([&] { EXPECT_EQ(marked_rows(), c.marked) << c.key; });
    }
    headless_push_named("Esc");
    show_help(5);
    EXPECT_EQ(headless_script_left(), 0u);
}

TEST(HelpViewer, ShortTopicDoesNotScroll)
{
    for (int lines : {25, 43, 50})
        run_steps(2, lines,
                  {
                      {"Down", 1, "100"},
                      {"End", 1, "100"},
                      {"PgDn", 1, "100"},
                      {"PgUp", 1, "100"},
                      {"Up", 1, "100"},
                      {"Home", 1, ""},
                  });
}

TEST(HelpViewer, PagesOnTallScreens)
{
    // clang-format off
    // 43 rows of 168 lines on 50 lines: the last full page starts at 126.
    run_steps(5, 50, {{"PgDn", 44, ""}, {"End", 126, ""}, {"PgUp", 83, ""},
                      {"PgDn", 126, ""}, {"Down", 126, "100"}});
    // 36 rows on 43 lines: a page down from 132 shows line 168 alone.
    run_steps(5, 43, {{"End", 133, ""}, {"PgUp", 97, ""}, {"PgDn", 133, ""},
                      {"Up", 132, ""}, {"PgDn", 168, ""}, {"Home", 1, ""}});
    // clang-format on
}

TEST(HelpViewer, TabsIndentTheText)
{
    // The syntax line of "del", which begins with two tabs, starts 8
    // columns into the text area.
    set_up_screen(50);
    Geometry g = geometry_of(help_topics[0], 50);
    headless_push_check([&] {
        int found = 0;
        for (int r = 1; r <= g.rows; r++)
            if (screen_chars(g.top + r, g.left + 1, 12) == "        del ")
                found = r;
        EXPECT_NE(found, 0);
    });
    headless_push_named("Esc");
    show_help(0);
}

TEST(HelpViewer, ScreenCursorAndStatusGivenBack)
{
    // clang-format off
    struct Case {
        int topic, lines;
        uint16_t holds; // status_hold_count while the help is open
    } cases[] = {
        {5, 25, 1},  // top row 2, reaching column 61 and beyond: held
        {2, 25, 0},  // top row 8: the status window stays live
        {10, 43, 1},
        {4, 50, 0},   // top row 20
    };
    // clang-format on
    for (const Case &c : cases) {
        set_up_screen(c.lines);
        place_cursor(7, 33, 0);
        std::string text = headless_screen_text();
        std::vector<std::string> attrs;
        for (int row = 0; row < c.lines; row++)
            attrs.push_back(headless_attr_line(row));
        headless_push_check([&] {
            EXPECT_EQ(status_hold_count, c.holds) << "topic " << c.topic;
            EXPECT_NE(headless_screen_text(), text);
        });
        headless_push_named("PgDn");
        headless_push_named("Esc");
        show_help((uint16_t)c.topic);
        SCOPED_TRACE("topic " + std::to_string(c.topic) + " on " + std::to_string(c.lines));
        EXPECT_EQ(status_hold_count, 0);
        EXPECT_EQ(headless_screen_text(), text);
        for (int row = 0; row < c.lines; row++)
            EXPECT_EQ(headless_attr_line(row), attrs[row]) << "row " << row;
        EXPECT_EQ(pc.cursor_row, 7);
        EXPECT_EQ(pc.cursor_col, 33);
    }
}

TEST(HelpViewer, UnknownTopicShowsNothing)
{
    set_up_screen(25);
    std::string text = headless_screen_text();
    headless_push_named("Esc");
    show_help(HELP_TOPIC_COUNT);
    EXPECT_EQ(headless_script_left(), 1u);
    EXPECT_EQ(headless_screen_text(), text);
}

TEST(HelpViewer, F1InsideTheEditorComesBackToTheEditPoint)
{
    set_up_screen(25);
    char buffer[68] = "";
    Window *box = nullptr;
    std::string before_help;
    int row = -1, col = -1;
    headless_push_text("abc");
    headless_push_check([&] {
        before_help = headless_screen_text();
        row = pc.cursor_row;
        col = pc.cursor_col;
    });
    headless_push_named("F1");
    headless_push_check([&] {
        EXPECT_NE(headless_screen_text().find("HELP : Morvane Startup"), std::string::npos);
    });
    headless_push_named("Esc");
    headless_push_check([&] {
        EXPECT_EQ(headless_screen_text(), before_help);
        EXPECT_EQ(pc.cursor_row, row);
        EXPECT_EQ(pc.cursor_col, col);
    });
    headless_push_named("Esc");
    edit_text(ED_LIFT, box, 10, 10, 1, 68, 40, "Command Line Parameters", buffer, 6);
    EXPECT_EQ(headless_script_left(), 0u);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(col, 10 + 1 + 3); // the box's left edge, its frame, three characters
}

} // namespace
