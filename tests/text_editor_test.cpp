// The text-field editor driven through the headless machine: scripted keys
// in, the buffer, the tones, the box and the cursor out.
#include "toolkit/text_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/faults.h"
#include "platform/frontend.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "shell/keyboard.h"
#include "shell/video.h"
#include "tests/dotted_screen.h"
#include "toolkit/alerts.h"
#include "toolkit/window.h"

namespace {

typedef std::vector<std::string> Lines;

struct TextEditorTest : testing::Test {
    // Each test starts from a reset headless machine and fault state on a 25 by 80 screen filled
    // by dotted_screen, with colour 0x1F everywhere. That way screen and tone checks never see
    // what an earlier test left behind.
    void SetUp() override
    {
        frontend_use_headless();
        headless_reset();
        fault_reset();
        screen_rows = 25;
        screen_cols = 80;
        dotted_screen();
        for (uint8_t &color : active_colors)
            color = 0x1F;
        saved_cursor_start = 1; // a shape the editor never uses itself
        saved_cursor_end = 2;
        tone_mask = 7;
        discard_type_ahead = 0;
    }
};

// Pushes a key script: plain characters are typed, <Name> is a named key.
void push_keys(const char *keys) { ASSERT_TRUE(headless_push_keys(keys)) << keys; }

// The recorded tones as alert kinds: "1" for 100 Hz, "2" for 440 then 880 Hz.
std::string tone_kinds()
{
    std::string kinds;
    const std::vector<HeadlessTone> &tones = headless_tones();
    // Worked example: tones of 440, 880 and 100 Hz give "21". A 440 not followed by 880, or any
    // other frequency, adds "?", so a stray tone fails the comparison rather than vanishing.
    for (size_t i = 0; i < tones.size(); i++) {
        if (tones[i].frequency == 100) {
            kinds += '1';
        } else if (tones[i].frequency == 440 && i + 1 < tones.size() &&
                   tones[i + 1].frequency == 880) {
            kinds += '2';
            // Skips the 880 already counted as the second half of the pair.
            i++;
        } else {
            kinds += '?';
        }
    }
    return kinds;
}

// CP437 characters of the visible screen, row, columns from .. from + count - 1.
std::string screen_chars(int row, int from, int count)
{
    std::string text;
    // For example, screen_chars(6, 11, 5) reads columns 11 to 15 of row 6, the first five cells of
    // the small field's only line.
    for (int col = from; col < from + count; col++)
        text += (char)headless_char_at(row, col);
    return text;
}

// row and col go to edit_text as the box position. line_size is the byte stride of each buffer
// line (a 68-byte line holds at most 67 characters), and view_width is the number of columns
// shown.
struct Field {
    uint16_t options;
    int16_t row, col, line_size, view_width;
};

// result is what edit_text returned: 1 where F10 or Enter accepted and 0 on Esc in these tests.
// lines is the buffer read back and tones is the tone_kinds string.
struct Outcome {
    int16_t result;
    Lines lines;
    std::string tones;
};

// Runs the editor on the given lines (one buffer line each) with the keys.
Outcome edit(const Field &f, const Lines &lines, const char *keys, Window **kept = nullptr)
{
    std::vector<char> buffer(lines.size() * f.line_size, 'Z'); // junk after each terminator
    // Each line is copied with its terminator into the start of its own line_size slot.
    for (size_t i = 0; i < lines.size(); i++)
        memcpy(&buffer[i * f.line_size], lines[i].c_str(), lines[i].size() + 1);
    push_keys(keys);
    // Cleared after the keys are queued and just before the call, so the tones belong to this edit
    // alone.
    headless_clear_tones();
    Window *own = nullptr;
    // The editor writes the window handle back through this reference. With kept it lands in the
    // caller's pointer, so tests can inspect and close a kept box; otherwise it goes to a local.
    Window *&handle = kept ? *kept : own;
    Outcome out;
    out.result = edit_text(f.options, handle, f.row, f.col, (int16_t)lines.size(), f.line_size,
                           f.view_width, "Title", buffer.data(), 0);
    EXPECT_EQ(headless_script_left(), 0u) << "the editor ended before the keys ran out";
    for (size_t i = 0; i < lines.size(); i++)
        out.lines.push_back(&buffer[i * f.line_size]);
    out.tones = tone_kinds();
    return out;
}

// Gives count - 1 lines "L0", "L1", ... followed by last; for example, numbered_lines(3, "x") is
// {"L0", "L1", "x"}.
Lines numbered_lines(int count, const char *last)
{
    Lines lines;
    for (int i = 0; i < count - 1; i++)
        lines.push_back("L" + std::to_string(i));
    lines.push_back(last);
    return lines;
}

struct KeyCase {
    const char *what;
    uint16_t options;
    Lines before;
    const char *keys;
    Lines after;
    const char *tones;
    int16_t result;
};

// Every case runs on base with only its options replaced, and SCOPED_TRACE names the case in any
// failure.
void check_cases(const Field &base, const std::vector<KeyCase> &cases)
{
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.what);
        Field f = base;
        f.options = c.options;
        Outcome out = edit(f, c.before, c.keys);
        EXPECT_EQ(out.lines, c.after);
        EXPECT_EQ(out.tones, c.tones);
        EXPECT_EQ(out.result, c.result);
    }
}

