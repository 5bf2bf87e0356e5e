// The default configuration, the text copies and the list freeing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "config/config.h"
#include "config/defaults.h"
#include "config/lists.h"
#include "config/text_copy.h"
#include "platform/faults.h"
#include "platform/memory.h"
#include "toolkit/error_report.h"

namespace {

// Each (kind, text) pair handed to report_error_hook is kept here; it is shared by every test, so
// each one clears it before use.
std::vector<std::pair<int, std::string>> reports; // what report_error was asked to show

// Installed as report_error_hook, so a test can check which errors were reported and in what
// order, with nothing shown.
void record_report(int kind, const char *text) { reports.emplace_back(kind, text); }

class ConfigDefaults : public ::testing::Test {
protected:
    // The order matters: the hook and a fault reset come before set_defaults, so that no fault
    // left armed by an earlier test fires while the default lists are built, and any report made
    // during the build is caught.
    void SetUp() override
    {
        reports.clear();
        report_error_hook = record_report;
        fault_reset();
        set_defaults();
    }
    // Frees both lists, so the next SetUp builds them from nothing.
    void TearDown() override
    {
        fault_reset();
        free_lists();
        report_error_hook = nullptr;
    }
};

// The lines of a LineList.
std::vector<std::string> lines_of(const char *list)
{
    std::vector<std::string> lines;
    // Walks the NUL-terminated lines until an empty line or a null list. For example, "A\0B\0\0"
    // gives {"A", "B"}. An empty line in the middle ends the walk early.
    for (const char *at = list; at && *at; at += strlen(at) + 1)
        lines.emplace_back(at);
    return lines;
}

KeyBinding *binding_at(int index)
{
    KeyBinding *binding = config.bindings;
    // Index 0 is the head. The result is nullptr when the list is shorter than index + 1.
    while (binding && index-- > 0)
        binding = binding->next;
    return binding;
}

int list_length(const KeyBinding *binding)
{
    int count = 0;
    // Counts the nodes themselves, so a binding_count that disagrees with the list is caught.
    for (; binding; binding = binding->next)
        count++;
    return count;
}

TEST_F(ConfigDefaults, ListsAndTextsAfterStart)
{
    EXPECT_EQ(config.override_count, 11);
    EXPECT_EQ(config.binding_count, 48);
    EXPECT_EQ(list_length(config.bindings), 48);
    std::vector<std::pair<std::string, FlagWord>> overrides;
    for (CommandOverride *entry = config.overrides; entry; entry = entry->next)
        overrides.emplace_back(entry->program_name, entry->flags);
    ASSERT_EQ(overrides.size(), 11u);
    // Checks the first entry, a middle one and the last one, which fixes the order of the list as
    // well as its length.
    EXPECT_EQ(overrides.front(), std::make_pair(std::string("cls"), FlagWord(0x4)));
    EXPECT_EQ(overrides[4], std::make_pair(std::string("lomb.exe"), FlagWord(0x30404)));
    EXPECT_EQ(overrides.back(), std::make_pair(std::string("zu.exe"), FlagWord(0x30404)));

    EXPECT_STREQ(config.default_command, "view.exe \004f -xI");
    EXPECT_EQ(config.default_command_flags, 0x900u);
    EXPECT_STREQ(config.banner, "The Quarvel Hennick ");
    EXPECT_STREQ(config.sort_formats[3], "");
    EXPECT_STREQ(config.sort_labels[1], "Date-name");
    EXPECT_STREQ(config.sort_formats[1], "rdn");
    EXPECT_STREQ(config.display_formats[5], "/n.x m'/'d'/'y tC");
    EXPECT_STREQ(config.display_formats[6], "c \\n.x");
    EXPECT_EQ(config.color_tables[1][0], 0x1E);
    EXPECT_EQ(config.color_tables[2][13], 0x70);
}

// Rows where a slip in escapes or line breaks would go unnoticed elsewhere.
TEST_F(ConfigDefaults, BindingRows)
{
    // Describes one expected binding. index counts from 0, and the two LineLists are compared line
    // by line through lines_of.
    struct Row {
        int index;
        const char *label;
        KeyCode keystroke;
        FlagWord flags;
        const char *matchlist;
        std::vector<std::string> command_set;
        std::vector<std::string> help_text;
    };
    // clang-format off
    const Row rows[] = {
        {0, "Select all entries", 0x0420, 0, "", {"sel @ *.*"},
         {" ", "                   -------------------------------", " ",
          "    CONFIGURED COMMANDS", " ", "Match   Keystroke   Description",
          "------  ----------  -----------------------------------------",
          " ---\tCTRL-SPACE\tSelect/deselect all files"}},
        {6, "KBD> COPY", 0x012E, 0x1, "*.*", {"m*n p COPY \x04\x04" "f "},
         {" *.*\tALT-c\tKbd template : COPY selected file(s)"}},
        {20, "Change directory", 0x000D, 0x11, "*.*", {"cd \x04" "d:\x04" "p\\\x04" "n.\x04" "x"},
         {" dir\tRETURN\tChange Directory"}},
        {21, "Execute .EXE file", 0x000D, 0x8, "*.EXE *.COM *.BAT", {"\x04" "f"},
         {"*.EXE\tRETURN\tStart executable file (also *.COM and *.BAT)"}},
        {36, "Invoke popup window (F2)", 0x013C, 0, "", {"m*n w"}, {}},
        {39, "Execute quick cmd", 0x0141, 0x8, "", {"m*n X"}, {}},
        {44, "Batch ref - CTRL RETURN", 0x000A, 0x8, "*.*",
         {"m*n f MVNC-\x04" "x.BAT \x04" "f \x04" "d:\x04" "p\\\x04" "n.\x04" "x \x04" "d \x04"
          "p \x04" "n \x04" "x"},
         {"*.xxx\tCTRL-RET\tInitiate MVNC-xxx.BAT, or VIEW if not found"}},
        {47, "Batch ref - CTRL LETTER", 0xFFFE, 0x8, "", {"m*n x MVN-CTL\x04" "c.BAT \x04" "f"},
         {" ---\tCTRL-letter\tInitiate MVN-CTLx.BAT if available"}},
    };
    // clang-format on
    for (const Row &row : rows) {
        // Numbers the bindings from 1 in failure messages.
        SCOPED_TRACE(row.index + 1);
        KeyBinding *binding = binding_at(row.index);
        ASSERT_NE(binding, nullptr);
        EXPECT_STREQ(binding->label, row.label);
        EXPECT_EQ(binding->keystroke, row.keystroke);
        EXPECT_EQ(binding->flags, row.flags);
        EXPECT_STREQ(binding->matchlist, row.matchlist);
        EXPECT_EQ(lines_of(binding->command_set), row.command_set);
        EXPECT_EQ(lines_of(binding->help_text), row.help_text);
    }
    // The eight help lines with their NULs take 217 bytes, and the closing empty line adds 1,
    // giving 218.
    EXPECT_EQ(text_measure(binding_at(0)->help_text, SHAPE_LINE_LIST), 218u);
}

// Every default binding holds one command line and (apart from three) one
// help line; duplicate keys are allowed only where the matchlists differ.
TEST_F(ConfigDefaults, EveryRowHasItsLines)
{
    int index = 0;
    for (KeyBinding *binding = config.bindings; binding; binding = binding->next, index++) {
        SCOPED_TRACE(index + 1);
        EXPECT_EQ(lines_of(binding->command_set).size(), 1u);
        // Binding 0 carries the eight-line heading of the help screen, and bindings 36 and 39 have
        // no help text.
        size_t help = index == 0 ? 8 : (index == 36 || index == 39) ? 0 : 1;
        EXPECT_EQ(lines_of(binding->help_text).size(), help);
    }
}

TEST_F(ConfigDefaults, SecondCallRebuildsAndKeepsStartupArgsAndQuickLines)
{
    strcpy(config.startup_args, "-x");
    quick_lines[0] = 'a';
    quick_lines[1] = 'b';
    // If set_defaults kept this count instead of recounting, the checks below would see 3.
    config.binding_count = 3; // a stale count must not survive
    strcpy(config.banner, "changed");
    set_defaults();
    EXPECT_EQ(config.override_count, 11);
    EXPECT_EQ(config.binding_count, 48);
    EXPECT_EQ(list_length(config.bindings), 48);
    EXPECT_STREQ(config.banner, "The Quarvel Hennick ");
    EXPECT_STREQ(config.startup_args, "-x");
    EXPECT_EQ(quick_lines[0], 'a');
    // TearDown does not reset these two globals, so the test clears them itself.
    config.startup_args[0] = 0;
    memset(quick_lines, 0, sizeof quick_lines);
}

TEST_F(ConfigDefaults, FreeListsEmptiesBothEvenWithAbsentTexts)
{
    // Frees the command set and nulls it, which leaves a node with an absent text; free_lists must
    // still empty both lists.
    far_free(config.bindings->command_set);
    config.bindings->command_set = nullptr; // a LineList that could not be loaded
    free_lists();
    EXPECT_EQ(config.bindings, nullptr);
    EXPECT_EQ(config.overrides, nullptr);
    EXPECT_EQ(config.binding_count, 0);
    EXPECT_EQ(config.override_count, 0);
}

TEST(TextCopy, Measures)
{
    struct Case {
        std::string bytes;
        int shape;
        size_t measure;
    };
    // A line list is measured through its closing empty line, while a string stops at its first
    // NUL. "A\0B\0\0" is 5 as a list and 2 as a string. In "ab\0\0x\0\0" the list ends after 4
    // bytes, so "x" is outside it.
    const Case cases[] = {
        {std::string("A\0B\0\0", 5), SHAPE_LINE_LIST, 5},
        {std::string("A\0B\0\0", 5), SHAPE_STRING, 2},
        {std::string("\0", 1), SHAPE_LINE_LIST, 1},
        {std::string("\0", 1), SHAPE_STRING, 1},
        {std::string("ab\0\0x\0\0", 7), SHAPE_LINE_LIST, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(text_measure(c.bytes.data(), c.shape), c.measure);
        // With end placed just past the last byte, the bounded measure agrees with the unbounded
        // one.
        EXPECT_EQ(text_measure_within(c.bytes.data(), c.bytes.data() + c.bytes.size(), c.shape),
                  (long)c.measure);
        char *cursor = const_cast<char *>(c.bytes.data());
        // The cursor must end up exactly c.measure bytes further on, and the block must hold those
        // same bytes.
        char *block = take_text(1, &cursor, c.shape);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(cursor - c.bytes.data(), (long)c.measure);
        EXPECT_EQ(memcmp(block, c.bytes.data(), c.measure), 0);
        // Blocks from take_text go back to the near heap, and blocks from take_text_far go back to
        // the far heap.
        near_free(block);
    }
    // A null text measures as an empty line list: one NUL.
    EXPECT_EQ(text_measure(nullptr, SHAPE_LINE_LIST), 1u);
}

TEST(TextCopy, AbsentSourceCopiesAsEmpty)
{
    char *block = nullptr;
    // An absent source still yields a one-byte empty text, not a null block.
    ASSERT_EQ(copy_text(&block, SHAPE_STRING, nullptr), 1);
    EXPECT_EQ(block[0], 0);
    near_free(block);
    ASSERT_EQ(copy_text_far(&block, SHAPE_LINE_LIST, nullptr), 1);
    EXPECT_EQ(block[0], 0);
    far_free(block);
}

TEST(TextCopy, PrefixedTakeAndPutAreInverse)
{
    // A 16-bit little-endian length of 5 comes first, then "A\0B\0\0". The trailing 'z' lies
    // outside the length, so a take stops at offset 7.
    char buffer[16] = {5, 0, 'A', 0, 'B', 0, 0, 'z'};
    char *cursor = buffer;
    char *list = take_text_far(1, 1, &cursor, SHAPE_LINE_LIST);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(cursor - buffer, 7);
    EXPECT_EQ(lines_of(list), (std::vector<std::string>{"A", "B"}));

    char out[16];
    memset(out, 'x', sizeof out);
    char *at = out;
    // Writes the length word and then the list, 2 + 5 = 7 bytes, the same as the buffer. A null
    // list is written as length 1 followed by one NUL, which is 3 bytes.
    put_text_far(1, &at, SHAPE_LINE_LIST, list);
    EXPECT_EQ(at - out, 7);
    EXPECT_EQ(memcmp(out, buffer, 7), 0);
    at = out;
    put_text_far(1, &at, SHAPE_LINE_LIST, nullptr);
    EXPECT_EQ(at - out, 3);
    EXPECT_EQ(memcmp(out, "\x01\x00\x00", 3), 0);
    far_free(list);

    cursor = buffer; // without advance the cursor stays
    list = take_text_far(1, 0, &cursor, SHAPE_LINE_LIST);
    EXPECT_EQ(cursor, buffer);
    far_free(list);
}

// Outside input: whatever the bytes say, the block is a complete text and
// nothing at or past `end` is read.
TEST(TextCopy, BoundedTakeCutsAndTerminates)
{
    // Among the cases, "\x09\x00ab\0" claims 9 bytes but holds 3, which gives {"ab"} and stops at
    // the end. A lone "\x05" is not even a full length word, so it gives an empty list and an
    // advance of 1. "\x02\x00xy" gives "xy", closed with a NUL that the input lacks.
    struct Case {
        std::string bytes; // all of them lie before `end`
        int prefixed;
        int shape;
        std::vector<std::string> lines;
        long advanced;
    };
    // clang-format off
    const Case cases[] = {
        {"abc", 0, SHAPE_STRING, {"abc"}, 3},
        {"", 0, SHAPE_STRING, {""}, 0},
        {std::string("a\0b", 3), 0, SHAPE_LINE_LIST, {"a", "b"}, 3},
        {std::string("a\0", 2), 0, SHAPE_LINE_LIST, {"a"}, 2},
        {std::string("\x09\x00" "ab\0", 5), 1, SHAPE_LINE_LIST, {"ab"}, 5},
        {std::string("\x00\x00", 2), 1, SHAPE_LINE_LIST, {}, 2},
        {std::string("\x05", 1), 1, SHAPE_LINE_LIST, {}, 1},
        {std::string("\x02\x00" "xy", 4), 1, SHAPE_LINE_LIST, {"xy"}, 4},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        // A heap copy of exactly these bytes, so that a read past them is
        // an address error under the sanitizers.
        char *bytes = (char *)malloc(c.bytes.size() + 1);
        memcpy(bytes, c.bytes.data(), c.bytes.size());
        char *end = bytes + c.bytes.size();
        char *cursor = bytes;
        int far = c.prefixed || c.shape == SHAPE_LINE_LIST;
        char *block = far ? take_text_far(c.prefixed, 1, &cursor, c.shape, end)
                          : take_text(1, &cursor, c.shape, end);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(cursor - bytes, c.advanced);
        // A string is wrapped as a one-line vector so that both shapes can be compared against
        // c.lines.
        if (c.shape == SHAPE_STRING)
            EXPECT_EQ(std::vector<std::string>{block}, c.lines);
        else
            EXPECT_EQ(lines_of(block), c.lines);
        far ? far_free(block) : near_free(block);
        free(bytes);
    }
}

TEST(TextCopy, ShortageOfNearAndFarMemory)
{
    // This is a plain TEST with no fixture, so the test installs the hook itself and removes it at
    // the end.
    reports.clear();
    report_error_hook = record_report;
    char buffer[] = {3, 0, 'A', 0, 0};
    // Skips the length word and takes "A" as an unprefixed string.
    char *cursor = buffer + 2;
    // When the first near allocation fails, take_text returns null, leaves the cursor where it was
    // and reports nothing.
    fault_near_alloc_at(1);
    EXPECT_EQ(take_text(1, &cursor, SHAPE_STRING), nullptr);
    EXPECT_EQ(cursor, buffer + 2);
    EXPECT_TRUE(reports.empty()); // the near copy fails silently

    cursor = buffer;
    // A failing far allocation also leaves the cursor untouched, but reports the memory shortage
    // exactly once, with kind 1.
    fault_far_alloc_at(1);
    EXPECT_EQ(take_text_far(1, 1, &cursor, SHAPE_LINE_LIST), nullptr);
    EXPECT_EQ(cursor, buffer);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::make_pair(1, std::string("Memory shortage, update ignored")));
    // Disarms the faults so that no later test meets them.
    fault_reset();
    report_error_hook = nullptr;
}

} // namespace
