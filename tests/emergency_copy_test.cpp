// The emergency copy of unsaved work and the forced end that writes it: the
// copy's name, never over an existing entry, mode 0600, loadable, the
// fall-back to the current directory, failures that leave nothing half
// written, and the end itself (signal, size notice, fatal report).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_file.h"
#include "config/defaults.h"
#include "config/emergency_copy.h"
#include "config/lists.h"
#include "config/text_copy.h"
#include "platform/dos_files.h"
#include "platform/faults.h"
#include "platform/forced_end.h"
#include "platform/frontend.h"
#include "platform/pc.h"
#include "scratch_files.h"
#include "session_harness.h"
#include "shell/critical.h"
#include "toolkit/error_report.h"

namespace fs = std::filesystem;

namespace {

TEST(EmergencyCopyName, BesideTheFileOrInTheCurrentDirectory)
{
    struct Case {
        const char *current;
        int attempt, in_current_directory;
        const char *expected;
    };
    // clang-format off
    const Case cases[] = {
        {"", 0, 0, "MRVNCFG.SAV"},
        {"", 3, 0, "MRVNCFG.SV3"},
        {"X.CFG", 0, 0, "X.SAV"},
        {"X.CFG", 1, 0, "X.SV1"},
        {"X.CFG", 42, 0, "X.SV42"},
        {"C:\\MRVN\\A.B.CFG", 0, 0, "C:\\MRVN\\A.SAV"}, // from the first dot, as .BAK
        {"..\\PARENT", 0, 0, "..\\PARENT.SAV"},          // the dots of ".." do not count
        {"/tmp/w.x/new.cfg", 2, 0, "/tmp/w.x/new.SV2"},
        {"C:\\MRVN\\A.CFG", 0, 1, "A.SAV"},
        {"C:X.CFG", 1, 1, "X.SV1"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.current) + " attempt " + std::to_string(c.attempt));
        strcpy(current_file_name, c.current);
        char name[128];
        emergency_copy_name(name, sizeof name, c.attempt, c.in_current_directory);
        EXPECT_STREQ(name, c.expected);
    }
}

int box_calls; // critical-error boxes asked for: none may be on the way out
int count_box(int)
{
    box_calls++;
    return 1; // RETRY: would loop forever if it were asked
}

// Every test runs in a directory of its own with a changed configuration
// whose file is X.CFG.
struct EmergencyCopyTest : testing::Test {
    fs::path old_dir, dir;
    mode_t old_mask;

    void SetUp() override
    {
        frontend_use_headless();
        fault_reset();
        free_lists();
        set_defaults();
        ASSERT_TRUE(enter_scratch_directory("copy", &old_dir, &dir));
        old_mask = umask(0); // a umask must not widen the copy's mode
        strcpy(current_file_name, "X.CFG");
        strcpy(config.banner, "Unsaved banner");
        changes_made = 1;
        box_calls = 0;
        critical_error_hook = count_box;
    }
    void TearDown() override
    {
        critical_error_hook = nullptr;
        fault_reset();
        umask(old_mask);
        leave_scratch_directory(old_dir, dir);
        changes_made = 0;
        current_file_name[0] = 0;
        report_error_hook = nullptr;
    }

    std::vector<std::string> entries(const fs::path &where)
    {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(where))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The copy loads back with the change, as a configuration file.
    void expect_loads_back(const fs::path &copy)
    {
        free_lists();
        set_defaults();
        ASSERT_EQ(load_config(copy.c_str()), 1) << copy;
        EXPECT_STREQ(config.banner, "Unsaved banner");
    }
};

