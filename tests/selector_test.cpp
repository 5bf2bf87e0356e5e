// The menu and list selector, driven with scripted keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/faults.h"
#include "platform/frontend.h"
#include "platform/headless.h"
#include "shell/keyboard.h"
#include "shell/video.h"
#include "tests/dotted_screen.h"
#include "toolkit/alerts.h"
#include "toolkit/help_topics.h"
#include "toolkit/selector.h"
#include "toolkit/window.h"

namespace {

constexpr uint8_t FRAME = 0x1B, NORMAL = 0x17, BAR = 0x70, HOT = 0x1E;

// Each test starts from the headless frontend with a screen of dots, fixed menu colours and 25
// rows. Because SetUp runs again for every test, the screen heights that GeometryAndPlacement sets
// per case do not carry into later tests.
struct SelectorTest : testing::Test {
    void SetUp() override
    {
        frontend_use_headless();
        dotted_screen();
        active_colors[COLOR_MENU_BOX] = FRAME;
        active_colors[COLOR_MENU_NORMAL] = NORMAL;
        active_colors[COLOR_MENU_SELECTED] = BAR;
        active_colors[COLOR_MENU_HOT] = HOT;
        screen_rows = 25;
        tone_mask = 0x0F;
        discard_type_ahead = 0;
    }
};

// Texts "Entry 0" .. "Entry n-1" (no capital after the E, so no hot letter clash).
struct Labels {
    // All of texts is filled before any c_str() pointer is taken into ptrs, because a later
    // push_back could move the strings and leave those pointers dangling. The initializer-list
    // form leaves texts empty, and ptrs then points at the caller's literals.
    std::vector<std::string> texts;
    std::vector<const char *> ptrs;
    explicit Labels(int n)
    {
        for (int i = 0; i < n; i++)
            texts.push_back("Entry " + std::to_string(i));
        for (auto &t : texts)
            ptrs.push_back(t.c_str());
    }
    Labels(std::initializer_list<const char *> list)
    {
        for (const char *t : list)
            ptrs.push_back(t);
    }
    int16_t count() const { return (int16_t)ptrs.size(); }
};

// The result as select_entry leaves it. selected and w go in with their starting values and come
// back changed, since select_entry writes into the same fields. row_out is the screen row of the
// bar's line.
struct Outcome {
    int result;
    int16_t selected;
    int16_t row_out;
    Window *w;
};

// Pushes the named keys, runs the selector once and closes nothing.
Outcome run(uint16_t options, int16_t row, int16_t col, const Labels &labels, int16_t selected,
            std::vector<const char *> keys, Window *w = nullptr)
{
    // A key name the headless script does not know fails the test here, instead of silently
    // leaving that key out.
    for (const char *k : keys)
        EXPECT_TRUE(headless_push_named(k)) << k;
    Outcome o{};
    o.selected = selected;
    o.w = w;
    o.result = select_entry(options, row, col, labels.count(), labels.ptrs.data(), o.w, o.selected,
                            o.row_out, 0);
    // Every scripted key must be read. A leftover key means the selector returned sooner than the
    // case expected.
    EXPECT_EQ(headless_script_left(), 0u) << "keys left unread";
    return o;
}

std::string shadow_text(int row, int from, int to)
{
    std::string text;
    for (int col = from; col <= to; col++)
        text += (char)(shadow.cells[row][col] & 0xFF);
    return text;
}

uint8_t shadow_attr(int row, int col) { return (uint8_t)(shadow.cells[row][col] >> 8); }

std::vector<HeadlessTone> tones() { return headless_tones(); }

TEST_F(SelectorTest, GeometryAndPlacement)
{
    // In these tables 0x0040 is the pull-up rule, 0x0080 pop above and 0x8000 the mark margin, as
    // the case names show. Height counts both frame rows and one shadow row: "fits below" has 4
    // entries and is 4 + 2 + 1 = 7 rows high.
    struct Case {
        const char *name;
        uint16_t lines, options;
        int16_t row, col, count, top, height, width;
    };
    // Entries are "Entry N" (7 or 8 characters wide; 3 digits from 100 on).
    const Case cases[] = {
        {"fits below", 25, 0x0003, 3, 5, 4, 3, 7, 12},
        {"pull-up, 15 entries", 25, 0x0040, 12, 30, 15, 8, 16, 13},
        {"pop above, 3 entries", 25, 0x0080, 20, 10, 3, 14, 6, 12},
        {"pop above refused: no room above", 25, 0x0080, 12, 10, 15, 12, 12, 13},
        {"no rule: the list is cut and scrolls", 25, 0x0000, 12, 10, 15, 12, 12, 13},
        {"pop above refused, then pulled up", 25, 0x00C0, 22, 10, 20, 4, 20, 13},
        {"mark margin widens", 25, 0x8000, 3, 5, 4, 3, 7, 14},
        {"picker on 43 lines", 43, 0xA040, 12, 30, 160, 8, 34, 16},
        {"picker on 50 lines", 50, 0x0040, 12, 30, 160, 8, 41, 14},
        {"clamped at the right edge", 25, 0x0000, 3, 70, 4, 3, 7, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        screen_rows = c.lines;
        Labels labels(c.count);
        Outcome o = run(c.options, c.row, c.col, labels, 0, {"Esc"});
        ASSERT_NE(o.w, nullptr);
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.w->top, c.top);
        EXPECT_EQ(o.w->left, c.col);
        // row_out equals the top row with selected 0, so the bar's row is the frame row plus the
        // line index. An entry's text shows one row lower.
        EXPECT_EQ(o.w->bottom - o.w->top + 1, c.height);
        EXPECT_EQ(o.w->right - o.w->left + 1, c.width);
        EXPECT_EQ(o.row_out, c.top);
        close_window(o.w);
    }
}

TEST_F(SelectorTest, FrameColoursAndTextCut)
{
    // A 40-character entry is cut to 31 columns of text at columns 6 to 36, with the frame at
    // columns 5 and 37 and the shadow at columns 38 and 39. That makes 35 columns in all.
    const char *long_text = "0123456789abcdefghijklmnopqrstuvwxyzABCD"; // 40 characters
    Labels labels{long_text, "short"};
    Outcome o = run(0, 3, 5, labels, 0, {"Esc"});
    EXPECT_EQ(o.w->right - o.w->left + 1, 35);
    EXPECT_EQ(shadow.cells[3][5], (FRAME << 8) | 0xDA);
    EXPECT_EQ(shadow.cells[3][37], (FRAME << 8) | 0xBF);
    EXPECT_EQ(shadow_text(4, 6, 36), std::string(long_text, 31));
    EXPECT_EQ(shadow_attr(4, 6), BAR);
    EXPECT_EQ(shadow_attr(4, 36), BAR);
    EXPECT_EQ(shadow_attr(5, 6), NORMAL);
    EXPECT_EQ(shadow_attr(7, 38), 0x08) << "shadow";
    close_window(o.w);
    // Closing the window puts back the dots that were under the frame and the shadow.
    EXPECT_EQ(shadow_text(3, 0, 79), std::string(80, '.'));

    // Near the right edge the window narrows rather than moving. 60 + 18 - 1 and, in the clamped
    // geometry case, 70 + 8 - 1 both end at column 77. The text is cut to 14 characters, and the
    // frame's side character is the fifteenth.
    o = run(0, 3, 60, labels, 0, {"Esc"});
    EXPECT_EQ(o.w->right - o.w->left + 1, 18);
    EXPECT_EQ(shadow_text(4, 61, 75), std::string(long_text, 14) + (char)0xB3);
    close_window(o.w);
}

// Moves of the bar: {keys} -> {result, selected, row_out, tones of kind 1}.
TEST_F(SelectorTest, MovingScrollingAndWrapping)
{
    struct Case {
        const char *name;
        int16_t count, start;
        std::vector<const char *> keys;
        int result;
        int16_t selected, row_out;
        int low_tones; // 100 Hz tones
    };
    // 3 entries at row 3 fit; longer lists at row 12 are pulled up to row 8
    // and show 13 lines.
    // clang-format off
    const Case cases[] = {
        {"up wraps in a visible list", 3, 0, {"Up", "Enter"}, 1, 2, 5, 0},
        {"down wraps in a visible list", 3, 2, {"Down", "Space"}, 1, 0, 3, 0},
        {"up at the top of a long list", 15, 0, {"Up", "PadEnter"}, 1, 0, 8, 1},
        {"down past the last line scrolls", 15, 0,
         {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down",
          "Down", "Down", "Enter"},
         1, 13, 20, 0},
        {"down at the end of a long list", 15, 0, {"End", "Down", "Enter"}, 1, 14, 20, 1},
        {"home then up at the top", 15, 14, {"Home", "Up", "Enter"}, 1, 0, 8, 1},
        {"up scrolls back", 40, 20, {"Up", "Enter"}, 1, 19, 8, 0},
        {"start beyond the first page", 15, 14, {"Enter"}, 1, 14, 20, 0},
        {"home leaves a scrolled list", 15, 14, {"Home", "Enter"}, 1, 0, 8, 0},
        {"page down to a short last page", 15, 5, {"PgDn", "Enter"}, 1, 2, 8, 0},
        {"page down onto the last page", 20, 10, {"PgDn", "Enter"}, 1, 11, 12, 0},
        {"page down at the end", 15, 0, {"End", "PgDn", "Enter"}, 1, 14, 20, 1},
        {"page up at the top moves to line 0", 15, 3, {"PgUp", "Enter"}, 1, 0, 8, 1},
        {"page up keeps the bar line", 40, 2, {"PgDn", "PgDn", "PgUp", "Enter"}, 1, 15, 10, 0},
        {"page up from a low top", 15, 0, {"End", "PgUp", "Enter"}, 1, 0, 8, 0},
        {"escape", 15, 4, {"Down", "Esc"}, 0, 4, 13, 0},
        {"ctrl+c", 3, 1, {"Ctrl+C"}, 0, 1, 4, 0},
    };
    // clang-format on
    for (const Case &c : cases) {
        // Example from "page up keeps the bar line": the bar starts on entry 2 at row 10, the
        // third of 13 lines from row 8. Two PgDn reach 28 and one PgUp reaches 15, with the bar
        // still at row 10. In "escape", selected comes back as its starting 4 while row_out still
        // follows the bar to 8 + 5 = 13.
        SCOPED_TRACE(c.name);
        headless_clear_tones();
        Labels labels(c.count);
        // Three entries open at row 3, where they fit. Longer lists open at row 12 and are pulled
        // up.
        Outcome o = run(0x0040, c.count == 3 ? 3 : 12, 30, labels, c.start, c.keys);
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.selected, c.selected);
        EXPECT_EQ(o.row_out, c.row_out);
        int low = 0;
        for (const HeadlessTone &t : tones())
            low += t.frequency == 100;
        EXPECT_EQ(low, c.low_tones);
        EXPECT_EQ((int)tones().size(), c.low_tones);
        close_window(o.w);
    }
}

