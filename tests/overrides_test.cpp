// The command-override editor, reached through the topic menu with scripted
// keys on the headless machine.
#include "config/overrides.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/lists.h"
#include "editor_sessions.h"

namespace {

using editor_session::expect_frame_at;
using editor_session::reports;
using editor_session::run_topics;
using session::push_keys;
using session::tone_kinds;

struct Entry {
    const char *name;
    FlagWord flags;
};

// The list as "name=flags" in hex, one entry after the other.
std::string describe(const CommandOverride *entry)
{
    std::string text;
    for (; entry; entry = entry->next) {
        char one[40];
        snprintf(one, sizeof one, "%s%s=%x", text.empty() ? "" : " ", entry->program_name,
                 (unsigned)entry->flags);
        text += one;
    }
    return text;
}

std::string listed(void) { return describe(config.overrides); }

int list_length(void)
{
    int n = 0;
    for (const CommandOverride *entry = config.overrides; entry; entry = entry->next)
        n++;
    return n;
}

// A started program whose override list holds exactly these entries and
// which has nothing held from an earlier Cut.
void start_with(std::initializer_list<Entry> entries)
{
    editor_session::start();
    free_lists();
    CommandOverride **tail = &config.overrides;
    for (const Entry &e : entries) {
        CommandOverride *node = new_override();
        strcpy(node->program_name, e.name);
        node->flags = e.flags;
        append_override(&tail, node);
        config.override_count++;
    }
    if (cut_override)
        free_override(cut_override);
    cut_override = nullptr;
}

const std::initializer_list<Entry> three = {{"a.com", 0x1}, {"b.com", 0x2}, {"tree.exe", 0x10900}};

// "o" opens the list from the topic menu; Enter on an entry opens the
// operations menu, whose hot letters are e, i, p and c; in the entry menu
// f, p and c choose Flags, Program name and Cancel changes.
TEST(Overrides, Operations)
{
    struct Case {
        const char *what;
        const char *keys;
        const char *list;
        uint16_t changes;
        const char *tones;
    };
    const Case cases[] = {
        {"insert on the second entry goes between the first two",
         "o<Down><Enter>ipedit.com<Enter>fw2<Esc><Esc><Esc><Esc>",
         "a.com=1 edit.com=24401 b.com=2 tree.exe=10900", 1, ""},
        {"insert left at once adds the empty entry without a change", "o<Enter>i<Esc><Esc><Esc>",
         "=20401 a.com=1 b.com=2 tree.exe=10900", 0, ""},
        {"insert cancelled adds nothing", "o<Enter>ipx.com<Enter>c<Esc><Esc>",
         "a.com=1 b.com=2 tree.exe=10900", 0, ""},
        {"a name is cut to 12 characters", "o<Enter>ipabcdefghijklmnop<Enter><Esc><Esc><Esc>",
         "abcdefghijkl=20401 a.com=1 b.com=2 tree.exe=10900", 1, "1111"},
        {"a flag change kept", "o<Enter>efw2<Esc><Esc><Esc><Esc>",
         "a.com=4001 b.com=2 tree.exe=10900", 1, ""},
        {"a flag change cancelled", "o<Enter>efw2<Esc>c<Esc><Esc>",
         "a.com=1 b.com=2 tree.exe=10900", 0, ""},
        {"flag menu left at once: nothing changes", "o<Enter>ef<Esc><Esc><Esc><Esc>",
         "a.com=1 b.com=2 tree.exe=10900", 0, ""},
        {"name accepted unchanged normalises the word", "o<End><Enter>ep<Enter><Esc><Esc><Esc>",
         "a.com=1 b.com=2 tree.exe=10100", 1, ""},
        {"a new name replaces the old",
         "o<Enter>ep<Del><Del><Del><Del><Del>x.bat<Enter><Esc><Esc><Esc>",
         "x.bat=1 b.com=2 tree.exe=10900", 1, ""},
        {"paste with nothing cut sounds and changes nothing", "o<Enter>p<Esc><Esc>",
         "a.com=1 b.com=2 tree.exe=10900", 0, "1"},
        {"cut, then paste twice", "o<Enter>c<Enter>p<Enter>p<Esc><Esc>",
         "a.com=1 a.com=1 b.com=2 tree.exe=10900", 1, ""},
        {"cut of the last entry moves the highlight to the first",
         "o<End><Enter>c<Enter>p<Esc><Esc>", "tree.exe=10900 a.com=1 b.com=2", 1, ""},
        {"Left leaves each level", "o<Enter>e<Left><Enter><Left><Left><Left>",
         "a.com=1 b.com=2 tree.exe=10900", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start_with(three);
        run_topics(c.keys);
        EXPECT_EQ(listed(), c.list);
        EXPECT_EQ(config.override_count, list_length());
        EXPECT_EQ(changes_made, c.changes);
        EXPECT_EQ(tone_kinds(), c.tones);
        EXPECT_TRUE(reports.empty());
    }
}

TEST(Overrides, EmptyListStartsWithInsert)
{
    start_with({});
    // The entry menu of a new entry comes at once, two rows below the topic
    // menu's bar and ten columns in; Cancel changes returns to the topics.
    push_keys("o");
    headless_push_check([] {
        expect_frame_at(10, 25);
        EXPECT_TRUE(session::screen_shows("Cancel changes"));
    });
    run_topics("c<Esc>");
    EXPECT_EQ(listed(), "");
    EXPECT_EQ(changes_made, 0);

    // Esc keeps the new entry, and the list shows it.
    push_keys("o<Esc>");
    headless_push_check([] { expect_frame_at(8, 15); });
    run_topics("<Esc><Esc>");
    EXPECT_EQ(listed(), "=20401");
    EXPECT_EQ(config.override_count, 1);
}

TEST(Overrides, CutOfTheOnlyEntryEndsTheEditorAndIsKept)
{
    start_with({{"only.exe", 0x4000}});
    // Cut empties the list and comes back to the topic menu at once.
    run_topics("o<Enter>c<Esc>");
    EXPECT_EQ(listed(), "");
    EXPECT_EQ(changes_made, 1);
    ASSERT_NE(cut_override, nullptr);
    // The next visit starts with Insert; once an entry is there the cut one
    // can be pasted back before it.
    run_topics("opnew.com<Enter><Esc><Enter>p<Esc><Esc>");
    EXPECT_EQ(listed(), "only.exe=4000 new.com=20401");
    EXPECT_EQ(describe(cut_override), "only.exe=4000");
}

TEST(Overrides, NoMemoryForANode)
{
    // Insert: the report, and the list as it was. The fault is armed while
    // the operations menu waits, so allocation 1 is the node; allocation 2
    // is the entry menu's window, and without it the user was never asked,
    // so no empty entry is added either.
    for (long at : {1, 2}) {
        SCOPED_TRACE(at);
        start_with(three);
        push_keys("o<Enter>");
        headless_push_check([at] { fault_near_alloc_at(at); });
        run_topics("i<Esc><Esc>");
        EXPECT_EQ(listed(), "a.com=1 b.com=2 tree.exe=10900");
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], "Memory shortage, update ignored");
        EXPECT_EQ(changes_made, 0);
    }

