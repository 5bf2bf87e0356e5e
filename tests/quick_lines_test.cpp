// The quick-line editor, reached through the topic menu with scripted keys
// on the headless machine; the block is checked byte for byte. The entry
// editor starts in overtype mode on line 1, and End goes to its last line.
#include "config/quick_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor_sessions.h"

namespace {

using editor_session::reports;
using editor_session::run_topics;
using session::push_keys;
using session::tone_kinds;

// Blocks are written with '|' for each NUL.
std::string from_bars(std::string text)
{
    for (char &c : text)
        c = c == '|' ? '\0' : c;
    return text;
}

// A started program whose block holds these bytes and zeros behind them.
void start_with(const std::string &bars)
{
    editor_session::start();
    std::string bytes = from_bars(bars);
    ASSERT_LE(bytes.size(), sizeof quick_lines);
    memset(quick_lines, 0, sizeof quick_lines);
    memcpy(quick_lines, bytes.data(), bytes.size());
}

// The used part of the block, its ending NUL included, with '|' for NUL:
// the first byte that is NUL where an entry would start ends it.
std::string used_part(void)
{
    std::string text;
    size_t at = 0;
    while (at < sizeof quick_lines && quick_lines[at]) {
        while (at < sizeof quick_lines && quick_lines[at])
            text += (char)quick_lines[at++];
        text += '|';
        at++;
        if (at < sizeof quick_lines && !quick_lines[at]) {
            text += '|';
            at++;
        }
    }
    return at < sizeof quick_lines ? text + "|" : text;
}

const char three[] = "Acd \\||Bdir||3three|||";

// "q" opens the list; Enter opens the operations menu (e, i, d); the entry
// editor has the selection character on line 1 and the command on line 2.
TEST(QuickLines, Operations)
{
    const std::string fifty = [] {
        std::string s;
        for (int i = 0; i < 50; i++)
            s += std::string(1, (char)('0' + i)) + "||";
        return s + "|";
    }();
    struct Case {
        const char *what;
        std::string block, keys, expected;
        uint16_t changes;
        const char *tones;
        const char *report;
    };
    const Case cases[] = {
        {"empty block: the editor at once, accepted", "|", "qA<Down>cd \\<F10><Esc>", "Acd \\|||",
         1, "", ""},
        {"empty block: Esc still counts as a change", "|", "q<Esc><Esc>", "|", 1, "", ""},
        {"insert on the first entry goes first", three, "q<Enter>iZ<Down>zed<F10><Esc><Esc>",
         "Zzed||Acd \\||Bdir||3three|||", 1, "", ""},
        {"only line 1's first character is kept", three, "q<Enter>iXYZ<Down>x<F10><Esc><Esc>",
         "Xx||Acd \\||Bdir||3three|||", 1, "", ""},
        {"growing an entry moves the rest up", three,
         "q<Down><Enter>e<Down><Right><Right><Right>0123456789<F10><Esc><Esc>",
         "Acd \\||Bdir0123456789||3three|||", 1, "", ""},
        {"shrinking an entry moves the rest down", three,
         "q<Down><Enter>e<Down><Right><Del><Del><F10><Esc><Esc>", "Acd \\||Bd||3three|||", 1, "",
         ""},
        {"a new selection character on edit", three, "q<Enter>e<Del>C<F10><Esc><Esc>",
         "Ccd \\||Bdir||3three|||", 1, "", ""},
        {"Esc in the editor changes nothing", three, "q<Enter>e<Down>xx<Esc><Esc><Esc>", three, 0,
         "", ""},
        {"delete in the middle", three, "q<Down><Enter>d<Esc><Esc>", "Acd \\||3three|||", 1, "",
         ""},
        {"delete of the only entry ends the editor", "Acd \\|||", "q<Enter>d<Esc>", "|", 1, "", ""},
        {"digit 3 chooses the third entry of three", "3x||Ay||Bz|||", "q3d<Esc><Esc>", "3x||Ay|||",
         1, "", ""},
        {"3 chooses the entry 3 in a list of two", "Ay||3x|||", "q3d<Esc><Esc>", "Ay|||", 1, "",
         ""},
        {"accepted without a selection character: refused, the text kept", three,
         "q<Enter>i<Down>xyz<F10>Q<F10><Esc><Esc>", "Qxyz||Acd \\||Bdir||3three|||", 1, "1", ""},
        {"insert into fifty entries refused", fifty, "q<Enter>iZ<F10><Esc><Esc>", fifty, 0, "4",
         "Insufficient room, discarded"},
        {"edit among fifty entries still possible", fifty, "q<Enter>e<Down>ok<F10><Esc><Esc>",
         "0ok" + fifty.substr(1), 1, "", ""},
        {"Left leaves the operations menu and the list", three, "q<Enter><Left><Left><Esc>", three,
         0, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start_with(c.block);
        run_topics(c.keys);
        EXPECT_EQ(used_part(), c.expected);
        EXPECT_EQ(changes_made, c.changes);
        EXPECT_EQ(tone_kinds(), c.tones);
        EXPECT_EQ(reports.empty() ? "" : reports[0], c.report);
    }
}

// The used part may reach 499 bytes, never 500.
TEST(QuickLines, RoomEndsOneByteShortOfTheBlock)
{
    std::string block;
    for (int i = 0; i < 9; i++)
        block += std::string(1, (char)('a' + i)) + std::string(51, 'x') + "||"; // 54 bytes each
    block += "b|||";                                                            // 486 + 4
    for (int extra = 6; extra <= 7; extra++) {
        SCOPED_TRACE(extra);
        start_with(block);
        run_topics("q<Enter>iZ<Down>" + std::string(extra, 'y') + "<F10><Esc><Esc>");
        int stored = extra == 6;
        EXPECT_EQ(used_part().size(), stored ? 499u : 490u);
        EXPECT_EQ(reports.size(), stored ? 0u : 1u);
        EXPECT_EQ(changes_made, stored);
    }
}

// Blocks from a file that the editor would never write: nothing is read
// past the block, and what is not edited keeps its bytes.
TEST(QuickLines, BlocksFromAFile)
{
    const std::string long_line = "L" + std::string(70, 'w') + "||Bdir|||";
    const std::string two_strings = "Ab|c||Bdir|||";
    const std::string cut = "Text shown cut to fit; Esc keeps it whole";
    struct Case {
        const char *what;
        std::string block, keys, expected, report;
    };
    std::string sixty;
    for (int i = 0; i < 60; i++)
        sixty += std::string(1, (char)('0' + i)) + "||";
    const Case cases[] = {
        {"a long command left in the editor stays whole", long_line, "q<Enter>e<Esc><Esc><Esc>",
         long_line, cut},
        {"a long command accepted is cut to 59", long_line, "q<Enter>e<F10><Esc><Esc>",
         "L" + std::string(59, 'w') + "||Bdir|||", cut},
        {"a neighbour's edit keeps the long command", long_line,
         "q<Down><Enter>e<Down><Right><Right><Right>x<F10><Esc><Esc>",
         "L" + std::string(70, 'w') + "||Bdirx|||", ""},
        {"a second string left in the editor stays", two_strings, "q<Enter>e<Esc><Esc><Esc>",
         two_strings, cut},
        {"a second string goes when the entry is saved", two_strings, "q<Enter>e<F10><Esc><Esc>",
         "Ab||Bdir|||", cut},
        {"an entry running to the end, deleted", std::string(500, 'x'), "q<Enter>d<Esc>", "|", ""},
        {"an entry running to the end, replaced", std::string(500, 'x'),
         "q<Enter>e<Down>y<F10><Esc><Esc>", "xy" + std::string(58, 'x') + "|||", cut},
        {"entries past the fiftieth move with the rest", sixty + "|", "q<Enter>d<Esc><Esc>",
         sixty.substr(3) + "|", ""},
        {"entries past the fiftieth leave no room for an insert", sixty + "|",
         "q<Enter>iZ<F10><Esc><Esc>", sixty + "|", "Insufficient room, discarded"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start_with(c.block);
        run_topics(c.keys);
        EXPECT_EQ(used_part(), c.expected);
        EXPECT_EQ(reports.empty() ? "" : reports[0], c.report);
        EXPECT_LE(reports.size(), 1u);
    }
}

TEST(QuickLines, WindowsAndHelp)
{
    struct Case {
        const char *what, *block, *keys_in;
        int row, col;
        const char *help, *keys_out;
    };
    const Case cases[] = {
        {"list", three, "q", 8, 15, "Quick Line Setup", "<Esc><Esc>"},
        {"operations menu", three, "q<Enter>", 10, 20, "Keyboard Key Bindings", "<Esc><Esc><Esc>"},
        {"entry editor", three, "q<Enter><Enter>", 12, 25, "Quick Line Setup", "<Esc><Esc><Esc>"},
        {"entry editor of an empty block", "|", "q", 10, 25, "Quick Line Setup", "<Esc><Esc>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start_with(c.block);
        editor_session::expect_window_help(c.keys_in, c.row, c.col, c.help, c.keys_out);
    }
    // The list: the selection character in a column of its own, two spaces,
    // then the command line.
    start_with(three);
    push_keys("q");
    headless_push_check([] { EXPECT_EQ(session::screen_chars(9, 16, 7), "A  cd \\"); });
    run_topics("<Esc><Esc>");
}

} // namespace
