#include "toolkit/alerts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/frontend.h"
#include "platform/headless.h"
#include "platform/pc.h"

namespace {

// The tones recorded for one alert, as "frequency/ticks" words.
std::string tones_of(uint16_t mask, uint16_t kind)
{
    frontend_use_headless();
    headless_reset();
    tone_mask = mask;
    sound_alert(kind);
    tone_mask = 7;
    std::string out;
    for (const HeadlessTone &tone : headless_tones())
        out += (out.empty() ? "" : " ") + std::to_string(tone.frequency) + "/" +
               std::to_string(tone.ticks);
    return out;
}

TEST(Alerts, MaskAndSequences)
{
    const std::string fatal = "600/1 1200/1 600/1 1200/1 600/1 1200/1";
    // clang-format off
    struct Case {
        uint16_t mask, kind;
        std::string tones;
    } cases[] = {
        {7, 1, "100/1"},
        {7, 2, "440/1 880/1"},
        {7, 4, "1000/2 400/2"},
        {7, 8, ""},           // the initial mask keeps kind 8 silent
        {15, 8, fatal},
        {8, 8, fatal},        // -Xa0: only kind 8 sounds
        {8, 2, ""},
        {0, 1, ""},
        {0, 4, ""},
        {15, 6, "100/1"},       // a mix of kinds: the kind-1 sequence
        {15, 3, "100/1"},
        {15, 12, "100/1"},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(tones_of(c.mask, c.kind), c.tones) << "mask " << c.mask << " kind " << c.kind;
    EXPECT_EQ(tone_mask, 7);
}

TEST(Alerts, TimerDivisorAndSpeakerGate)
{
    frontend_use_headless();
    headless_reset();
    struct Case {
        uint16_t frequency;
        uint16_t divisor;
    } cases[] = {{100, 11931}, {1200, 994}, {440, 2711}, {20, 59659}};
    for (const Case &c : cases) {
        play_tone(c.frequency, 1);
        EXPECT_EQ(pc.timer_control, 0xB6) << c.frequency;
        EXPECT_EQ(pc.timer_divisor, c.divisor) << c.frequency;
        EXPECT_EQ(pc.speaker_port & 3, 0) << "speaker left on after " << c.frequency;
    }
    ASSERT_EQ(headless_tones().size(), 4u);
    EXPECT_EQ(headless_tones()[0].frequency, 100u);
}

TEST(Alerts, ToneLastsItsTicksOfVirtualTime)
{
    frontend_use_headless();
    headless_reset();
    uint64_t before = frontend.now_ms();
    play_tone(1000, 2);
    uint64_t spent = frontend.now_ms() - before;
    EXPECT_GE(spent, 55u); // at least one whole tick passes
    EXPECT_LE(spent, 115u);
    ASSERT_EQ(headless_tones().size(), 1u);
    EXPECT_EQ(headless_tones()[0].ticks, 2u);
}

// Both would wait a whole day if the day's ticks counted for one read only.
TEST(Alerts, ToneAcrossMidnightEnds)
{
    struct Case {
        int advance_ms; // after 23:59:59.000, before the tone starts
        const char *what;
    } cases[] = {
        {900, "midnight passes during the tone"},
        {1200, "midnight passed before the tone, unseen by the clock"},
    };
    for (const Case &c : cases) {
        frontend_use_headless();
        headless_reset();
        headless_set_clock(1992, 12, 10, 23, 59, 59);
        headless_advance_ms(uint64_t(c.advance_ms));
        uint64_t before = frontend.now_ms();
        play_tone(600, 3);
        EXPECT_LE(frontend.now_ms() - before, 300u) << c.what;
        ASSERT_EQ(headless_tones().size(), 1u) << c.what;
    }
}

// A key already typed ends a tone at once and drops the rest of its
// sequence: a held key or a paste of refused keys must not queue a tone's
// time for each. The key stays where it is for the program to read.
TEST(Alerts, KeyTypedAheadCutsTheAlertShort)
{
    struct Case {
        uint16_t kind;
        int key_waiting;
        std::string tones;
        uint64_t most_ms; // virtual time the alert may take
    } cases[] = {
        {2, 0, "440/1 880/1", 170},
        {2, 1, "440/0", 0},
        {4, 1, "1000/0", 0},
        {1, 1, "100/0", 0},
    };
    for (const Case &c : cases) {
        frontend_use_headless();
        headless_reset();
        if (c.key_waiting)
            pc_push_key(0x4B00, 0);
        uint64_t before = frontend.now_ms();
        sound_alert(c.kind);
        std::string got;
        for (const HeadlessTone &tone : headless_tones())
            got += (got.empty() ? "" : " ") + std::to_string(tone.frequency) + "/" +
                   std::to_string(tone.ticks);
        EXPECT_EQ(got, c.tones) << "kind " << c.kind << " key " << c.key_waiting;
        EXPECT_LE(frontend.now_ms() - before, c.most_ms) << "kind " << c.kind;
        EXPECT_EQ(pc.key_count, c.key_waiting) << "kind " << c.kind;
        EXPECT_EQ(pc.speaker_port & 3, 0) << "speaker left on, kind " << c.kind;
    }
}

TEST(Alerts, ZeroFrequencyIsSilent)
{
    frontend_use_headless();
    headless_reset();
    play_tone(0, 1);
    EXPECT_TRUE(headless_tones().empty());
}

} // namespace