// After End the 13 visible lines hold entries 2 to 14 on rows 9 to 21, with the bar on the last of
// them.
TEST_F(SelectorTest, ScrolledTextFollowsTheList)
{
    Labels labels(15);
    Outcome o = run(0x0040, 12, 30, labels, 0, {"End", "Esc"});
    EXPECT_EQ(shadow_text(9, 31, 38), "Entry 2 ");
    EXPECT_EQ(shadow_text(21, 31, 38), "Entry 14");
    EXPECT_EQ(shadow_attr(21, 31), BAR);
    EXPECT_EQ(shadow_attr(20, 31), NORMAL);
    close_window(o.w);
}

// A digit n picks entry n - 1, and 0 picks nothing. A hot letter is an entry's first capital,
// matched in either case. SEL_HOT_FIRST instead compares an entry's first character exactly.
TEST_F(SelectorTest, FindEntryByKey)
{
    const char *menu[] = {"Load configuration file", "Save configuration file", "Configure",
                          "eXit"};
    const char *firsts[] = {"abc", "Bcd", "1st"};
    const KeyedEntry pairs[] = {{"Up", KEY_UP}, {"F1", KEY_F1}, {"x", 'x'}};
    struct Case {
        const char *name;
        uint16_t options;
        KeyCode key;
        int found;
        int16_t index;
    };
    // With 0x0006 'b', the hot-first test fails against "Bcd" but that entry's capital B matches,
    // giving 1. With 0x0005, the digit '1' gives entry 0 before "1st" at index 2 is tried.
    const Case cases[] = {
        {"hot letter lower case", 0x0003, 'x', 1, 3},
        {"hot letter upper case", 0x0003, 'X', 1, 3},
        {"first capital, not first letter", 0x0002, 'l', 1, 0},
        {"digit", 0x0003, '2', 1, 1},
        {"digit beyond count", 0x0003, '5', 0, -1},
        {"digit zero", 0x0003, '0', 0, -1},
        {"digits off", 0x0002, '2', 0, -1},
        {"letters off", 0x0001, 'x', 0, -1},
        {"extended key", 0x0003, KEY_F1, 0, -1},
        {"hot first exact", 0x0004, 'a', 1, 0},
        {"hot first is case-sensitive", 0x0004, 'A', 0, -1},
        {"hot first and hot letter both searched", 0x0006, 'b', 1, 1},
        {"digit before hot first", 0x0005, '1', 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int16_t selected = -1;
        const char *const *list = (c.options & SEL_HOT_FIRST) ? firsts : menu;
        int16_t count = (c.options & SEL_HOT_FIRST) ? 3 : 4;
        EXPECT_EQ(find_entry_by_key(c.options, c.key, count, list, selected), c.found);
        EXPECT_EQ(selected, c.index);
    }
    int16_t selected = -1;
    EXPECT_EQ(find_entry_by_key(SEL_KEY_PAIRS, KEY_F1, 3, pairs, selected), 1);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(find_entry_by_key(SEL_KEY_PAIRS, KEY_DOWN, 3, pairs, selected), 0);
    EXPECT_EQ(selected, 1);
    // Digits reach 9 at most, whatever the count.
    Labels many(12);
    // The '9' gives index 8. Entries from the tenth on cannot be reached by a digit.
    EXPECT_EQ(find_entry_by_key(SEL_DIGITS, '9', 12, many.ptrs.data(), selected), 1);
    EXPECT_EQ(selected, 8);
}

TEST_F(SelectorTest, DigitsAndHotLettersChooseAtOnce)
{
    Labels three{"one", "two", "three"};
    // A digit returns 1 at once without moving the bar, so row_out stays at the first line.
    Outcome o = run(0x0003, 3, 5, three, 0, {"2"});
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.selected, 1);
    EXPECT_EQ(o.row_out, 3) << "the bar did not move";
    EXPECT_TRUE(tones().empty());
    close_window(o.w);

    // A digit beyond the count is refused with two tones, 440 and 880 Hz, and the selector waits
    // for Esc.
    o = run(0x0003, 3, 5, three, 0, {"4", "Esc"});
    EXPECT_EQ(o.result, 0);
    ASSERT_EQ(tones().size(), 2u);
    EXPECT_EQ(tones()[0].frequency, 440u);
    EXPECT_EQ(tones()[1].frequency, 880u);
    close_window(o.w);

    Labels menu{"Load configuration file", "Save configuration file", "Configure", "eXit"};
    // The hot letter x chooses entry 3, yet row_out 4 is still the bar's line, entry 1.
    o = run(0x0103, 3, 5, menu, 1, {"x"});
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.selected, 3);
    EXPECT_EQ(o.row_out, 4);
    close_window(o.w);
}