// Options 0, box at row 5 column 10, 20-byte lines and 20 columns shown; its first text cell is
// row 6 column 11.
const Field small = {0, 5, 10, 20, 20};

// F2, Alt+X and Shift+F1 type nothing and each give one kind-2 alert, hence "222"; control keys do
// the same unless ED_VARIABLES turns the known ones into variables.
TEST_F(TextEditorTest, TypingModesAndKeysThatTypeNothing)
{
    // Each variable is the byte 4 followed by a letter; the shifted Ctrl+D and Ctrl+P give the
    // capital letters.
    const char *all_variables = "\004d\004p\004n\004x\004f\004c\004D\004P";
    // clang-format off
    check_cases(small, {
        {"overtype replaces", 0, {"abcd"}, "XY<F10>", {"XYcd"}, "", 1},
        {"insert pushes the rest right", 0, {"abcd"}, "<Ins>XY<F10>", {"XYabcd"}, "", 1},
        {"Ins toggles back to overtype", 0, {"abcd"}, "<Ins><Ins>X<F10>", {"Xbcd"}, "", 1},
        {"Shift+Space is a space", 0, {""}, "a<Shift+Space>b<F10>", {"a b"}, "", 1},
        {"function and Alt keys", 0, {"ab"}, "<F2><Alt+X><Shift+F1>x<F10>", {"xb"}, "222", 1},
        {"control key without variables", 0, {""}, "<Ctrl+D><Ctrl+A><F10>", {""}, "22", 1},
        {"every variable", ED_VARIABLES, {""},
         "<Ctrl+D><Ctrl+P><Ctrl+N><Ctrl+X><Ctrl+F><Ctrl+C><Shift+Ctrl+D><Shift+Ctrl+P><F10>",
         {all_variables}, "", 1},
        {"other control keys with variables", ED_VARIABLES, {"a"}, "<Ctrl+A><Ctrl+Z><F10>",
         {"a"}, "22", 1},
        {"variable inserted mid-line", ED_VARIABLES, {"ab"}, "<Ins><Right><Ctrl+N><F10>",
         {"a\004nb"}, "", 1},
        {"Esc keeps the edits", 0, {"abc"}, "X<Esc>", {"Xbc"}, "", 0},
    });
    // clang-format on
}

TEST_F(TextEditorTest, TabTypesUpToTheNextMultipleOfFour)
{
    // 17 Rights put the cursor at the end of the 17-character line. Tab wants three spaces to
    // reach column 20, but a 20-byte line holds 19 characters, so two go in and the third tones
    // once.
    std::string to_end;
    for (int i = 0; i < 17; i++)
        to_end += "<Right>";
    to_end += "<Tab><F10>";
    // clang-format off
    check_cases(small, {
        {"at 0", 0, {""}, "<Tab>x<F10>", {"    x"}, "", 1},
        {"at 3", 0, {""}, "abc<Tab>x<F10>", {"abc x"}, "", 1},
        {"at 5", 0, {""}, "abcde<Tab>x<F10>", {"abcde   x"}, "", 1},
        {"overtype inside a line", 0, {"abcdefg"}, "<Right><Tab><F10>", {"a   efg"}, "", 1},
        {"spaces that find no room are dropped", 0, {"abcdefghijklmnopq"}, to_end.c_str(),
         {"abcdefghijklmnopq  "}, "1", 1},
    });
    // clang-format on
}

