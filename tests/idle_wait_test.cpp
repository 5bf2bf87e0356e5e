// Waiting for a key costs almost nothing: at the main menu with nothing
// typed the program wakes once a second, just after the second changes, to
// move the clock; a wake-up that drew nothing leaves video memory unwritten,
// so the terminal front end has nothing to compare.
#include <gtest/gtest.h>

#include "platform/pc.h"
#include "session_harness.h"

namespace {

TEST(IdleWait, OneWakeUpASecondAtTheMainMenu)
{
    struct Case {
        const char *what;
        int start_ms; // into the second when the wait begins
    };
    const Case cases[] = {{"on the second", 0}, {"mid-second", 500}, {"just before it", 999}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        session::start_program();
        headless_advance_ms((uint64_t)c.start_ms);
        // Nothing is typed: after an hour of waiting Esc is, and the menu ends.
        headless_set_fallback_key(0x011B);
        long presents = headless_present_count();
        session::run_session("");
        headless_set_fallback_key(0);
        long wakeups = headless_present_count() - presents;
        EXPECT_GE(wakeups, 3600);
        EXPECT_LE(wakeups, 3603) << "more than one wake-up a second";
        EXPECT_EQ(session::shadow_chars(4, 63, 7), "10:00:0") << "the clock ran on";
    }
}

TEST(IdleWait, VideoMemoryMarkedOnlyWhenWritten)
{
    session::start_program();
    pc_take_video_written();
    EXPECT_EQ(pc_take_video_written(), 0);
    EXPECT_NE(pc_visible_page(), nullptr);
    EXPECT_EQ(pc_take_video_written(), 0) << "the front end's read marks nothing";
    refresh_screen();
    EXPECT_EQ(pc_take_video_written(), 0) << "a refresh with nothing changed writes nothing";
    bios_set_cursor_position(0, 0, 0);
    bios_write_char_attr(0, 'x', 0x07, 1);
    EXPECT_EQ(pc_take_video_written(), 1);
    video_segment(0xB000);
    EXPECT_EQ(pc_take_video_written(), 1) << "whoever may write through the pointer";
}

} // namespace
