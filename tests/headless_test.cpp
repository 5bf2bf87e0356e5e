// The virtual PC under the headless front end: clock, tones, keys, screen.
#include <gtest/gtest.h>

#include "platform/frontend.h"
#include "platform/headless.h"
#include "platform/pc.h"

namespace {

// The headless front end is chosen before every test, so the port, BIOS and DOS calls below act on
// the virtual PC.
struct HeadlessTest : testing::Test {
    void SetUp() override { frontend_use_headless(); }
};

// Plays a tone the way the program does: timer, gate on, tick wait, gate off.
void play(unsigned frequency, uint32_t ticks)
{
    // 0xB6 sets PIT channel 2 to square-wave mode, with the divisor written low byte first.
    // 1193180 Hz is the PIT input clock.
    port_out(0x43, 0xB6);
    uint32_t divisor = 1193180 / frequency;
    port_out(0x42, divisor & 0xFF);
    port_out(0x42, divisor >> 8);
    // Setting bits 0 and 1 of port 0x61 opens the timer gate and enables the speaker. Clearing
    // them with 0xFC ends the tone, and the headless front end records the tone with the ticks
    // that passed.
    port_out(0x61, port_in(0x61) | 3);
    uint8_t midnight;
    uint32_t target = bios_ticks(&midnight) + ticks;
    // Comparing the signed difference keeps the loop correct if the tick count wraps.
    while ((int32_t)(bios_ticks(&midnight) - target) < 0) {
    }
    port_out(0x61, port_in(0x61) & 0xFC);
}

TEST_F(HeadlessTest, TonesAreRecordedWithTheirTicksAndCostNoRealTime)
{
    play(440, 1);
    play(1000, 2);
    play(600, 18);
    const auto &tones = headless_tones();
    ASSERT_EQ(tones.size(), 3u);
    EXPECT_EQ(tones[0].frequency, 440u); // 1193180 / 2711
    EXPECT_EQ(tones[0].ticks, 1u);
    EXPECT_EQ(tones[1].frequency, 1000u);
    EXPECT_EQ(tones[1].ticks, 2u);
    EXPECT_EQ(tones[2].ticks, 18u);
}

TEST_F(HeadlessTest, TicksRunAcrossMidnightWithTheFlagReportedOnce)
{
    headless_set_clock(1992, 12, 10, 23, 59, 59);
    uint8_t midnight = 0;
    uint32_t first = bios_ticks(&midnight);
    EXPECT_EQ(midnight, 0);
    // A day has 0x1800B0 BIOS ticks, about 18.2 a second, so one second before midnight the count
    // is within 19 ticks of that total.
    EXPECT_GE(first, 0x1800B0u - 19);
    headless_advance_ms(2000);
    // Two seconds later the count has restarted, at most about 36 ticks, and the midnight flag is
    // set on this read only.
    EXPECT_LT(bios_ticks(&midnight), 40u);
    EXPECT_EQ(midnight, 1);
    bios_ticks(&midnight);
    EXPECT_EQ(midnight, 0);
    DosDate date;
    dos_get_date(&date);
    EXPECT_EQ(date.day, 11);
    EXPECT_EQ(date.weekday, 5); // Friday
}

TEST_F(HeadlessTest, DateAndTimeFollowTheVirtualClock)
{
    headless_set_clock(1993, 7, 5, 9, 5, 3);
    DosDate date;
    DosTime time;
    dos_get_date(&date);
    dos_get_time(&time);
    EXPECT_EQ(date.year, 1993);
    EXPECT_EQ(date.month, 7);
    EXPECT_EQ(date.day, 5);
    EXPECT_EQ(date.weekday, 1); // Monday
    EXPECT_EQ(time.hour, 9);
    EXPECT_EQ(time.minute, 5);
    EXPECT_EQ(time.second, 3);
}

// The busy loop of a key wait: the first "no key" answers at once, the next
// ones present the screen and let time pass up to the next whole second.
TEST_F(HeadlessTest, KeyWaitIdlesUpToTheNextSecondAndTypesScriptedKeys)
{
    // Queued text is delivered as BIOS key pairs: 'a' gives scan 0x1E and ASCII 0x61, and 'B' also
    // reports left Shift.
    headless_push_text("aB");
    uint64_t start = headless_now_ms();
    EXPECT_EQ(bios_key_ready(), 0);
    EXPECT_EQ(headless_present_count(), 0);
    EXPECT_EQ(bios_key_ready(), 1); // typed while the program idles
    EXPECT_EQ(headless_present_count(), 1);
    EXPECT_EQ(headless_now_ms(), start);
    EXPECT_EQ(bios_read_key(), 0x1E61);
    EXPECT_EQ(bios_shift_flags(), 0);
    EXPECT_EQ(bios_read_key(), 0x3042);
    EXPECT_EQ(bios_shift_flags(), SHIFT_LEFT);

    // After 900 ms the second "no key" idles to just past the next whole second, so each later
    // idle costs exactly 1000 ms.
    headless_advance_ms(900);
    EXPECT_EQ(bios_key_ready(), 0);
    EXPECT_EQ(bios_key_ready(), 0);
    EXPECT_EQ(headless_now_ms() % 1000, 1u); // stopped just past the second
    uint64_t woke = headless_now_ms();
    EXPECT_EQ(bios_key_ready(), 0);
    EXPECT_EQ(headless_now_ms() - woke, 1000u); // then a whole second: one wake-up a second
}

TEST_F(HeadlessTest, NamedKeysGiveTheBiosPairs)
{
    // clang-format off
    struct Case {
        const char *name;
        uint16_t pair;
        uint8_t shift;
    } cases[] = {
        {"Enter", 0x1C0D, 0},          {"Shift+Up", 0x4800, SHIFT_LEFT},
        {"Ctrl+Left", 0x7300, SHIFT_CTRL}, {"F10", 0x4400, 0},
        {"Shift+F1", 0x5400, SHIFT_LEFT}, {"Alt+F10", 0x7100, SHIFT_ALT},
        {"Ctrl+D", 0x2004, SHIFT_CTRL}, {"Alt+x", 0x2D00, SHIFT_ALT},
        {"Alt+=", 0x8300, SHIFT_ALT},  {"PadEnter", 0xE00D, 0},
        {"Ctrl+-", 0x0C1F, SHIFT_CTRL}, {"Alt+Space", 0x3920, SHIFT_ALT},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(headless_push_named(c.name), 1);
        EXPECT_EQ(bios_read_key(), c.pair);
        EXPECT_EQ(bios_shift_flags(), c.shift);
    }
    EXPECT_EQ(headless_push_named("Hyper+Q"), 0);
    EXPECT_EQ(headless_script_left(), 0u);
}

TEST_F(HeadlessTest, ModeSetClearsTheShownPageAndSetsTheRowCount)
{
    struct Case {
        uint8_t scan_code, mode, font;
        int rows, height;
        uint8_t flags;
    } cases[] = {
        {2, 3, 0x14, 25, 16, 0x10}, {2, 3, 0x12, 50, 8, 0x10}, {1, 3, 0x12, 43, 8, 0x00},
        {1, 3, 0x11, 25, 14, 0x00}, {2, 7, 0x12, 43, 8, 0x10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " font " << int(c.font));
        // 'x' is written into both text segments (colour at 0xB800, monochrome at 0xB000) so that
        // the checks below show the mode set blanked the page.
        video_segment(0xB800)[0] = 'x';
        video_segment(0xB000)[0] = 'x';
        bios_select_scan_lines(c.scan_code);
        bios_set_mode(c.mode);
        bios_load_rom_font(c.font, 0);
        // BIOS data: 0x449 holds the mode, 0x484 the rows minus one and 0x485 the character
        // height. Bits 0x90 of 0x489 are 0x10 after scan-line code 2 and 0 after code 1.
        EXPECT_EQ(bios_data_byte(0x0449), c.mode);
        EXPECT_EQ(bios_data_byte(0x0484), c.rows - 1);
        EXPECT_EQ(bios_data_byte(0x0485), c.height);
        EXPECT_EQ(bios_data_byte(0x0489) & 0x90, c.flags);
        EXPECT_EQ(headless_char_at(0, 0), ' ');
        EXPECT_EQ(headless_attr_at(0, 0), 0x07);
    }
}

TEST_F(HeadlessTest, ScreenTextShowsCodePage437Glyphs)
{
    bios_set_cursor_position(0, 1, 0);
    // Cell 0x00 shows as a space and 0xFF as a no-break space. The attribute line gives one hex
    // pair per cell: 1F for the eight cells written, then 07 for the blank rest.
    const uint8_t text[] = {0x04, 0xC9, 0xCD, 0x1A, 0x00, 'A', 0xFF, 'z'};
    for (uint8_t ch : text) {
        bios_write_char_attr(0, ch, 0x1F, 1);
        bios_set_cursor_position(0, 1, pc.cursor_col + 1);
    }
    EXPECT_EQ(headless_screen_line(1).substr(0, 17), "\u2666\u2554\u2550\u2192 A\u00a0z");
    EXPECT_EQ(headless_screen_text(),
              "\n\u2666\u2554\u2550\u2192 A\u00a0z" + std::string(23, '\n'));
    EXPECT_EQ(headless_attr_line(1).substr(0, 18), "1F1F1F1F1F1F1F1F07");
}

TEST_F(HeadlessTest, ChecksRunWhenTheProgramWaitsForTheNextKey)
{
    int seen_presents = -1;
    headless_push_key(0x1E61, 0);
    // A check queued between two keys runs only when the program waits for the second key. By then
    // the screen has been presented before each of the two waits.
    headless_push_check([&] { seen_presents = (int)headless_present_count(); });
    headless_push_key(0x3062, 0);
    EXPECT_EQ(bios_read_key(), 0x1E61);
    EXPECT_EQ(seen_presents, -1);
    EXPECT_EQ(bios_read_key(), 0x3062);
    EXPECT_EQ(seen_presents, 2); // the screen was shown before each wait
}

TEST_F(HeadlessTest, AnEndlessWaitWithAnEmptyScriptEnds)
{
    // With an empty script the wait runs for an hour of virtual time and then dies. Once a
    // fallback key is set, the same wait returns that key after more than an hour of virtual time.
    EXPECT_DEATH(bios_read_key(), "waited an hour");
    headless_set_fallback_key(0x011B);
    uint64_t start = headless_now_ms();
    EXPECT_EQ(bios_read_key(), 0x011B);
    EXPECT_GT(headless_now_ms() - start, 3600u * 1000);
}

} // namespace
