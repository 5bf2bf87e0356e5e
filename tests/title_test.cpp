// The title box shown by the first screen set-up: where it stands on each
// line count, and how it goes (a key that is swallowed, or the time-out).
#include <gtest/gtest.h>

#include <string>

#include "session_harness.h"
#include "shell/clock.h"

namespace {

using session::fresh_machine;
using session::push_keys;
using session::screen_chars;

TEST(Title, BoxStandsInTheMiddleOfEachLineCount)
{
    struct Case {
        int lines, top;
    };
    const Case cases[] = {{25, 6}, {43, 15}, {50, 19}};
    for (const Case &c : cases) {
        SCOPED_TRACE("lines " + std::to_string(c.lines));
        fresh_machine(c.lines);
        int top = c.top, lines = c.lines;
        headless_push_check([top, lines] {
            EXPECT_EQ(pc_text_rows(), lines);
            EXPECT_EQ(screen_chars(top + 1, 29, 19), "MRVNCFG Version 1.1");
            // The box: columns 14 to 64, rows top to top + 12, a frame of
            // spaces in bright white on blue, with a shadow right and below.
            EXPECT_EQ(headless_attr_at(top, 14), 0x1F);
            EXPECT_EQ(headless_attr_at(top + 12, 64), 0x1F);
            EXPECT_EQ(headless_char_at(top, 14), ' ');
            EXPECT_EQ(headless_attr_at(top + 13, 66) & 0x0F, 0x08) << "shadow below";
            EXPECT_EQ(headless_attr_at(top + 1, 65) & 0x0F, 0x08) << "shadow right";
            // Everything else: black on light grey.
            EXPECT_EQ(headless_attr_at(top - 1, 14), 0x70);
            EXPECT_EQ(headless_attr_at(top, 13), 0x70);
            EXPECT_EQ(headless_attr_at(0, 0), 0x70);
            EXPECT_EQ(headless_attr_at(lines - 1, 79), 0x70);
            EXPECT_EQ(headless_attr_at(top + 14, 40), 0x70);
        });
        push_keys(" ");
        setup_screen();
        EXPECT_EQ(headless_script_left(), 0u);
    }
}

TEST(Title, GoesAfterMoreThanTwentyWholeSeconds)
{
    fresh_machine(25);
    headless_set_clock(1993, 7, 5, 9, 0, 0);
    int64_t start = clock_now_seconds();
    headless_push_check([] { EXPECT_EQ(screen_chars(7, 29, 7), "MRVNCFG"); });
    setup_screen(); // no key at all: the wait ends by itself
    EXPECT_EQ(clock_now_seconds() - start, 21);
    EXPECT_EQ(screen_ready, 1);
}

TEST(Title, KeyEndsTheWaitAndIsNotPassedOn)
{
    // The x would leave the main menu at once; the Esc is what leaves it.
    fresh_machine(25);
    int64_t start = clock_now_seconds();
    push_keys("x");
    setup_screen();
    EXPECT_EQ(clock_now_seconds(), start);
    session::run_session("<Esc>");
}

TEST(Title, ShownOnlyByTheFirstSetUp)
{
    session::start_program(25);
    // A second set-up (after an early error report) finds no key and must
    // not wait: the fallback would be typed after an hour.
    int64_t start = clock_now_seconds();
    setup_screen();
    EXPECT_EQ(clock_now_seconds(), start);
}

} // namespace
