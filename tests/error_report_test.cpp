#include "toolkit/error_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/faults.h"
#include "platform/forced_end.h"
#include "platform/frontend.h"
#include "platform/headless.h"
#include "shell/video.h"
#include "toolkit/alerts.h"

namespace {

std::string reports; // "kind:text" of each report the hook received

void record_report(int kind, const char *text)
{
    reports += std::to_string(kind) + ":" + text + ";";
}

TEST(ErrorReport, NotedSoundsTheErrorToneAndReturns)
{
    frontend_use_headless();
    headless_reset();
    reports.clear();
    report_error_hook = record_report;
    report_error(ERROR_NOTED, "Write error");
    report_error_hook = nullptr;
    EXPECT_EQ(reports, "1:Write error;");
    ASSERT_EQ(headless_tones().size(), 2u);
    EXPECT_EQ(headless_tones()[0].frequency, 1000u);
    EXPECT_EQ(headless_tones()[1].frequency, 400u);
}

// Runs in the child of the death test: tells what had sounded by then.
void print_fatal_report(int kind, const char *text)
{
    std::fprintf(stderr, "%d:%s tones=%zu\n", kind, text, headless_tones().size());
}

TEST(ErrorReportDeathTest, FatalSoundsKind8AndEndsWithExitCode13)
{
    EXPECT_EXIT(
        {
            frontend_use_headless();
            headless_reset();
            tone_mask = 15;
            report_error_hook = print_fatal_report;
            report_error(ERROR_FATAL, "Cfg file format error");
            std::fprintf(stderr, "returned\n");
        },
        ::testing::ExitedWithCode(13), "^13:Cfg file format error tones=6\n$");
}

// A box that finds no memory for its window (or its menu's) cannot be
// answered: the program keeps the work and ends, saying on standard error
// what it could not show, after the terminal is given back.
TEST(ErrorReportDeathTest, AReportThatCannotBeShownEndsTheProgram)
{
    struct Case {
        const char *what;
        long failing; // near allocation that fails
        const char *(*keep)(void);
        const char *said;
    };
    const Case cases[] = {
        {"no box", 1, nullptr, "^mrvncfg: Write error [(]no memory left to show it[)]\n$"},
        {"no menu in the box, work kept", 2, [] { return "unsaved changes kept in /w/X.SAV"; },
         "^mrvncfg: Write error [(]no memory left to show it[)]; unsaved changes kept in "
         "/w/X.SAV\n$"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                frontend_use_headless();
                headless_push_keys(" "); // the title box
                screen_ready = 0;
                setup_screen();
                keep_work_hook = c.keep;
                fault_near_alloc_at(c.failing);
                report_error(ERROR_NOTED, "Write error");
                std::fprintf(stderr, "returned\n");
            },
            ::testing::ExitedWithCode(1), c.said);
    }
}

} // namespace