// Up on the first line and Down on the last each tone once, hence "11"; the Z then lands on the
// last line.
TEST_F(TextEditorTest, CursorMovesAndTheirTones)
{
    // clang-format off
    check_cases(small, {
        {"Up on the first line, Down on the last", 0, {"a", "b", "c"},
         "<Up><Down><Down><Down>Z<F10>", {"a", "b", "Z"}, "11", 1},
        {"Left at the start of the text", 0, {"abc", "def"}, "<Left>X<F10>", {"Xbc", "def"},
         "1", 1},
        {"Left from a line start goes to the end above", 0, {"abc", "def"}, "<Down><Left>X<F10>",
         {"abcX", "def"}, "", 1},
        {"Right from a line end goes to the next line", 0, {"ab", "cd"},
         "<Right><Right><Right>X<F10>", {"ab", "Xd"}, "", 1},
        {"Right at the end of the last line", 0, {"ab"}, "<Right><Right><Right>X<F10>", {"abX"},
         "1", 1},
        {"Up and Down pull the column back to the line end", 0, {"abcdef", "x", "abcdef"},
         "<Right><Right><Right><Right><Right><Down><Down>Y<F10>", {"abcdef", "x", "aYcdef"}, "", 1},
        {"End goes to the last line, keeping the column", 0, {"abcdef", "xy", "pq"},
         "<Right><Right><Right><End>Z<F10>", {"abcdef", "xy", "pqZ"}, "", 1},
        {"Home goes to the start of the text", 0, {"abc", "def"}, "<Down><Right><Home>X<F10>",
         {"Xbc", "def"}, "", 1},
        {"End in a one-line field changes nothing", 0, {"abc"}, "<Right><End>X<F10>", {"aXc"},
         "", 1},
    });
    // clang-format on
}

// Joining pulls every later line up one and leaves the last line empty, as the trailing "" in the
// expected lines shows.
TEST_F(TextEditorTest, DeletingAndJoining)
{
    // clang-format off
    check_cases(small, {
        {"Backspace inside a line", 0, {"abcd"}, "<Right><Right><Backspace><F10>", {"acd"}, "", 1},
        {"Backspace at the start of the text", 0, {"ab", "cd"}, "<Backspace><F10>", {"ab", "cd"},
         "1", 1},
        {"Backspace joins onto the line above", 0, {"ab", "cd", "ef"}, "<Down><Backspace>X<F10>",
         {"abcdX", "ef", ""}, "", 1},
        {"Del inside a line", 0, {"abcd"}, "<Del><F10>", {"bcd"}, "", 1},
        {"Del at a line end joins the next line", 0, {"ab", "cd", "ef"},
         "<Right><Right><Del><F10>", {"abcd", "ef", ""}, "", 1},
        {"Del at the end of the last line", 0, {"ab"}, "<Right><Right><Del><F10>", {"ab"}, "1", 1},
    });
    // clang-format on
}

TEST_F(TextEditorTest, JoiningNeedsRoomForBothLines)
{
    // With 68-byte lines, 67 characters fit: 30 + 37 joins, while 30 + 38 is refused with a tone
    // and both lines are left as they were.
    const Field command = {0, 5, 5, 68, 68};
    std::string a30(30, 'a'), b37(37, 'b'), b38(38, 'b');
    // clang-format off
    check_cases(command, {
        {"Backspace, 67 together", 0, {a30, b37}, "<Down><Backspace><F10>", {a30 + b37, ""}, "", 1},
        {"Backspace, 68 together", 0, {a30, b38}, "<Down><Backspace><F10>", {a30, b38}, "1", 1},
        {"Del, 67 together", 0, {b37, a30}, "<Down><Left><Del><F10>", {b37 + a30, ""}, "", 1},
        {"Del, 68 together", 0, {b38, a30}, "<Down><Left><Del><F10>", {b38, a30}, "1", 1},
    });
    // clang-format on
}