TEST_F(EmergencyCopyTest, NextFreeNameModeAndContent)
{
    struct Case {
        std::vector<std::string> existing; // files, or "name->target" for a symbolic link
        const char *expected;
    };
    // clang-format off
    const Case cases[] = {
        {{}, "X.SAV"},
        {{"X.SAV"}, "X.SV1"},
        {{"x.sav", "X.SV1"}, "X.SV2"},       // names match without regard to case
        {{"X.SAV->elsewhere"}, "X.SV1"},     // a link is not followed, nor replaced
        {{"X.SAV", "X.SV1->/nonexistent/x"}, "X.SV2"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        for (const auto &e : fs::directory_iterator(dir))
            fs::remove(e.path());
        for (const std::string &name : c.existing) {
            size_t arrow = name.find("->");
            if (arrow == std::string::npos)
                spill(name, "old");
            else
                fs::create_symlink(name.substr(arrow + 2), name.substr(0, arrow));
        }
        char path[4096];
        ASSERT_EQ(write_emergency_copy(path, sizeof path), 1) << path;
        EXPECT_EQ(fs::path(path), dir / c.expected) << "absolute, beside X.CFG";
        struct stat st;
        ASSERT_EQ(lstat(path, &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(entries(dir).size(), c.existing.size() + 1) << "nothing else touched";
        EXPECT_FALSE(fs::exists(dir / "elsewhere"));
        expect_loads_back(path);
        strcpy(config.banner, "Unsaved banner");
        strcpy(current_file_name, "X.CFG");
    }
    EXPECT_EQ(box_calls, 0);
}

TEST_F(EmergencyCopyTest, NothingUnsavedNothingWritten)
{
    changes_made = 0;
    char path[4096];
    EXPECT_EQ(write_emergency_copy(path, sizeof path), 0);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(keep_unsaved_work(), nullptr);
    EXPECT_TRUE(entries(dir).empty());
}

TEST_F(EmergencyCopyTest, BesideTheFileElseInTheCurrentDirectory)
{
    struct Case {
        const char *what, *current;
        int create_fault; // DOS error of the first create, 0 = none
        const char *expected;
    };
    const Case cases[] = {
        {"beside it", "sub\\Y.CFG", 0, "sub/Y.SAV"},
        // The status line upper-cases the stored name; DOS names match anyway.
        {"beside it, name upper-cased", "SUB\\Y.CFG", 0, "sub/Y.SAV"},
        {"directory gone", "gone\\X.CFG", 0, "X.SAV"},
        {"directory refuses", "sub\\Y.CFG", DOS_ACCESS_DENIED, "Y.SAV"},
        {"no file loaded", "", 0, "MRVNCFG.SAV"},
    };
    fs::create_directory(dir / "sub");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        strcpy(current_file_name, c.current);
        fault_reset();
        if (c.create_fault)
            fault_file_error_at(FAULT_CREATE, 1, c.create_fault);
        char path[4096];
        ASSERT_EQ(write_emergency_copy(path, sizeof path), 1) << path;
        EXPECT_EQ(fs::path(path), dir / c.expected);
        fs::remove(path);
    }
}

TEST_F(EmergencyCopyTest, FailuresLeaveNoHalfCopyAndAskNothing)
{
    struct Case {
        const char *what;
        void (*arm)(void);
        const char *reason;
    };
    const Case cases[] = {
        {"disk full", [] { fault_short_write_at(3, 1); }, "the disk is full"},
        {"write error", [] { fault_file_error_at(FAULT_WRITE, 2, DOS_GENERAL_FAILURE); },
         "a disk error"},
        {"sync error", [] { fault_file_error_at(FAULT_COMMIT, 1, DOS_GENERAL_FAILURE); },
         "a disk error"},
        {"no permission", [] { fault_file_error_at(FAULT_CREATE, 1, DOS_ACCESS_DENIED); },
         "the directory takes no new file"},
        {"read-only disk", [] { fault_file_error_at(FAULT_CREATE, 1, DOS_WRITE_PROTECTED); },
         "the disk is read-only"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fault_reset();
        c.arm();
        const char *line = keep_unsaved_work();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(std::string(line), std::string("unsaved changes could not be kept: ") + c.reason);
        EXPECT_TRUE(entries(dir).empty()) << entries(dir).front();
    }
    EXPECT_EQ(box_calls, 0) << "no RETRY/CANCEL box on the way out";
    EXPECT_EQ(critical_error_hook, count_box) << "the hook is put back";
}

// ---- the forced end ----------------------------------------------------------

void ignore_report(int, const char *) {}

using EmergencyCopyDeathTest = EmergencyCopyTest;

TEST_F(EmergencyCopyDeathTest, ForcedEndKeepsTheWorkThenEndsAsBefore)
{
    keep_work_hook = keep_unsaved_work;
    EXPECT_EXIT(
        {
            forced_end_request(FORCED_TERMINATE);
            bios_key_ready(); // the wait that notices it
            std::fputs("went on\n", stderr);
        },
        testing::KilledBySignal(SIGTERM),
        "^mrvncfg: asked to end \\(SIGTERM\\); unsaved changes kept in /.*/X.SAV\n$");
    EXPECT_EXIT(
        {
            forced_end_request(FORCED_HANGUP);
            forced_end_request(FORCED_TERMINATE); // the first request counts
            bios_read_key();
        },
        testing::KilledBySignal(SIGHUP),
        "the terminal hung up; unsaved changes kept in /.*/X.SV1\n$");
    EXPECT_EXIT(
        {
            forced_end_request(FORCED_SIZE_NOTICE);
            bios_key_ready();
        },
        testing::ExitedWithCode(1),
        "^mrvncfg: ended at the terminal size notice; unsaved changes kept in /.*/X.SV2\n$");
    EXPECT_EXIT(
        {
            report_error_hook = ignore_report;
            report_error(ERROR_FATAL, "Cfg file format error");
        },
        testing::ExitedWithCode(13),
        "^mrvncfg: Cfg file format error; unsaved changes kept in /.*/X.SV3\n$");
    for (const char *name : {"X.SAV", "X.SV1", "X.SV2", "X.SV3"}) {
        SCOPED_TRACE(name);
        expect_loads_back(dir / name);
    }
    changes_made = 0;
    EXPECT_EXIT(
        {
            forced_end_request(FORCED_HANGUP);
            bios_key_ready();
        },
        testing::KilledBySignal(SIGHUP), "^$");
    EXPECT_EXIT(
        {
            forced_end_request(FORCED_SIZE_NOTICE);
            bios_key_ready();
        },
        testing::ExitedWithCode(1),
        "^mrvncfg: ended at the terminal size notice; nothing was saved\n$");
    EXPECT_EQ(entries(dir).size(), 4u) << "no copy without changes";
    keep_work_hook = nullptr;
}

// A forced end that comes while a save waits at a critical-error box keeps
// the work and leaves no temporary file of that save behind.
int end_at_the_box(int)
{
    forced_end_request(FORCED_TERMINATE);
    bios_key_ready(); // the box's wait notices it
    return 0;
}

TEST_F(EmergencyCopyDeathTest, ForcedEndDuringASaveLeavesNoTemporaryFile)
{
    keep_work_hook = keep_unsaved_work;
    EXPECT_EXIT(
        {
            critical_error_hook = end_at_the_box;
            fault_file_error_at(FAULT_COMMIT, 1, DOS_GENERAL_FAILURE);
            save_config("X.CFG");
        },
        testing::KilledBySignal(SIGTERM), "unsaved changes kept in /.*/X.SAV\n$");
    EXPECT_EQ(entries(dir), std::vector<std::string>{"X.SAV"});
    // Between the backup and the replace, the old file goes back to its name.
    spill(dir / "X.CFG", "old file");
    EXPECT_EXIT(
        {
            critical_error_hook = end_at_the_box;
            fault_file_error_at(FAULT_REPLACE, 1, DOS_GENERAL_FAILURE);
            save_config("X.CFG");
        },
        testing::KilledBySignal(SIGTERM), "unsaved changes kept in /.*/X.SV1\n$");
    EXPECT_EQ(slurp(dir / "X.CFG"), "old file");
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"X.CFG", "X.SAV", "X.SV1"}));
    keep_work_hook = nullptr;
}

