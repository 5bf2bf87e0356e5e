// The critical-error box: disk errors during a save or a load, RETRY and
// CANCEL, the clock while the box is up, and the hook being put back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_file.h"
#include "config/defaults.h"
#include "config/lists.h"
#include "platform/dos_files.h"
#include "platform/faults.h"
#include "platform/frontend.h"
#include "platform/headless.h"
#include "shell/critical.h"
#include "shell/keyboard.h"
#include "shell/main_screen.h"
#include "shell/options.h"
#include "shell/status.h"
#include "shell/video.h"
#include "tests/scratch_files.h"
#include "tests/session_harness.h"
#include "toolkit/alerts.h"
#include "toolkit/error_report.h"
#include "toolkit/window.h"

namespace fs = std::filesystem;

namespace {

// Plain characters are typed, <Name> is a named key.
void push_keys(const char *keys) { ASSERT_TRUE(headless_push_keys(keys)) << keys; }

bool screen_shows(const std::string &text)
{
    return headless_screen_text().find(text) != std::string::npos;
}

// The running clock of the status window (screen row 4, columns 63-70).
std::string status_clock(void)
{
    std::string text;
    for (int col = 63; col < 71; col++)
        text += (char)headless_char_at(4, col);
    return text;
}

int boxes_seen; // critical-error boxes the checks found on the screen

// Pushes a check that the critical-error box is up with these two lines.
void expect_box(const char *first, const char *second)
{
    headless_push_check([first, second] {
        boxes_seen++;
        EXPECT_EQ(in_critical_box, 1);
        EXPECT_TRUE(screen_shows(first)) << headless_screen_text();
        EXPECT_TRUE(screen_shows(second)) << headless_screen_text();
        EXPECT_TRUE(screen_shows("RETRY") && screen_shows("CANCEL"));
    });
}

void expect_report(const char *text)
{
    headless_push_check([text] {
        EXPECT_EQ(in_critical_box, 0);
        EXPECT_TRUE(screen_shows(text)) << headless_screen_text();
    });
}

const char *const drive_line = "Problem with disk drive C:";
const char *const write_protected = "Diskette is write-protected.";

class CriticalBox : public ::testing::Test {
protected:
    fs::path home;
    fs::path directory; // a fresh directory per test, made current

    void SetUp() override
    {
        ASSERT_TRUE(enter_scratch_directory("crittest", &home, &directory));
        fresh_program();
        install_handlers();
    }
    void TearDown() override
    {
        remove_handlers();
        fault_reset();
        free_lists();
        leave_scratch_directory(home, directory);
    }

    // A fresh machine and program: defaults with unsaved changes, no file.
    void fresh_program(void)
    {
        session::fresh_machine(25);
        in_critical_box = 0;
        report_error_hook = nullptr;
        changes_made = 1;
        boxes_seen = 0;
    }

    // Start-up as main does it (a key for the title box), then the main
    // screen on the script pushed so far.
    void run_program(void)
    {
        status_hold_count = 1;
        setup_screen();
        status_hold_count = 0;
        run_main_screen();
        EXPECT_EQ(headless_script_left(), 0u) << "the program left before the keys ran out";
        close_window(main_window);
        close_window(status_window);
    }