TEST_F(TextEditorTest, EnterAcceptsSplitsOrMovesByFieldSize)
{
    // clang-format off
    check_cases(small, {
        {"one line: anywhere", 0, {"abc"}, "<Right><Enter>", {"abc"}, "", 1},
        {"one line: keypad Enter", 0, {"abc"}, "<PadEnter>", {"abc"}, "", 1},
        {"two lines: first line goes down, second tones", 0, {"abcd", "efgh"},
         "<Right><Right><Enter>X<Enter>Y<F10>", {"abcd", "Yfgh"}, "1", 1},
        {"end of the last line accepts", 0, {"ab", "cd", ""}, "<Down><Down><Enter>",
         {"ab", "cd", ""}, "", 1},
    });
    // clang-format on
}

TEST_F(TextEditorTest, SplittingALongText)
{
    // Enter inside a line splits it only when the last of the 40 lines is blank or only spaces,
    // and that last line is dropped to make room; otherwise it tones.
    const Field command = {ED_VARIABLES | ED_LIFT, 12, 5, 68, 68};
    Lines empty_last = numbered_lines(40, "");
    empty_last[2] = "abcdef";
    // The expected split: "abcdef" is cut after column 3 and "def" goes on a new line below. X,
    // typed at that new line's start, overwrites its "d", and the blank last line is gone.
    Lines split = empty_last;
    split.insert(split.begin() + 3, "Xef");
    split[2] = "abc";
    split.pop_back();

    Lines spaces_last = empty_last;
    spaces_last.back() = "   ";
    Lines full_last = empty_last;
    full_last.back() = "tail";
    Lines split_no_x = split;
    split_no_x[3] = "def";

    // clang-format off
    check_cases(command, {
        {"blank last line: splits", command.options, empty_last,
         "<Down><Down><Right><Right><Right><Enter>X<F10>", split, "", 1},
        {"last line of spaces: splits", command.options, spaces_last,
         "<Down><Down><Right><Right><Right><Enter><F10>", split_no_x, "", 1},
        {"last line holds text: tone", command.options, full_last,
         "<Down><Down><Right><Right><Right><Enter><F10>", full_last, "1", 1},
        {"never on the last line itself", command.options, numbered_lines(40, "xyz"),
         "<End><Right><Enter><Esc>", numbered_lines(40, "xyz"), "1", 0},
    });
    // clang-format on
}

TEST_F(TextEditorTest, JoinAndSplitRedrawTheRowsBelow)
{
    const Field f = {0, 5, 10, 20, 20};
    // Each check sees the screen after the keys queued before it. The Backspace joins "cd" onto
    // "ab" with the cursor at the end of "abcd", and the Enter there opens an empty line that
    // pushes "ef" from row 7 to row 8.
    push_keys("<Down><Backspace>");
    headless_push_check([] {
        EXPECT_EQ(screen_chars(6, 11, 5), "abcd ");
        EXPECT_EQ(screen_chars(7, 11, 5), "ef   ");
        EXPECT_EQ(screen_chars(8, 11, 5), "     ");
    });
    push_keys("<Enter>");
    headless_push_check([] {
        EXPECT_EQ(screen_chars(7, 11, 5), "     ");
        EXPECT_EQ(screen_chars(8, 11, 5), "ef   ");
    });
    Outcome out = edit(f, {"ab", "cd", "ef", ""}, "<Esc>");
    EXPECT_EQ(out.lines, (Lines{"abcd", "", "ef", ""}));
}

TEST_F(TextEditorTest, PagingThroughALongText)
{
    // At row 12 on 25 lines the box is lifted to row 11 and shows 10 lines.
    const Field command = {ED_LIFT, 12, 5, 68, 68};
    // clang-format off
    struct Case {
        const char *keys;
        int line;
        const char *tones;
    } cases[] = {
        {"<PgDn>", 10, ""},
        {"<PgDn><PgDn><PgDn>", 30, ""},
        {"<PgDn><PgDn><PgDn><PgDn>", 30, "1"},
        {"<PgUp>", 0, "1"},
        // first line 3, cursor row 9; the third page would pass the end
        {"<Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down>"
         "<PgDn><PgDn><PgDn>", 36, ""},
        {"<Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Up><Up><Up><Up><Up><PgUp>",
         5, ""},
        {"<Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><PgUp>", 0, ""},
        {"<PgDn><PgDn><PgUp>", 10, ""},
        {"<End>", 39, ""},
        {"<End><Down>", 39, "1"},
        {"<End><Home>", 0, ""},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        Lines lines = numbered_lines(40, "L39");
        // The X typed after the keys overwrites column 0 of the cursor's line, so setting
        // lines[c.line][0] gives the expected text; for "<PgDn>", "L10" becomes "X10". A PgDn or
        // PgUp with no full page to go tones, as on the fourth PgDn.
        Outcome out = edit(command, lines, (std::string(c.keys) + "X<F10>").c_str());
        lines[c.line][0] = 'X';
        EXPECT_EQ(out.lines, lines);
        EXPECT_EQ(out.tones, c.tones);
    }
}