TEST_F(SelectorTest, HotCharactersArePainted)
{
    Labels menu{"Load", "Save", "eXit", "none"};
    Outcome o = run(0x0003, 3, 5, menu, 0, {"Esc"});
    // The hot colour is not used on the bar's line, so Load's L keeps the bar colour.
    EXPECT_EQ(shadow_attr(4, 6), BAR) << "no hot letter on the bar";
    EXPECT_EQ(shadow_attr(5, 6), HOT);
    EXPECT_EQ(shadow_attr(5, 7), NORMAL);
    EXPECT_EQ(shadow_attr(6, 6), NORMAL);
    EXPECT_EQ(shadow_attr(6, 7), HOT);
    for (int col = 6; col <= 9; col++)
        EXPECT_EQ(shadow_attr(7, col), NORMAL) << "entry without a hot letter";
    close_window(o.w);

    // A character column: first character apart, two spaces, the rest.
    Labels quick{"aDIR", "b", ""};
    // These options add a character column and hot-first keys. The first character stands apart,
    // followed by two spaces and the rest of the text. An empty entry shows as blanks.
    o = run(0x4245, 3, 5, quick, 0, {"b"});
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.selected, 1);
    EXPECT_EQ(shadow_text(4, 6, 11), "a  DIR");
    EXPECT_EQ(shadow_text(5, 6, 11), "b     ");
    EXPECT_EQ(shadow_attr(5, 6), HOT);
    EXPECT_EQ(shadow_attr(5, 7), NORMAL);
    close_window(o.w);
}

