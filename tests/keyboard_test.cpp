// Key strokes as the BIOS reports them, turned into KeyCodes.
#include <gtest/gtest.h>

#include "platform/frontend.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "shell/critical.h"
#include "shell/keyboard.h"

namespace {

// Every test starts from the headless front end with both shell flags cleared, so a test that sets
// discard_type_ahead or in_critical_box does not carry it into the next one.
struct KeyboardTest : testing::Test {
    void SetUp() override
    {
        frontend_use_headless();
        discard_type_ahead = 0;
        in_critical_box = 0;
    }
};

// Each case pairs a BIOS word (scan code high, character low) and shift flags with the KeyCode
// wait_key must return. Keys sharing a character stay apart by scan code: Backspace 0x0E08 gives
// 8, but Ctrl+H 0x2308 gives 128. Shift with an arrow and Ctrl with Home or End fold together, so
// Shift+Up and Ctrl+Home both give 840. Keypad 8 without Shift stays '8', and Ctrl+keypad 2
// without Shift stays 0x32. Alt+= gives Alt+Space's 0x0820, and Alt+minus gives Alt+Enter's
// 0x011C.
TEST_F(KeyboardTest, WaitKeyTranslatesBiosPairsAndShiftFlags)
{
    struct Case {
        const char *key;
        uint16_t pair;
        uint8_t shift;
        KeyCode expected;
    } cases[] = {
        {"Backspace", 0x0E08, 0, 8},
        {"Ctrl+H", 0x2308, SHIFT_CTRL, 128},
        {"Tab", 0x0F09, 0, 9},
        {"Ctrl+I", 0x1709, SHIFT_CTRL, 129},
        {"Ctrl+J", 0x240A, SHIFT_CTRL, 130},
        {"Enter", 0x1C0D, 0, 13},
        {"Ctrl+M", 0x320D, SHIFT_CTRL, 131},
        {"keypad Enter", 0xE00D, 0, 257},
        {"keypad +", 0x4E2B, 0, 258},
        {"keypad -", 0x4A2D, 0, 259},
        {"Shift+Up", 0x4800, SHIFT_LEFT, 840},
        {"right Shift+Up", 0x4800, SHIFT_RIGHT, 840},
        {"Ctrl+Home", 0x7700, SHIFT_CTRL, 840},
        {"Shift+keypad 8, NumLock off", 0x4838, SHIFT_LEFT, 840},
        {"keypad 8, NumLock on", 0x4838, 0, '8'},
        {"Shift+keypad 8, NumLock on", 0x4800, SHIFT_LEFT, 840},
        {"Shift+keypad 2", 0x5032, SHIFT_RIGHT, 848},
        {"Shift+keypad 4", 0x4B34, SHIFT_LEFT, 843},
        {"Shift+keypad 6", 0x4D36, SHIFT_LEFT, 845},
        {"top-row 2", 0x0332, 0, 0x32},
        {"Ctrl+keypad 2 (no Shift)", 0x5032, SHIFT_CTRL, 0x32},
        {"Ctrl+Left", 0x7300, SHIFT_CTRL, 843},
        {"Ctrl+Right", 0x7400, SHIFT_CTRL, 845},
        {"Ctrl+End", 0x7500, SHIFT_CTRL, 848},
        {"Shift+Enter", 0x1C0D, SHIFT_LEFT, 0x020D},
        {"Shift+Space", 0x3920, SHIFT_LEFT, 0x0220},
        {"Ctrl+Space", 0x3920, SHIFT_CTRL, 0x0420},
        {"Alt+Space", 0x3920, SHIFT_ALT, 0x0820},
        {"Alt+=", 0x8300, SHIFT_ALT, 0x0820},
        {"Alt+minus", 0x8200, SHIFT_ALT, 0x011C},
        {"Alt+Enter", 0x1C00, SHIFT_ALT, 0x011C},
        {"Ctrl+Enter", 0x1C0A, SHIFT_CTRL, 10},
        {"Ctrl+minus", 0x0C1F, SHIFT_CTRL, 10},
        {"Ctrl+D", 0x2004, SHIFT_CTRL, 4},
        {"Shift+Ctrl+D", 0x2004, SHIFT_CTRL | SHIFT_LEFT, 0x0204},
        {"Alt+Ctrl+D", 0x2004, SHIFT_CTRL | SHIFT_ALT, 0x0804},
        {"Shift+Ctrl+P", 0x1910, SHIFT_CTRL | SHIFT_RIGHT, 0x0210},
        {"Shift+F1", 0x5400, SHIFT_LEFT, 0x0154},
        {"Shift+Tab", 0x0F00, SHIFT_LEFT, 0x010F},
        {"Shift+A", 0x1E41, SHIFT_LEFT, 'A'},
        {"Ctrl+C", 0x2E03, SHIFT_CTRL, 3},
        {"F10", 0x4400, 0, 0x0144},
        {"Ctrl+PgDn", 0x7600, SHIFT_CTRL, 0x0176},
        {"Alt+X", 0x2D00, SHIFT_ALT, 0x012D},
        {"Alt+keypad 200", 0x00C8, SHIFT_ALT, 0xC8},
    };
    // Each case pushes one key and reads one, so the queue is empty again before the next case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        headless_push_key(c.pair, c.shift);
        EXPECT_EQ(wait_key(), c.expected);
    }
}

// Each pair is pushed twice because read_plain_key and read_key each take one. The shift flag is
// set but changes neither result: 0x4800 stays 0x148 rather than wait_key's 840. read_plain_key
// returns the low byte, or 0x100 plus the scan code when that byte is zero. read_key must match
// translate_bios_key on the same pair, for example 0x2308 gives 0x80 and 0x4E2B gives 0x102.
TEST_F(KeyboardTest, ReadKeyAndReadPlainKeyDoNoMore)
{
    struct Case {
        uint16_t pair;
        KeyCode plain, translated;
    } cases[] = {
        {0x2308, 0x08, 0x80}, {0xE00D, 0x0D, 0x101},  {0x7300, 0x173, 0x173},
        {0x0C1F, 0x1F, 0x1F}, {0x4800, 0x148, 0x148}, {0x4E2B, 0x2B, 0x102},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pair);
        headless_push_key(c.pair, SHIFT_LEFT);
        headless_push_key(c.pair, SHIFT_LEFT);
        EXPECT_EQ(read_plain_key(), c.plain);
        EXPECT_EQ(read_key(), c.translated);
        EXPECT_EQ(translate_bios_key(c.pair), c.translated);
    }
}

// The two keys already in the PC buffer ('a' and Esc) must be skipped while discard_type_ahead is
// set, so wait_key returns the Enter queued after them and then clears the flag.
TEST_F(KeyboardTest, KeysTypedAheadAreDroppedWhenAsked)
{
    pc_push_key(0x1E61, 0); // typed while the program was busy
    pc_push_key(0x011B, 0);
    headless_push_named("Enter");
    discard_type_ahead = 1;
    EXPECT_EQ(wait_key(), KEY_ENTER);
    EXPECT_EQ(discard_type_ahead, 0);

    // Without the request they are kept.
    pc_push_key(0x1E61, 0);
    EXPECT_EQ(wait_key(), 'a');
}

// With in_critical_box set, wait_key still returns the queued Esc and leaves no key ready
// afterwards.
TEST_F(KeyboardTest, InsideTheCriticalBoxTheWaitStaysInTheBios)
{
    in_critical_box = 1;
    headless_push_named("Esc");
    EXPECT_EQ(wait_key(), KEY_ESC);
    EXPECT_EQ(key_ready(), 0);
}

} // namespace