TEST_F(TextEditorTest, LineLengthLimits)
{
    const Field file_name = {ED_KEEP_WINDOW | ED_LIFT, 5, 10, 77, 30};
    const Field command = {0, 5, 5, 68, 68};
    // The file-name field takes 74 characters in its 77-byte lines, so of 80 typed, 6 tone; the
    // command field's 68-byte lines take 67.
    std::string c67(67, 'c'), n74(74, 'n'), n80(80, 'n');
    struct Case {
        const char *what;
        Field field;
        std::string before, keys, after, tones;
    } cases[] = {
        {"file name stops at 74", file_name, "", n80 + "<F10>", n74, "111111"},
        {"74 also stops overtype inside", file_name, n74, "<Right>x<F10>", n74, "1"},
        {"67 fill a 68-byte line in overtype", command, "", c67 + "x<F10>", c67, "1"},
        {"and in insert mode", command, "", "<Ins>" + c67 + "<Home>x<F10>", c67, "1"},
        {"overtype inside a full line", command, c67, "x<F10>", "x" + c67.substr(1), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The file-name field keeps its box, so it comes back in kept and is closed here; for the
        // command field kept stays null and the close does nothing.
        Window *kept = nullptr;
        Outcome out = edit(c.field, {c.before}, c.keys.c_str(), &kept);
        close_window(kept);
        EXPECT_EQ(out.lines[0], c.after);
        EXPECT_EQ(out.tones, c.tones);
    }

    // A variable needs room for both its bytes: with one byte left its lead
    // byte alone would go in and, inside the line, make a different variable
    // of the character behind it (here "x", the extension).
    Field vars = command;
    vars.options = ED_VARIABLES;
    // to65 puts the cursor at column 65. A variable takes two bytes, so a 66-character line, with
    // one byte left of 67, refuses Ctrl+D with a tone.
    std::string c66(66, 'c'), c65(65, 'c'), to65;
    for (int i = 0; i < 65; i++)
        to65 += "<Right>";
    // clang-format off
    const Case variables[] = {
        {"at the end with one byte left", vars, "", c66 + "<Ctrl+D><F10>", c66, "1"},
        {"inserted before x with one byte left", vars, c65 + "x",
         "<Ins>" + to65 + "<Ctrl+F><F10>", c65 + "x", "1"},
        {"overtype on the last character of a full line", vars, c67,
         to65 + "<Right><Ctrl+F><F10>", c67, "1"},
        {"overtype inside with room", vars, c66, to65 + "<Ctrl+F><F10>", c65 + "\004f", ""},
        {"inserted with two bytes left", vars, c65, "<Ins><Ctrl+D><F10>", "\004d" + c65, ""},
    };
    // clang-format on
    for (const Case &c : variables) {
        SCOPED_TRACE(c.what);
        Outcome out = edit(c.field, {c.before}, c.keys.c_str());
        EXPECT_EQ(out.lines[0], c.after);
        EXPECT_EQ(out.tones, c.tones);
    }
}

TEST_F(TextEditorTest, BoxPlacement)
{
    struct Case {
        const char *what;
        uint16_t options;
        int16_t row, col, lines, width;
        int16_t top, left, bottom, right;
    } cases[] = {
        {"40 lines lifted to row 11, 10 shown", 0x0F, 12, 5, 40, 68, 11, 5, 23, 76},
        {"shifted left to column 5", 0x03, 3, 20, 1, 68, 3, 5, 6, 76},
        {"narrowed to end by column 75", 0x01, 3, 20, 1, 68, 3, 20, 6, 75},
        {"one line lifted near the bottom", 0x05, 21, 10, 1, 30, 17, 10, 20, 43},
        {"one line that fits stays", 0x05, 10, 10, 1, 30, 10, 10, 13, 43},
        {"cut to the lines that fit", 0x01, 15, 10, 10, 30, 15, 10, 23, 43},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every line gets 68 bytes; only the options, position, line count and view width vary,
        // and each case must hand its box back in kept.
        Field f = {c.options, c.row, c.col, 68, c.width};
        Window *kept = nullptr;
        Outcome out = edit(f, Lines(c.lines), "<F10>", &kept);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->top, c.top);
        EXPECT_EQ(kept->left, c.left);
        EXPECT_EQ(kept->bottom, c.bottom);
        EXPECT_EQ(kept->right, c.right);
        close_window(kept);
    }
}