TEST_F(SelectorTest, DiamondMarksTheCurrentValue)
{
    Labels values{"Off", "On", "Ask"};
    // The diamond stays on the starting value, entry 2, while Home moves only the bar.
    Outcome o = run(0x8000, 3, 5, values, 2, {"Home", "Esc"});
    EXPECT_EQ(shadow_text(4, 6, 10), "  Off");
    EXPECT_EQ(shadow_text(6, 6, 10), "\x04 Ask");
    EXPECT_EQ(shadow_attr(4, 6), BAR);
    close_window(o.w);

    // With key pairs, a found entry takes the diamond along.
    const KeyedEntry pairs[] = {{"Up", KEY_UP}, {"Alt+X", 0x012D}, {"x", 'x'}};
    Window *w = nullptr;
    int16_t selected = 0, row_out = 0;
    headless_push_text("x");
    headless_push_check([] {
        EXPECT_EQ(shadow_text(4, 6, 9), "  Up");
        EXPECT_EQ(shadow_text(6, 6, 8), "\x04 x");
        EXPECT_EQ(shadow_attr(6, 6), BAR);
    });
    headless_push_named("Enter");
    // Finding the 'x' pair moves both the bar and the diamond to entry 2, which the check pushed
    // before Enter sees.
    EXPECT_EQ(select_entry(0xA000, 3, 5, 3, pairs, w, selected, row_out, 0), 1);
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(row_out, 5);
    close_window(w);
}