    std::vector<std::string> files(void)
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(directory))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(CriticalBox, SaveThroughTheBox)
{
    struct Case {
        const char *what;
        FaultService service;
        const char *answer; // keys in the critical-error box
        const char *report; // what the save then reports, null when it succeeds
    } cases[] = {
        {"CANCEL during a write", FAULT_WRITE, "<Down><Enter>", "Write error"},
        {"Esc acts like CANCEL", FAULT_WRITE, "<Esc>", "Write error"},
        {"Ctrl+C acts like CANCEL", FAULT_WRITE, "<Ctrl+C>", "Write error"},
        {"CANCEL at the create", FAULT_CREATE, "<Down><Enter>", "Unable to open OUT.CFG"},
        {"RETRY repeats the write", FAULT_WRITE, "<Enter>", nullptr},
        {"RETRY repeats the create", FAULT_CREATE, "<Enter>", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh_program();
        std::ofstream("OUT.CFG", std::ios::binary) << "old";
        fault_file_error_at(c.service, 1, DOS_WRITE_PROTECTED);
        push_keys(" SOUT<Enter>"); // title, Save, the name
        expect_box(drive_line, write_protected);
        push_keys(c.answer);
        if (c.report) {
            expect_report(c.report);
            push_keys("<Enter>X<Down><Enter>"); // Noted; eXit, ignoring the changes
        } else {
            push_keys("X");
        }
        run_program();
        EXPECT_EQ(boxes_seen, 1);
        if (c.report) {
            EXPECT_EQ(slurp("OUT.CFG"), "old");
            EXPECT_EQ(files(), std::vector<std::string>{"OUT.CFG"}) << "no backup, no leftovers";
            EXPECT_EQ(changes_made, 1);
        } else {
            EXPECT_EQ(slurp("OUT.CFG").substr(0, 1), "\x80");
            EXPECT_EQ(slurp("OUT.BAK"), "old");
            EXPECT_EQ(files(), (std::vector<std::string>{"OUT.BAK", "OUT.CFG"}));
            EXPECT_EQ(changes_made, 0);
        }
    }
}

// A RETRY that fails again brings the box back; meanwhile the status clock
// stands still, and it runs again once the box has gone.
TEST_F(CriticalBox, RetryUntilTheWriteGoesThroughWhileTheClockStandsStill)
{
    std::string clock_shown;
    push_keys(" SOUT<Enter>");
    expect_box(drive_line, write_protected);
    headless_push_check([&clock_shown] {
        clock_shown = status_clock();
        headless_advance_ms(5000);
        fault_file_error_at(FAULT_WRITE, 1, DOS_WRITE_PROTECTED); // the retry fails too
    });
    fault_file_error_at(FAULT_WRITE, 1, DOS_WRITE_PROTECTED);
    push_keys("<Enter>");
    expect_box(drive_line, write_protected);
    headless_push_check([&clock_shown] { EXPECT_EQ(status_clock(), clock_shown); });
    push_keys("<Enter>");
    headless_push_check([&clock_shown] {
        EXPECT_EQ(in_critical_box, 0);
        EXPECT_NE(status_clock(), clock_shown) << "the clock runs again after the box";
    });
    push_keys("X");
    run_program();
    EXPECT_EQ(boxes_seen, 2);
    EXPECT_EQ(slurp("OUT.CFG").substr(0, 1), "\x80");
    EXPECT_EQ(changes_made, 0);
}

// A file named on the command line is read before the screen is set up:
// the screen is set up (title box first), then the box; RETRY goes on with
// the load as if nothing had happened.
TEST_F(CriticalBox, BeforeTheScreenIsSetUpTheBoxComesAfterTheSetUp)
{
    ASSERT_EQ(save_config("GAME"), 1);
    fresh_program();
    status_hold_count = 1;
    fault_file_error_at(FAULT_OPEN, 1, DOS_DRIVE_NOT_READY);
    push_keys(" ");
    expect_box(drive_line, "Drive door may be open.");
    push_keys("<Enter>");
    EXPECT_EQ(load_config("A:GAME"), 1);
    status_hold_count = 0;
    EXPECT_EQ(boxes_seen, 1);
    EXPECT_EQ(screen_ready, 1);
    EXPECT_EQ(in_critical_box, 0);
    EXPECT_EQ(headless_script_left(), 0u);
}

TEST(CriticalLines, LinesForEachErrorNumber)
{
    struct Case {
        int number;
        const char *first, *second;
    } cases[] = {
        {19, "Problem with disk drive C:", "Diskette is write-protected."},
        {20, "Problem with disk drive C:", "Media or drive failure."},
        {21, "Problem with disk drive C:", "Drive door may be open."},
        {23, "Problem with disk drive C:", "Disk media failure."},
        {31, "Problem with disk drive C:", "Media or drive failure."},
        {34, "Problem with disk drive C:", "Media or drive failure."}, // past the table
        {35, "Char device failure", ""},
        {5, "Char device failure", ""},
    };
    for (const Case &c : cases) {
        CriticalLines lines;
        critical_error_lines(c.number, &lines);
        EXPECT_STREQ(lines.first, c.first) << "error " << c.number;
        EXPECT_STREQ(lines.second, c.second) << "error " << c.number;
    }
}

int earlier_hook(int) { return 0; }

TEST(CriticalHandlers, RemovePutsTheEarlierHookBackOnce)
{
    critical_error_hook = earlier_hook;
    install_handlers();
    auto ours = critical_error_hook;
    EXPECT_NE(ours, earlier_hook);
    install_handlers(); // a second install must not keep our own hook as the earlier one
    EXPECT_EQ(critical_error_hook, ours);
    remove_handlers();
    EXPECT_EQ(critical_error_hook, earlier_hook);
    critical_error_hook = nullptr;
    remove_handlers(); // nothing left to put back
    EXPECT_EQ(critical_error_hook, nullptr);
}

} // namespace