TEST_F(TextEditorTest, BoxTitleLabelAndHorizontalScrolling)
{
    // The matchlist field: 15 columns, a title longer than the view.
    const Field match = {ED_KEEP_WINDOW | ED_LIFT, 5, 10, 64, 15};
    // 14 characters fill 14 of the 15 columns, leaving the cursor at 11 + 14 = 25. The fifteenth
    // scrolls the view by 10, so "klmno" starts it and the cursor is at 16; Home scrolls back to
    // show all 15.
    push_keys("abcdefghijklmn");
    headless_push_check([] {
        EXPECT_EQ(screen_chars(5, 11, 17), "Match Specificati"); // stops before the last column
        EXPECT_EQ(screen_chars(6, 11, 15), "abcdefghijklmn ");
        EXPECT_EQ(pc.cursor_row, 6);
        EXPECT_EQ(pc.cursor_col, 25);
    });
    push_keys("o");
    headless_push_check([] {
        EXPECT_EQ(screen_chars(6, 11, 15), "klmno          ");
        EXPECT_EQ(pc.cursor_col, 16);
    });
    push_keys("<Home>");
    headless_push_check([] { EXPECT_EQ(screen_chars(6, 11, 15), "abcdefghijklmno"); });
    push_keys("<F10>");
    std::vector<char> buffer(77, '\0'); // room for the file-name field below
    Window *kept = nullptr;
    EXPECT_EQ(edit_text(match.options, kept, match.row, match.col, 1, 64, 15, "Match Specification",
                        buffer.data(), 10),
              1);
    EXPECT_STREQ(buffer.data(), "abcdefghijklmno");
    close_window(kept);

    // Left from a line start to the end of a line longer than the view.
    push_keys("<Down><Left>");
    headless_push_check([] {
        EXPECT_EQ(screen_chars(6, 11, 40), std::string(35, 'a') + "     ");
        EXPECT_EQ(screen_chars(7, 11, 40), std::string(40, ' ')); // "b" is left of the view
        EXPECT_EQ(pc.cursor_row, 6);
        EXPECT_EQ(pc.cursor_col, 10 + 35 + 1);
    });
    const Field quick = {ED_VARIABLES | ED_LIFT | ED_SHIFT_LEFT, 5, 10, 60, 40};
    EXPECT_EQ(edit(quick, {std::string(45, 'a'), "b"}, "X<F10>").lines[0],
              std::string(45, 'a') + "X");

    // A centred title and the save label on a wider box.
    headless_push_check([] {
        // Queued ahead of the Esc that ends the next call, so they see that call's one-line box.
        EXPECT_EQ(screen_chars(5, 10 + 9, 15), "Config Filename");
        EXPECT_EQ(screen_chars(7, 10 + 15, 13), " F10 To Save ");
    });
    push_keys("<Esc>");
    // Esc returns 0; without ED_KEEP_WINDOW the box is closed and the handle is left null.
    EXPECT_EQ(edit_text(ED_LIFT, kept, 5, 10, 1, 77, 30, "Config Filename", buffer.data(), 2), 0);
    EXPECT_EQ(kept, nullptr);
}