TEST_F(SelectorTest, KeyPairsMoveTheBarWithoutChoosing)
{
    std::vector<std::string> names;
    std::vector<KeyedEntry> pairs;
    for (int i = 0; i < 40; i++)
        names.push_back("key " + std::to_string(i));
    for (int i = 0; i < 40; i++)
        pairs.push_back({names[i].c_str(), (KeyCode)(0x0110 + i)});
    Window *w = nullptr;
    int16_t selected = 0, row_out = 0;
    // Scan code 0x24 with no character arrives as KeyCode 0x0124, which is 0x0110 + 20 and so pair
    // 20. The bar moves there, and only Enter chooses it.
    headless_push_key((0x10 + 20) << 8, 0); // a key without character: KeyCode 0x0124
    headless_push_check([] { EXPECT_EQ(shadow_text(9, 11, 16), "key 20"); });
    headless_push_named("Enter");
    // Pulled up to row 4 with 17 lines; entry 20 shows as the fifth line.
    EXPECT_EQ(select_entry(0x2040, 12, 10, 40, pairs.data(), w, selected, row_out, 0), 1);
    EXPECT_EQ(selected, 20);
    // The window, pulled up to row 4 with 17 lines, scrolls so that entry 20 is the fifth line.
    // The first line shown is entry 16.
    EXPECT_EQ(row_out, 4 + 4);
    EXPECT_EQ(w->top, 4);
    close_window(w);

    // Near the end the list stops at its last page instead.
    headless_push_key((0x10 + 38) << 8, 0);
    headless_push_named("Enter");
    EXPECT_EQ(select_entry(0x2040, 12, 10, 40, pairs.data(), w, selected, row_out, 0), 1);
    EXPECT_EQ(selected, 38);
    EXPECT_EQ(row_out, 4 + 38 - 23);
    close_window(w);
}