// A forced end while an in-place rewrite waits at a critical-error box,
// after part of the new file has reached the disk: the old bytes go back,
// and the work goes to the copy.
TEST_F(EmergencyCopyDeathTest, ForcedEndDuringAnInPlaceRewritePutsTheOldBytesBack)
{
    std::string help;
    for (int i = 0; i < 600; i++)
        help += "help line " + std::to_string(i) + '\0';
    KeyBinding **tail = &config.bindings;
    while (*tail)
        tail = &(*tail)->next;
    for (int i = 0; i < 12; i++) { // more than the file layer's 64 KiB buffer holds
        KeyBinding *node = new_binding();
        ASSERT_TRUE(copy_text(&node->label, SHAPE_STRING, "Big"));
        ASSERT_TRUE(copy_text(&node->matchlist, SHAPE_STRING, ""));
        ASSERT_TRUE(copy_text_far(&node->help_text, SHAPE_LINE_LIST, help.c_str()));
        append_binding(&tail, node);
        config.binding_count++;
    }
    spill(dir / "X.CFG", "old shared bytes");
    ASSERT_EQ(link((dir / "X.CFG").c_str(), (dir / "Y.CFG").c_str()), 0);
    long banner_write = 10 + config.binding_count + 1; // header to quick lines, bindings, banner
    keep_work_hook = keep_unsaved_work;
    EXPECT_EXIT(
        {
            critical_error_hook = end_at_the_box;
            fault_file_error_at(FAULT_WRITE, banner_write, DOS_GENERAL_FAILURE);
            save_config("X.CFG");
        },
        testing::KilledBySignal(SIGTERM), "unsaved changes kept in /.*/X.SAV\n$");
    EXPECT_EQ(slurp(dir / "Y.CFG"), "old shared bytes");
    expect_loads_back(dir / "X.SAV");
    // Ended while the backup is written, before the file is touched: no
    // half backup stays to be kept in place of a whole one ever after.
    fs::remove(dir / "X.BAK");
    EXPECT_EXIT(
        {
            critical_error_hook = end_at_the_box;
            fault_file_error_at(FAULT_COMMIT, 1, DOS_GENERAL_FAILURE);
            save_config("X.CFG");
        },
        testing::KilledBySignal(SIGTERM), "unsaved changes kept in /.*/X.SV1\n$");
    EXPECT_EQ(slurp(dir / "Y.CFG"), "old shared bytes");
    EXPECT_FALSE(fs::exists(dir / "X.BAK"));
    keep_work_hook = nullptr;
}