TEST_F(TextEditorTest, CursorShapesAndWhatIsLeftBehind)
{
    headless_push_check([] {
        EXPECT_EQ(pc.cursor_start, 6); // overtype: an underline
        EXPECT_EQ(pc.cursor_end, 7);
        EXPECT_EQ(pc.cursor_row, 6);
        EXPECT_EQ(pc.cursor_col, 11);
    });
    push_keys("<Ins>");
    headless_push_check([] {
        EXPECT_EQ(pc.cursor_start, 0); // insert: a block
        EXPECT_EQ(pc.cursor_end, 7);
    });
    push_keys("<Ins>");
    headless_push_check([] { EXPECT_EQ(pc.cursor_start, 6); });
    push_keys("<F10>");
    char buffer[20] = "abc";
    Window *handle = nullptr;
    // The cell under the box's top-left corner, kept to show that the editor puts the screen back.
    Cell before = shadow.cells[5][10];
    EXPECT_EQ(edit_text(0, handle, 5, 10, 1, 20, 20, "T", buffer, 0), 1);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(pc.cursor_row, 50);  // parked out of sight
    EXPECT_EQ(pc.cursor_start, 1); // the start-up shape again
    EXPECT_EQ(pc.cursor_end, 2);
    EXPECT_EQ(shadow.cells[5][10], before); // the box is gone
    close_window(handle);                   // closing the empty handle again does nothing

    // Every call starts in overtype at the start of the text.
    Outcome out = edit(small, {"abc"}, "<Ins><Right>x<F10>");
    out = edit(small, out.lines, "y<F10>");
    EXPECT_EQ(out.lines[0], "yxbc");
}

TEST_F(TextEditorTest, KeptBoxIsDrawnIntoAgain)
{
    Window *kept = nullptr;
    const Field f = {ED_KEEP_WINDOW, 5, 10, 20, 20};
    edit(f, {"first"}, "<F10>", &kept);
    Window *first = kept;
    ASSERT_NE(first, nullptr);
    headless_push_check([] { EXPECT_EQ(screen_chars(6, 11, 6), "second"); });
    // With the handle already set, the editor draws into the same window instead of opening
    // another; close_window then nulls the handle.
    edit(f, {"second"}, "<F10>", &kept);
    EXPECT_EQ(kept, first);
    close_window(kept);
    EXPECT_EQ(kept, nullptr);
}

TEST_F(TextEditorTest, BadBufferOrNoWindow)
{
    // A line that fills its bytes without a terminator is cut to line_size - 1.
    char buffer[2][8];
    // Neither line has a terminator in its 8 bytes. The editor takes each as its first 7
    // characters, and Del drops the first, leaving "BCDEFG" and "bcdefg".
    memcpy(buffer[0], "ABCDEFGH", 8);
    memcpy(buffer[1], "abcdefgh", 8);
    push_keys("<Del><Down><Del><F10>");
    Window *handle = nullptr;
    EXPECT_EQ(edit_text(0, handle, 5, 10, 2, 8, 8, "T", buffer[0], 0), 1);
    EXPECT_STREQ(buffer[0], "BCDEFG");
    EXPECT_STREQ(buffer[1], "bcdefg");

    // Without a window the edit is abandoned before any key is taken.
    fault_near_alloc_at(1);
    push_keys("x<F10>");
    EXPECT_EQ(edit_text(0, handle, 5, 10, 2, 8, 8, "T", buffer[0], 0), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_STREQ(buffer[0], "BCDEFG");
    EXPECT_EQ(headless_script_left(), 2u);
}

TEST_F(TextEditorTest, F1ShowsTheHelpTopicAndComesBack)
{
    push_keys("<Right><F1>");
    // The help is on screen while shown. After Esc it is gone, and the cursor is back at row 6
    // column 12, one Right past the start, in the overtype shape.
    headless_push_check([] { EXPECT_NE(headless_screen_text().find("HELP"), std::string::npos); });
    push_keys("<Esc>");
    headless_push_check([] {
        EXPECT_EQ(headless_screen_text().find("HELP"), std::string::npos);
        EXPECT_EQ(pc.cursor_row, 6);
        EXPECT_EQ(pc.cursor_col, 12);
        EXPECT_EQ(pc.cursor_start, 6);
    });
    push_keys("<F10>");
    char buffer[20] = "abc";
    Window *handle = nullptr;
    EXPECT_EQ(edit_text(0, handle, 5, 10, 1, 20, 20, "T", buffer, 2), 1);
    EXPECT_STREQ(buffer, "abc");
}

} // namespace
