// The key-binding entry editor: the line grid's expansion and packing, and
// whole editing sessions on one binding driven by scripted keys.
#include "bindings/binding_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "binding_fixture.h"
#include "config/config_file.h"
#include "platform/memory.h"
#include "session_harness.h"

namespace {

using fixture::joined;
using fixture::line_list;
using session::start_program;

// Gives back a grid row as a std::string, so that EXPECT_EQ compares the text rather than two
// pointers.
std::string grid_row(int row) { return line_grid[row]; }

// The cases put the stops at 8, 10 and 20: a TAB in column 0, 8 or 10 adds nothing, one in columns
// 1 to 7 pads to 8, 9 pads to 10, and 11 to 19 pad to 20. For example " *.*" ends at column 4, so
// four spaces reach 8; "ALT-c" ends at 13, so seven spaces reach 20.
TEST(LineGrid, TabsExpandToTheirStops)
{
    struct Case {
        const char *what, *line, *row;
    };
    const Case cases[] = {
        {"default help line, keystroke at 8, text at 20", " *.*\tALT-c\tCopy",
         " *.*    ALT-c       Copy"},
        {"a TAB on the stop at 10 adds nothing", " ---\tF8\tRefresh", " ---    F8Refresh"},
        {"a TAB in column 0 adds nothing", "\tx", "x"},
        {"a TAB in column 8 adds nothing", "12345678\tx", "12345678x"},
        {"column 9 goes to 10", "123456789\tx", "123456789 x"},
        {"column 11 goes to 20", "12345678901\tx", "12345678901         x"},
        {"column 7 goes to 8", "1234567\tx", "1234567 x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string list = line_list(c.line);
        // A result of 1 means the line fit, and an empty row 1 shows that exactly one row was
        // filled.
        EXPECT_EQ(expand_line_list(list.c_str()), 1);
        EXPECT_EQ(grid_row(0), c.row);
        EXPECT_EQ(grid_row(1), "");
    }
}

// Lists larger than the grid come in cut, and say so.
TEST(LineGrid, OversizeListsAreCutToTheGrid)
{
    // Forty-five lines "0" to "44"; the grid keeps rows 0 to 39, so row 39 still holds "39" and
    // the result is 0.
    std::string lines;
    for (int i = 0; i < 45; i++)
        lines += (i ? "|" : "") + std::to_string(i);
    std::string many = line_list(lines);
    EXPECT_EQ(expand_line_list(many.c_str()), 0);
    EXPECT_EQ(grid_row(39), "39");

    // A line of 80 characters is cut to 67, and the line after it still starts on the next row.
    std::string wide = line_list(std::string(80, 'w') + "|next");
    EXPECT_EQ(expand_line_list(wide.c_str()), 0);
    EXPECT_EQ(grid_row(0), std::string(67, 'w'));
    EXPECT_EQ(grid_row(1), "next");

    // The TAB after 65 characters would pad past column 67, so only two of its spaces are kept,
    // the x is lost and the result reports the cut.
    std::string tabbed = line_list(std::string(65, 't') + "\tx");
    EXPECT_EQ(expand_line_list(tabbed.c_str()), 0);
    EXPECT_EQ(grid_row(0), std::string(65, 't') + "  ");

    // Exactly 67 characters is not a cut, and a null list also returns 1 and leaves the grid
    // empty.
    std::string exact = line_list(std::string(67, 'e'));
    EXPECT_EQ(expand_line_list(exact.c_str()), 1);
    EXPECT_EQ(expand_line_list(nullptr), 1);
    EXPECT_EQ(grid_row(0), "");
}

TEST(LineGrid, StoreKeepsRowsUpToTheLastNonBlankOne)
{
    struct Case {
        const char *what;
        std::vector<std::pair<int, const char *>> rows; // grid row, text
        std::string stored;                             // LineList bytes
    };
    // Thirty-nine single-space rows and then "z" is the stored form of a grid whose only text is
    // in row 39.
    std::string spaces_then_z;
    for (int i = 0; i < 39; i++)
        spaces_then_z += " |";
    spaces_then_z += "z";
    // clang-format off
    const Case cases[] = {
        {"empty grid: two NULs", {}, std::string("\0\0", 2)},
        {"row 0 only spaces stays", {{0, "   "}}, line_list("   ")},
        {"three lines, blank rows after them dropped", {{0, "a"}, {1, "b"}, {2, "c"}, {5, "   "}},
         line_list("a|b|c")},
        {"trailing spaces kept", {{0, "a  "}, {1, " b "}}, line_list("a  | b ")},
        {"an empty middle row becomes a space", {{0, "a"}, {2, "c"}}, line_list("a| |c")},
        {"an empty row 0 before text too", {{3, "d"}}, line_list(" | | |d")},
        {"row 39 counts", {{39, "z"}}, line_list(spaces_then_z)},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears any injected allocation failure left from an earlier test, so that the store can
        // allocate.
        fault_reset();
        // Empties the grid, so that each case sees only the rows it writes.
        expand_line_list(nullptr);
        for (auto &r : c.rows)
            strcpy(line_grid[r.first], r.second);
        // store_line_grid allocates the list into the slot, and far_free releases it after the
        // compare.
        char *slot = nullptr;
        ASSERT_EQ(store_line_grid(&slot), 1);
        // The stored list holds NUL bytes, so exactly its expected size is compared, not a C
        // string.
        size_t size = c.stored.size();
        EXPECT_EQ(std::string(slot, size), c.stored);
        far_free(slot);
    }
}

// The fields of one binding, as they are compared after a session.
struct Fields {
    // One binding's fields as plain values, with a defaulted ==, so that a whole binding is
    // checked in one EXPECT_EQ.
    std::string label, matchlist;
    KeyCode key;
    FlagWord flags;
    std::string commands, help;
    bool operator==(const Fields &) const = default;
};

// Lets gtest print a Fields when a comparison fails; the key and flags are shown in hex and the
// stream is set back to decimal afterwards.
std::ostream &operator<<(std::ostream &out, const Fields &f)
{
    return out << "{" << f.label << " / " << f.matchlist << " / " << std::hex << f.key << " / "
               << f.flags << std::dec << " / " << f.commands << " / " << f.help << "}";
}

Fields fields_of(const KeyBinding *b)
{
    // A null label or matchlist shows as "(null)", so null stays distinct from an empty text; both
    // line lists are joined into the "|" form the cases are written in.
    return {b->label ? b->label : "(null)",
            b->matchlist ? b->matchlist : "(null)",
            b->keystroke,
            b->flags,
            joined(b->command_set),
            joined(b->help_text)};
}

TEST(EntryEditor, SessionsOnOneBinding)
{
    const Fields old{"Old", "*.TXT", 0x120, 0x900, "a|b", " *.*\tALT-c\tCopy"};
    struct Case {
        const char *what, *keys;
        int accepted;
        uint16_t changes;
        Fields expected;
    };
    // Each copy of the old fields differs from it in the one field that its case changes; blanks
    // stays equal to old because the typed spaces fall in a blank row that is dropped.
    Fields label = old, match = old, three = old, blanks = old, tabs = old, mend = old, key = old,
           flags = old;
    label.label = "New";
    match.matchlist = "*.D* !*.DAT";
    three.commands = "a|b|third";
    tabs.help = " *.*    ALT-c       Copy";
    mend.help = tabs.help + "| |row two";
    key.key = 0x121;
    flags.flags = 0x100; // "Inhibit switch" kept, bit 11 dropped by the rebuilt word
    // clang-format off
    const Case cases[] = {
        {"Esc at once: not accepted", "<Esc>", 0, 0, old},
        {"Left leaves like Esc", "<Left>", 0, 0, old},
        {"a field left with Esc: accepted, unchanged", "L<Esc><Esc>", 1, 0, old},
        {"label saved", "LNew<Enter><Esc>", 1, 1, label},
        {"Right chooses the highlighted Label", "<Right>New<Enter><Esc>", 1, 1, label},
        {"Cancel changes by its digit undoes a saved label", "LNew<Enter>7", 0, 0, old},
        {"Cancel changes reached with Up from Label", "LNew<Enter><Up><Enter>", 0, 0, old},
        {"c is Command set, not Cancel changes", "c<Down><Down>third<F10><Esc>", 1, 1, three},
        {"matchlist upper-cased", "M*.d* !*.dat<Enter><Esc>", 1, 1, match},
        {"blank rows after the last line dropped", "c<Down><Down><Down>   <F10><Esc>", 1, 1,
         blanks},
        {"an abandoned command set changes nothing", "cx<Esc><Esc>", 1, 0, old},
        {"help tabs stored as spaces", "H<F10><Esc>", 1, 1, tabs},
        {"an empty middle row keeps the rows after it", "H<Down><Down>row two<F10><Esc>", 1, 1,
         mend},
        {"keystroke chosen by its key", "K<Alt+F><Enter><Esc>", 1, 1, key},
        {"keystroke picker left with Esc", "K<Alt+F><Esc><Esc>", 1, 0, old},
        {"flags left at once: normalised, not a change", "F<Esc><Esc>", 1, 0, flags},
        {"a flag value chosen is a change", "F1<Enter><Esc><Esc>", 1, 1, flags},
        {"every field, then Cancel changes",
         "LNew<Enter>Mx<Enter>K<Enter>cq<F10>Hq<F10>F2<Enter><Esc>7", 0, 0, old},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start_program(25);
        KeyBinding *b = fixture::make_binding(old.label.c_str(), old.key, old.flags,
                                              old.matchlist.c_str(), old.commands, old.help);
        // The marker as the next link shows that the editor leaves b's link to the next binding
        // untouched.
        KeyBinding marker{};
        b->next = &marker;
        session::push_keys(c.keys);
        EXPECT_EQ(edit_binding(b, b, 10), c.accepted);
        // No scripted key may be left over: the session has to end exactly where the script ends.
        EXPECT_EQ(headless_script_left(), 0u);
        EXPECT_EQ(fields_of(b), c.expected);
        EXPECT_EQ(changes_made, c.changes);
        EXPECT_EQ(b->next, &marker);
        // The marker lives on the stack, so it is unlinked before the binding is freed.
        b->next = nullptr;
        free_binding(b);
    }
}

// A new binding opened with no old entry takes the default key 0x11E and flags 0x20401 when
// accepted, and this still counts as no change.
TEST(EntryEditor, NewEntryStartsFromTheDefaults)
{
    start_program(25);
    session::push_keys("L<Esc><Esc>");
    KeyBinding *b = new_binding();
    ASSERT_EQ(edit_binding(nullptr, b, 10), 1);
    EXPECT_EQ(fields_of(b), (Fields{"", "", 0x11E, 0x20401, "", ""}));
    EXPECT_EQ(changes_made, 0);
    free_binding(b);

    // Cancelling a new entry with 7 leaves all four of its texts null.
    session::push_keys("K<Esc>7");
    b = new_binding();
    ASSERT_EQ(edit_binding(nullptr, b, 10), 0);
    EXPECT_TRUE(!b->label && !b->matchlist && !b->command_set && !b->help_text);
    free_binding(b);
    EXPECT_EQ(headless_script_left(), 0u);
}

// A working copy that cannot be made whole opens nothing and leaves the
// entry as it was: each of its four copies failed in turn.
TEST(EntryEditor, NoWorkingCopyLeavesTheEntryAlone)
{
    const Fields old{"Old", "*.TXT", 0x120, 0x900, "a|b", "h"};
    // The working copy makes two near and two far allocations; each case fails the first or the
    // second of one kind.
    const struct {
        bool far;
        long n;
    } failures[] = {{false, 1}, {false, 2}, {true, 1}, {true, 2}};
    for (auto f : failures) {
        SCOPED_TRACE((f.far ? "far " : "near ") + std::to_string(f.n));
        start_program(25);
        fixture::catch_reports();
        KeyBinding *b = fixture::make_binding(old.label.c_str(), old.key, old.flags,
                                              old.matchlist.c_str(), old.commands, old.help);
        // Injects the failure just before editing, and fault_reset lifts it straight after, so
        // that the checks and free_binding run with normal allocation.
        f.far ? fault_far_alloc_at(f.n) : fault_near_alloc_at(f.n);
        EXPECT_EQ(edit_binding(b, b, 10), 0);
        fault_reset();
        // Detaches the report collector before the texts it gathered are read.
        report_error_hook = nullptr;
        EXPECT_EQ(fixture::report_texts(), "Memory shortage, update ignored");
        EXPECT_EQ(fields_of(b), old);
        EXPECT_EQ(changes_made, 0);
        free_binding(b);
    }
}

// Texts too large for the editor's fields are shown cut after a notice; the
// cut text is stored only when saved.
TEST(EntryEditor, OversizeFieldsAreCutOnlyWhenSaved)
{
    const std::string long_label(40, 'L'), long_match(70, 'm');
    std::string lines;
    for (int i = 0; i < 45; i++)
        lines += (i ? "|" : "") + std::to_string(i);
    // The first forty lines, "0" to "39", which is all that the grid holds.
    std::string first40 = lines.substr(0, lines.find("|40"));
    struct Case {
        const char *keys;
        Fields expected;
        uint16_t changes;
    };
    const Fields whole{long_label, long_match, 0x11E, 0, lines, ""};
    Fields label = whole, match = whole, commands = whole;
    // A label is cut to 31 characters and a matchlist to 63; a saved matchlist is also
    // upper-cased, so the m's come back as M's.
    label.label = std::string(31, 'L');
    match.matchlist = std::string(63, 'M');
    commands.commands = first40;
    // clang-format off
    const Case cases[] = {
        {"L<Esc><Esc>", whole, 0},         {"L<Enter><Esc>", label, 1},
        {"M<Enter><Esc>", match, 1},       {"c<Esc><Esc>", whole, 0},
        {"c<F10><Esc>", commands, 1},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        start_program(25);
        fixture::catch_reports();
        KeyBinding *b =
            fixture::make_binding(long_label.c_str(), 0x11E, 0, long_match.c_str(), lines);
        session::push_keys(c.keys);
        EXPECT_EQ(edit_binding(b, b, 10), 1);
        report_error_hook = nullptr;
        // The notice appears in every case, including those left with Esc, where the text is kept
        // whole and no change is counted.
        EXPECT_EQ(fixture::report_texts(), "Text shown cut to fit; Esc keeps it whole");
        EXPECT_EQ(fields_of(b), c.expected);
        EXPECT_EQ(changes_made, c.changes);
        free_binding(b);
    }
}

// Each binding is one record of the file. An edit that would take its
// record past what a record holds is refused, so that every later save
// does not fail on it; an edit that fills the record exactly is kept.
TEST(EntryEditor, EditsThatWouldOutgrowTheRecordAreRefused)
{
    // Record: 6 + "Old" 4 + "*" 2 + 2 + "a" 3 + 2 + help, ten bytes short.
    size_t remaining = RECORD_PAYLOAD_MAX - 10 - 19 - 1; // the help's lines with their NULs
    // Fills the help so that the record ends exactly ten bytes short of full; each 49-character
    // line plus its separator takes 50 bytes.
    std::string help;
    // The loop stops while at least two bytes are left, so the last line has at least one
    // character. For example, 101 bytes left become one 50-byte line and then 50 h's plus a NUL.
    while (remaining >= 52) {
        help += std::string(49, 'h') + "|";
        remaining -= 50;
    }
    help += std::string(remaining - 1, 'h');
    const Fields old{"Old", "*", 0x11E, 0, "a", help};
    Fields commands = old, label = old;
    commands.commands = "a" + std::string(10, 'x');
    label.label = std::string(13, 'y'); // a typed text replaces the field's
    const std::string refused = "Insufficient room, discarded";
    struct Case {
        std::string keys;
        Fields expected;
        uint16_t changes;
        std::string reports;
    };
    // Ten extra bytes fill the record exactly and are kept, while eleven are refused. A command
    // set of "a" plus 11 x's is too large, and so is a label of 14 y's replacing "Old". A
    // matchlist of 12 z's replacing "*" adds 11 bytes and is also refused.
    const Case cases[] = {
        {"c<Right>" + std::string(11, 'x') + "<F10><Esc>", old, 0, refused},
        {"c<Right>" + std::string(10, 'x') + "<F10><Esc>", commands, 1, ""},
        {"L" + std::string(14, 'y') + "<Enter><Esc>", old, 0, refused},
        {"L" + std::string(13, 'y') + "<Enter><Esc>", label, 1, ""},
        {"M" + std::string(12, 'z') + "<Enter><Esc>", old, 0, refused},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        start_program(25);
        fixture::catch_reports();
        KeyBinding *b = fixture::make_binding("Old", 0x11E, 0, "*", "a", help);
        session::push_keys(c.keys.c_str());
        // A refused edit still leaves the session accepted; it only discards the field, reports it
        // and counts no change.
        EXPECT_EQ(edit_binding(b, b, 10), 1);
        report_error_hook = nullptr;
        EXPECT_EQ(headless_script_left(), 0u);
        EXPECT_EQ(fixture::report_texts(), c.reports);
        EXPECT_TRUE(fields_of(b) == c.expected)
            << b->label << " / " << b->matchlist << " / " << joined(b->command_set);
        EXPECT_EQ(changes_made, c.changes);
        free_binding(b);
    }
}

} // namespace