// A forced end that comes while a load waits at a critical-error box keeps
// the work as it was before that load, not the records read so far.
TEST_F(EmergencyCopyDeathTest, ForcedEndDuringALoadKeepsTheWorkBeforeIt)
{
    spill(dir / "other.cfg", std::string("\x80\x03\x00\x94\x01\x00"
                                         "\x8b\x07\x00"
                                         "Loaded\x00"
                                         "\xff\x00\x00",
                                         22 - 3));
    keep_work_hook = keep_unsaved_work;
    EXPECT_EXIT(
        {
            critical_error_hook = end_at_the_box;
            // Reads: header record 1 and 2, banner 3 and 4, the end record's header 5.
            fault_file_error_at(FAULT_READ, 5, DOS_GENERAL_FAILURE);
            load_config("other.cfg");
        },
        testing::KilledBySignal(SIGTERM), "unsaved changes kept in /.*/X.SAV\n$");
    expect_loads_back(dir / "X.SAV");
    keep_work_hook = nullptr;
}

// The whole road: edits made at the main menu, then Load of a file with a
// record type nobody knows. The fatal report ends the program with exit
// code 13, and the copy holds the work as it was before that Load began.
TEST_F(EmergencyCopyDeathTest, FatalLoadAtTheMainMenuLeavesACopy)
{
    // Its banner record comes before the unknown one, so a load that left
    // what it had read in memory would show in the copy.
    spill(dir / "broken.cfg", std::string("\x80\x03\x00\x94\x01\x00"
                                          "\x8b\x07\x00"
                                          "Broken\x00"
                                          "\x99\x00\x00\xff\x00\x00",
                                          22));
    EXPECT_EXIT(
        {
            session::start_program();
            keep_work_hook = keep_unsaved_work;
            session::push_keys("cbKept<Enter><Esc>lbroken.cfg<Enter><Enter>");
            run_main_screen();
        },
        testing::ExitedWithCode(13),
        "^mrvncfg: Cfg file format error; unsaved changes kept in /.*[.]SAV\n$");
    int copies = 0;
    for (const auto &e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".SAV")
            continue;
        copies++;
        EXPECT_EQ(fs::status(e.path()).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write);
        ASSERT_TRUE(load_config(e.path().c_str()));
        EXPECT_EQ(std::string(config.banner).substr(0, 4), "Kept");
    }
    EXPECT_EQ(copies, 1);
}

// ---- a forced end inside the editors -----------------------------------------