TEST_F(SelectorTest, RightAndLeftArrows)
{
    struct Case {
        uint16_t options;
        const char *key;
        int result;
        size_t tones;
    };
    // Right chooses only under 0x0100, and Left returns 0 under 0x0200. Without either option the
    // key is refused with two tones, and the case ends with Esc.
    const Case cases[] = {
        {0x0100, "Right", 1, 0},
        {0x0200, "Left", 0, 0},
        {0x0000, "Right", 0, 2}, // refused, then Esc
        {0x0000, "Left", 0, 2},
    };
    Labels labels{"one", "two"};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " with options " + std::to_string(c.options));
        headless_clear_tones();
        std::vector<const char *> keys = {"Down", c.key};
        if (c.tones)
            keys.push_back("Esc");
        Outcome o = run(c.options, 3, 5, labels, 0, keys);
        EXPECT_EQ(o.result, c.result);
        if (c.result) {
            EXPECT_EQ(o.selected, 1);
        }
        EXPECT_EQ(tones().size(), c.tones);
        close_window(o.w);
    }
}

TEST_F(SelectorTest, SameHandleRedrawsInPlace)
{
    Labels labels{"one", "two", "three"};
    Outcome first = run(0x0003, 3, 5, labels, 0, {"Down", "Enter"});
    Window *w = first.w;
    // Passing the open handle back redraws that same window. Its bar starts on the entry chosen
    // before, at row 4.
    Outcome second = run(0x0003, 3, 5, labels, first.selected, {"Enter"}, w);
    EXPECT_EQ(second.w, w) << "no second window";
    EXPECT_EQ(second.selected, 1);
    EXPECT_EQ(second.row_out, 4);
    // close_window nulls the handle and restores rows 3 to 8, which are the window's frame, its
    // three entries and its shadow row.
    close_window(second.w);
    EXPECT_EQ(second.w, nullptr);
    for (int row = 3; row <= 8; row++)
        EXPECT_EQ(shadow_text(row, 0, 79), std::string(80, '.')) << "row " << row;
}

TEST_F(SelectorTest, F1ShowsTheHelpTopic)
{
    Labels labels{"one", "two"};
    headless_push_named("F1");
    headless_push_check([] {
        std::string title = help_topics[3][0];
        bool seen = false;
        for (int row = 0; row < 25 && !seen; row++)
            seen = shadow_text(row, 0, 79).find(title) != std::string::npos;
        EXPECT_TRUE(seen) << title;
    });
    headless_push_named("Esc");
    headless_push_named("Down");
    headless_push_named("Enter");
    Window *w = nullptr;
    int16_t selected = 0, row_out = 0;
    // The last argument names help topic 3, whose title F1 shows. Esc closes the help, and the
    // selector goes on reading Down and Enter.
    EXPECT_EQ(select_entry(0x0003, 3, 5, 2, labels.ptrs.data(), w, selected, row_out, 3), 1);
    EXPECT_EQ(selected, 1);
    close_window(w);
}

TEST_F(SelectorTest, NoWindowMeansNoChoice)
{
    Labels labels{"one", "two"};
    // The first allocation fails, so no window is made. select_entry returns 0 without reading a
    // key, leaves selected at 1 and sets row_out to the requested row.
    fault_near_alloc_at(1);
    Outcome o = run(0x0003, 3, 5, labels, 1, {});
    fault_reset();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.w, nullptr);
    EXPECT_EQ(o.selected, 1);
    EXPECT_EQ(o.row_out, 3);
}

} // namespace
