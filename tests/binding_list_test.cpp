// The key-binding list editor: its operations and cursor rules driven by
// scripted keys on small lists, memory running out at each allocation of
// a paste and a new entry, and an edited binding saved and loaded back.
#include "bindings/binding_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "binding_fixture.h"
#include "config/config_file.h"
#include "session_harness.h"

namespace {

using fixture::list_labels;
using fixture::set_bindings;
using session::start_program;
using session::tone_kinds;

constexpr int16_t LIST_ROW = 12, LIST_COL = 15;

void run_list(const std::vector<const char *> &labels, const char *keys)
{
    start_program(25);
    fixture::drop_cut_binding();
    set_bindings(labels);
    headless_clear_tones();
    if (*keys) {
        session::push_keys(keys);
        edit_binding_list(LIST_ROW, LIST_COL);
    }
}

TEST(BindingList, OperationsAndCursor)
{
    struct Case {
        const char *what;
        std::vector<const char *> start;
        const char *keys, *labels, *cut, *tones;
        uint16_t changes;
    };
    // clang-format off
    const Case cases[] = {
        {"3 chooses the third entry at once", {"A", "B", "C"}, "3C<Esc>", "A,B", "C", "", 1},
        {"after a cut the follower is highlighted", {"A", "B", "C"}, "2C<Enter>C<Esc>", "A", "C",
         "", 1},
        {"after cutting the last entry the first is", {"A", "B", "C"}, "3C<Enter>C<Esc>", "B", "A",
         "", 1},
        {"insert before the first", {"A", "B"}, "1ILN<Enter><Esc><Esc>", "N,A,B", "", "", 1},
        {"the inserted entry takes the cursor", {"A", "B"}, "2ILN<Enter><Esc><Enter>C<Esc>", "A,B",
         "N", "", 1},
        {"append after the last; the cursor stays", {"A", "B"},
         "2ALN<Enter><Esc><Enter>C<Esc>", "A,N", "B", "", 1},
        {"a new entry left at once is not added", {"A"}, "1A<Esc><Esc>", "A", "", "", 0},
        {"a new entry cancelled is not added", {"A"}, "1ALN<Enter>7<Esc>", "A", "", "", 0},
        {"a new entry accepted unchanged is added", {"A"}, "1AL<Esc><Esc><Esc>", "A,", "", "", 0},
        {"paste with nothing cut: boundary tone", {"A"}, "1P<Esc>", "A", "", "1", 0},
        {"cut then paste twice", {"A", "B", "C"}, "1C<Enter>P<Enter>P<Esc>", "B,A,A,C", "A", "",
         1},
        {"the ops menu left returns to the list", {"A", "B"}, "2<Esc><Left>", "A,B", "", "", 0},
        {"Right chooses in the list", {"A", "B"}, "<Down><Right>C<Esc>", "A", "B", "", 1},
        {"edit changes the label in place", {"A", "B"}, "2ELX<Enter><Esc><Esc>", "A,X", "", "", 1},
        {"cutting the only entry ends the editor", {"A"}, "1C", "", "A", "", 1},
        {"an empty list starts a new entry", {}, "LN<Enter><Esc><Esc>", "N", "", "", 1},
        {"an empty list left at once stays empty", {}, "<Esc>", "", "", "", 0},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        run_list(c.start, c.keys);
        EXPECT_EQ(headless_script_left(), 0u);
        EXPECT_EQ(list_labels(), c.labels);
        EXPECT_EQ(std::string(cut_binding ? cut_binding->label : ""), c.cut);
        EXPECT_EQ(tone_kinds(), c.tones);
        EXPECT_EQ(changes_made, c.changes);
    }
    fixture::drop_cut_binding();
}

TEST(BindingList, PastedCopiesAreIndependent)
{
    run_list({"A", "B"}, "1C<Enter>P<Enter>P<Esc>");
    ASSERT_EQ(list_labels(), "B,A,A");
    KeyBinding *one = config.bindings->next, *two = one->next;
    for (const KeyBinding *copy : {one, two}) {
        EXPECT_NE(copy, cut_binding);
        EXPECT_NE(copy->label, cut_binding->label);
        EXPECT_NE(copy->matchlist, cut_binding->matchlist);
        EXPECT_NE(copy->command_set, cut_binding->command_set);
        EXPECT_NE(copy->help_text, cut_binding->help_text);
        EXPECT_EQ(fixture::joined(copy->command_set), "A cmd");
    }
    EXPECT_NE(one->label, two->label);
    EXPECT_NE(one->command_set, two->command_set);
    // Editing one copy leaves the other and the cut entry alone.
    session::push_keys("2ELZ<Enter><Esc><Esc>");
    edit_binding_list(LIST_ROW, LIST_COL);
    EXPECT_EQ(list_labels(), "B,Z,A");
    EXPECT_STREQ(cut_binding->label, "A");
    fixture::drop_cut_binding();
}

// Every field of a binding as one text, LineLists byte for byte.
std::string snapshot(const KeyBinding *b)
{
    auto list = [](const char *l) {
        return std::string(l ? l : "", text_measure(l, SHAPE_LINE_LIST));
    };
    return std::string(b->label) + "|" + b->matchlist + "|" + std::to_string(b->keystroke) + "|" +
           std::to_string(b->flags) + "|" + list(b->command_set) + "|" + list(b->help_text);
}

// A fresh directory made current for the test, removed afterwards.
struct TempDirectory {
    std::filesystem::path home = std::filesystem::current_path(), path;
    TempDirectory()
    {
        char pattern[] = "/tmp/mrvncfg-bindings-XXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        path = pattern;
        std::filesystem::current_path(path);
    }
    ~TempDirectory()
    {
        std::filesystem::current_path(home);
        std::filesystem::remove_all(path);
    }
};

TEST(BindingList, EveryFieldEditedSurvivesSaveAndLoad)
{
    TempDirectory directory;
    start_program(25);
    std::vector<std::string> before;
    for (KeyBinding *b = config.bindings; b; b = b->next)
        before.push_back(snapshot(b));
    ASSERT_EQ(before.size(), 48u);
    session::push_keys("1E"
                       "LEvery field changed<Enter>"
                       "M*.txt<Enter>"
                       "K<Alt+T><Enter>"
                       "c<Down>second line<F10>"
                       "H<Down>x<F10>"
                       "F32<Esc>"
                       "<Esc><Esc>");
    edit_binding_list(LIST_ROW, LIST_COL);
    EXPECT_EQ(headless_script_left(), 0u);
    EXPECT_EQ(changes_made, 1);
    ASSERT_EQ(save_config("EDITED.CFG"), 1);
    free_lists();
    set_defaults();
    ASSERT_EQ(load_config("EDITED.CFG"), 1);

    std::vector<std::string> after;
    for (KeyBinding *b = config.bindings; b; b = b->next)
        after.push_back(snapshot(b));
    ASSERT_EQ(after.size(), 48u);
    std::string help = before[0].substr(before[0].rfind('|') + 1);
    help[help.find(' ', 2)] = 'x'; // row 1 starts with spaces; its first one overtyped
    help.replace(help.find(" ---\t"), 16, " ---    CTRL-SPACE  "); // its tabs expanded
    EXPECT_EQ(after[0], "Every field changed|*.TXT|" + std::to_string(0x114) + "|2|" +
                            std::string("sel @ *.*\0second line\0\0", 23) + "|" + help);
    for (size_t i = 1; i < after.size(); i++)
        EXPECT_EQ(after[i], before[i]) << "binding " << i;
}

// The cut entry outlives the editor and a Load: it pastes into the list
// that the file brought.
TEST(BindingList, CutEntrySurvivesALoad)
{
    TempDirectory directory;
    run_list({"A", "B"}, "1C<Esc>");
    start_program(25);
    ASSERT_EQ(save_config("OTHER.CFG"), 1); // the defaults
    ASSERT_EQ(load_config("OTHER.CFG"), 1);
    ASSERT_STREQ(cut_binding->label, "A");
    session::push_keys("1P<Esc>");
    edit_binding_list(LIST_ROW, LIST_COL);
    EXPECT_STREQ(config.bindings->next->label, "A");
    EXPECT_EQ(config.binding_count, 49);
    fixture::drop_cut_binding();
}

// Runs choose, then arms the n-th near or far allocation to fail from the
// key after it on (the operation's own key), then the rest of the keys.
// Reports whether a shortage was reported. Whatever fails, the list must
// hold only complete entries and agree with its count (list_labels checks).
// The keys after an operation are chosen to do nothing in the list, should
// a failure bring it back early.
struct ShortageRun {
    bool reported;
    std::string labels;
};

ShortageRun run_short(bool far, long n, const std::vector<const char *> &start, const char *setup,
                      const char *choose, const char *keys)
{
    run_list(start, setup);
    fixture::catch_reports();
    changes_made = 0;
    session::push_keys(choose);
    headless_push_check([far, n] { far ? fault_far_alloc_at(n) : fault_near_alloc_at(n); });
    session::push_keys(keys);
    headless_set_fallback_key(0x011B); // Esc, should the list end with keys left
    edit_binding_list(LIST_ROW, LIST_COL);
    fault_reset();
    headless_set_fallback_key(0);
    report_error_hook = nullptr;
    ShortageRun run{false, list_labels()};
    for (auto &r : fixture::reports)
        run.reported |= r == std::make_pair(1, std::string("Memory shortage, update ignored"));
    return run;
}

// Each n from 1 on fails one allocation made after the operation's key.
// Windows that cannot save what lies beneath them still open, so some n
// fail nothing that shows; the shortages reported are counted.
TEST(BindingList, PasteShortOfMemoryAddsNothing)
{
    for (bool far : {false, true}) {
        int shortages = 0;
        for (long n = 1; n <= 12; n++) {
            SCOPED_TRACE((far ? "far " : "near ") + std::to_string(n));
            ShortageRun run = run_short(far, n, {"A", "B"}, "1C<Esc>", "1", "P<Esc><Esc>");
            EXPECT_EQ(changes_made, 1); // a paste is a change even when it fails
            if (run.labels == "B,A")
                continue; // the paste was made; the failure came later
            EXPECT_EQ(run.labels, "B");
            EXPECT_TRUE(run.reported);
            shortages++;
        }
        // near: record, label, matchlist; far: command set, help text
        EXPECT_EQ(shortages, far ? 2 : 3);
    }
    fixture::drop_cut_binding();
}

TEST(BindingList, NewEntryShortOfMemoryLeavesNoPartialEntry)
{
    for (bool far : {false, true}) {
        int refused = 0, label_kept = 0, commands_kept = 0;
        for (long n = 1; n <= 20; n++) {
            SCOPED_TRACE((far ? "far " : "near ") + std::to_string(n));
            ShortageRun run = run_short(far, n, {"A"}, "", "1", "ALN<F10>cx<F10><Esc><Esc>");
            if (!run.reported)
                continue;
            const char *commands = run.labels == "A" ? "" : config.bindings->next->command_set;
            if (run.labels == "A,N" && commands)
                continue; // the entry was made; the failure came later
            if (run.labels == "A") {
                refused++; // the record or the working copy
            } else if (run.labels == "A,") {
                label_kept++; // the typed label could not be stored
                EXPECT_EQ(fixture::joined(commands), "x");
            } else {
                EXPECT_EQ(run.labels, "A,N");
                EXPECT_EQ(commands, nullptr); // the command set could not be stored
                commands_kept++;
            }
        }
        EXPECT_EQ(refused, far ? 0 : 3);
        EXPECT_EQ(label_kept, far ? 0 : 1);
        EXPECT_EQ(commands_kept, far ? 1 : 0);
    }
}

// A file holds at most 32,767 bindings: the reader drops any beyond. The
// editor adds none past that number, so that what it saves loads back
// whole and the count never wraps.
TEST(BindingList, NoEntryPastTheCountAFileCanHold)
{
    const std::vector<const char *> full(32767, "A");
    struct Case {
        const char *what, *keys;
        int16_t count;
        const char *reports;
    };
    const Case cases[] = {
        {"insert refused before the entry editor opens", "1I<Esc>", 32767,
         "Insufficient room, discarded"},
        {"append refused", "1A<Esc>", 32767, "Insufficient room, discarded"},
        {"a paste back into the cut place, then one too many", "1C<Enter>P<Enter>P<Esc>", 32767,
         "Insufficient room, discarded"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        run_list(full, "");
        fixture::catch_reports();
        headless_set_fallback_key(0x011B); // Esc, should the keys not suffice
        session::push_keys(c.keys);
        edit_binding_list(LIST_ROW, LIST_COL);
        headless_set_fallback_key(0);
        report_error_hook = nullptr;
        EXPECT_EQ(headless_script_left(), 0u);
        EXPECT_EQ(config.binding_count, c.count);
        int16_t length = 0;
        for (const KeyBinding *b = config.bindings; b; b = b->next)
            length++;
        EXPECT_EQ(length, c.count);
        EXPECT_EQ(fixture::report_texts(), c.reports);
    }
    fixture::drop_cut_binding();
    free_lists();
}

} // namespace