std::string hex(unsigned value)
{
    char text[16];
    snprintf(text, sizeof text, "%X", value);
    return text;
}

// The parts of a loaded configuration that the rows below change.
std::string first_label(void) { return config.bindings->label; }
std::string first_binding_flags(void) { return hex(config.bindings->flags); }
std::string first_override(void) { return config.overrides->program_name; }
std::string default_flags(void) { return hex(config.default_command_flags); }
std::string color_a(void) { return hex(config.color_tables[1][0]); }
std::string banner(void) { return config.banner; }
std::string first_quick_line(void) { return (const char *)quick_lines; }

// The program is made to end (a hang-up) when the keys are used up, with a
// screen open. Every open editor stores what it holds as if it had been
// accepted then, every window closes, and the main flow writes the copy.
// A field only looked at, or a run with nothing changed, makes no copy.
TEST_F(EmergencyCopyDeathTest, ForcedEndInsideTheEditorsKeepsTheirWork)
{
    struct Case {
        const char *what;
        const char *keys; // from the title box on; the hang-up comes when they are used up
        std::string (*field)(void);
        const char *expected; // in the copy; null = no copy at all
        void (*arm)(void) = nullptr;
    };
    const Case cases[] = {
        {"text field mid-typing", " CbKept", banner, "KeptQuarvel Hennick "},
        {"binding label accepted, entry menu open", " CK1ELZZ<Enter>", first_label,
         "ZZlect all entries"},
        {"binding flag value chosen, flag menu open", " CK1EF1<Down><Enter>", first_binding_flags,
         "800"},
        {"override name accepted, entry menu open", " Co<Enter>epZ<Enter>", first_override, "Zls"},
        {"default command flag value chosen", " Cdfsd", default_flags, "800"},
        {"colour editor, two Right on region A", " CcC<Right><Right>", color_a, "10"},
        {"quick line mid-typing", " CqZ<Down>zed", first_quick_line, "Zzed"},
        {"help over a text field", " CbKept<F1>", banner, "KeptQuarvel Hennick "},
        {"exit question", " CbKept<Enter><Esc><Esc>", banner, "KeptQuarvel Hennick "},
        {"critical-error box during a save", " CbKept<Enter><Esc>SOUT<Enter>", banner,
         "KeptQuarvel Hennick ", [] { fault_file_error_at(FAULT_WRITE, 1, DOS_WRITE_PROTECTED); }},
        {"load prompt: the typed name is not loaded", " CbKept<Enter><Esc>LX", banner,
         "KeptQuarvel Hennick "},
        {"a field opened, nothing typed", " Cb", banner, nullptr},
        {"nothing changed", " ", banner, nullptr},
    };
    session::fresh_machine(25);
    ASSERT_EQ(save_config("X.CFG"), 1); // the defaults, for the load prompt to find
    keep_work_hook = keep_unsaved_work;
    forced_end_deferred = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        session::fresh_machine(25);
        install_handlers();
        session::push_keys(c.keys);
        headless_push_check([] { forced_end_request(FORCED_HANGUP); });
        EXPECT_EXIT(
            {
                if (c.arm)
                    c.arm();
                status_hold_count = 1;
                setup_screen();
                status_hold_count = 0;
                run_main_screen();
                // Each editor closed what it opened; the main screen's own two stay.
                if (windows_open != 2)
                    std::fprintf(stderr, "%d windows open\n", windows_open);
                forced_end_check();
            },
            testing::KilledBySignal(SIGHUP),
            c.expected ? "^mrvncfg: the terminal hung up; unsaved changes kept in /.*[.]SAV\n$"
                       : "^$");
        remove_handlers();
        std::vector<std::string> copies;
        for (const std::string &name : entries(dir))
            if (name.ends_with(".SAV"))
                copies.push_back(name);
        if (!c.expected) {
            EXPECT_TRUE(copies.empty());
            continue;
        }
        ASSERT_EQ(copies.size(), 1u);
        free_lists();
        set_defaults();
        ASSERT_EQ(load_config(copies[0].c_str()), 1);
        EXPECT_EQ(c.field(), c.expected);
        fs::remove(copies[0]);
    }
    forced_end_deferred = 0;
    keep_work_hook = nullptr;
}

} // namespace