    // The list itself: the report, and back to the topic menu.
    start_with(three);
    headless_push_check([] { fault_near_alloc_at(1); });
    run_topics("o<Esc>");
    EXPECT_EQ(listed(), "a.com=1 b.com=2 tree.exe=10900");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Memory shortage, update ignored");

    // Paste: nothing happens and nothing is said.
    start_with(three);
    push_keys("o<Enter>c<Enter>");
    headless_push_check([] { fault_near_alloc_at(1); });
    run_topics("p<Esc><Esc>");
    EXPECT_EQ(listed(), "b.com=2 tree.exe=10900");
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(tone_kinds(), "");
}

// The list is one record of the file. A list that fills it (652 names of
// 12 characters and one of 1: 5 bytes left) takes no change that a save
// could not write: Insert, a Paste too many and a longer name are refused.
TEST(Overrides, TheListNeverOutgrowsItsRecord)
{
    struct Case {
        const char *what;
        const char *keys;
        int reports;
        int count;
        const char *last; // the last entry's name afterwards
        uint16_t changes;
    };
    const Case cases[] = {
        {"insert", "o<Enter>i<Esc><Esc>", 1, 653, "x", 0},
        {"a longer name", "o<End><Enter>epabcdefghijk<Enter><Esc><Esc><Esc>", 1, 653, "x", 0},
        {"a flag change of the same entry", "o<End><Enter>efw2<Esc><Esc><Esc><Esc>", 0, 653, "x",
         1},
        {"cut, then paste twice", "o<End><Enter>c<Enter>p<Enter>p<Esc><Esc>", 1, 653,
         "abcdefgh.exe", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start_with({});
        CommandOverride **tail = &config.overrides;
        for (int i = 0; i < 653; i++) {
            CommandOverride *node = new_override();
            strcpy(node->program_name, i < 652 ? "abcdefgh.exe" : "x");
            append_override(&tail, node);
            config.override_count++;
        }
        ASSERT_EQ(override_record_size(), (size_t)RECORD_PAYLOAD_MAX - 5);
        run_topics(c.keys);
        EXPECT_EQ(reports, std::vector<std::string>(c.reports, "Insufficient room, discarded"));
        EXPECT_EQ(list_length(), c.count);
        EXPECT_EQ(config.override_count, c.count);
        const CommandOverride *last = config.overrides;
        while (last->next)
            last = last->next;
        EXPECT_STREQ(last->program_name, c.last);
        EXPECT_EQ(changes_made, c.changes);
        EXPECT_LE(override_record_size(), (size_t)RECORD_PAYLOAD_MAX);
    }
}

TEST(Overrides, WindowsAndHelp)
{
    struct Case {
        const char *what;
        const char *keys_in;
        int row, col;
        const char *help;
        const char *keys_out;
    };
    // With every bar on its first line: list at row 8, operations menu at
    // 10, entry menu at 12, flag menu at 14, value menu at 16; the name
    // field opens below the entry menu's second line.
    const Case cases[] = {
        {"list", "o", 8, 15, "Command Overrides", "<Esc><Esc>"},
        {"operations menu", "o<Enter>", 10, 20, "Command Overrides", "<Esc><Esc><Esc>"},
        {"entry menu", "o<Enter><Enter>", 12, 25, "Command Overrides", "<Esc><Esc><Esc>"},
        {"flag menu", "o<Enter><Enter><Enter>", 14, 30, "Flag Settings", "<Esc><Esc><Esc><Esc>"},
        {"value menu", "o<Enter><Enter><Enter><Enter>", 16, 35, "Flag Settings",
         "<Esc><Esc><Esc><Esc><Esc>"},
        {"program name", "o<Enter><Enter><Down><Enter>", 15, 30, "Command Overrides",
         "<Esc><Esc><Esc><Esc>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start_with(three);
        editor_session::expect_window_help(c.keys_in, c.row, c.col, c.help, c.keys_out);
        EXPECT_EQ(changes_made, 0);
    }
}

} // namespace
