// Mouse reports from the terminal's bytes, and the virtual mouse driver that
// hands them to the program through the keyboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_feed.h"
#include "platform/frontend.h"
#include "platform/headless.h"
#include "platform/key_decoder.h"
#include "platform/mouse.h"
#include "platform/pc.h"
#include "shell/critical.h"
#include "shell/keyboard.h"

namespace {

// Shift-state flags; each row's expected shift is checked against both the event's shift and the
// decoded key's shift.
constexpr uint8_t S = KEYFLAG_LEFT_SHIFT, C = KEYFLAG_CTRL, A = KEYFLAG_ALT;
constexpr uint8_t NONE = 0; // action of a row that gives nothing at all

// One expected decode result per row; col and row count from 0, so a report's "1;1" is expected as
// 0, 0.
struct Report {
    const char *what;
    std::string bytes;
    uint8_t action; // NONE: the bytes give no event and no key
    uint8_t button;
    uint16_t col, row;
    uint8_t shift;
};

// Each row gives exactly one event (or nothing), whole and byte by byte.
void check_reports(const std::vector<Report> &table)
{
    for (const Report &r : table) {
        // Each row is decoded once with step 0 and once with step 1, and both must give the same
        // result.
        for (size_t step : {size_t(0), size_t(1)}) {
            SCOPED_TRACE(std::string(r.what) + " [" + hex(r.bytes) + "] step " +
                         std::to_string(step));
            std::vector<DecodedKey> keys = decode(r.bytes, step);
            if (r.action == NONE) {
                // The streamed message is built only when the expectation fails, so keys[0] is
                // read only when there is at least one key.
                EXPECT_TRUE(keys.empty()) << "gave " << std::hex << keys[0].bios;
                continue;
            }
            // ASSERT ends this row before keys[0] is read if the count is wrong.
            ASSERT_EQ(keys.size(), 1u);
            const MouseEvent &e = keys[0].mouse;
            // Every mouse event comes out as the same key pair; what happened travels in the mouse
            // field.
            EXPECT_EQ(keys[0].bios, MOUSE_KEY_PAIR);
            EXPECT_EQ(e.action, r.action);
            EXPECT_EQ(e.button, r.button);
            EXPECT_EQ(e.col, r.col);
            EXPECT_EQ(e.row, r.row);
            EXPECT_EQ(e.shift, r.shift);
            EXPECT_EQ(keys[0].shift, r.shift);
        }
    }
}

// Numbers are button, column, row, counted from 1, with M for a press and m for a release:
// "<0;12;3m" gives a left release at 11, 2. Modifier bits add to the button number: 28 = 0 + 4 + 8
// + 16 is left with all three held, and 81 = 65 + 16 is wheel down with Ctrl. A column too large
// for 16 bits becomes 0xFFFF rather than wrapping.
TEST(MouseReports, DecimalForm)
{
    check_reports({
        {"left pressed in the top-left cell", "\x1b[<0;1;1M", MOUSE_PRESS, MOUSE_LEFT, 0, 0, 0},
        {"left released", "\x1b[<0;12;3m", MOUSE_RELEASE, MOUSE_LEFT, 11, 2, 0},
        {"middle pressed", "\x1b[<1;5;6M", MOUSE_PRESS, MOUSE_MIDDLE, 4, 5, 0},
        {"right pressed in the bottom-right cell", "\x1b[<2;80;25M", MOUSE_PRESS, MOUSE_RIGHT, 79,
         24, 0},
        {"wheel up", "\x1b[<64;10;4M", MOUSE_WHEEL_UP, 0, 9, 3, 0},
        {"wheel down", "\x1b[<65;10;4M", MOUSE_WHEEL_DOWN, 0, 9, 3, 0},
        {"Shift, Alt and Ctrl held", "\x1b[<28;3;4M", MOUSE_PRESS, MOUSE_LEFT, 2, 3, S | A | C},
        {"wheel down with Ctrl", "\x1b[<81;1;1M", MOUSE_WHEEL_DOWN, 0, 0, 0, C},
        {"beyond the screen", "\x1b[<0;300;100M", MOUSE_PRESS, MOUSE_LEFT, 299, 99, 0},
        {"beyond every cell", "\x1b[<0;99999999999;1M", MOUSE_PRESS, MOUSE_LEFT, 0xFFFF, 0, 0},
        {"after ESC, with Alt", "\x1b\x1b[<0;2;2M", MOUSE_PRESS, MOUSE_LEFT, 1, 1, A},
        {"a move", "\x1b[<32;1;1M", NONE, 0, 0, 0, 0},
        {"a move with the left button", "\x1b[<35;1;1M", NONE, 0, 0, 0, 0},
        {"the wheel sideways", "\x1b[<66;1;1M", NONE, 0, 0, 0, 0},
        {"an extra button", "\x1b[<128;1;1M", NONE, 0, 0, 0, 0},
        {"a wheel notch let go", "\x1b[<64;1;1m", NONE, 0, 0, 0, 0},
        {"pressed, but no button", "\x1b[<3;1;1M", NONE, 0, 0, 0, 0},
        {"column 0", "\x1b[<0;0;1M", NONE, 0, 0, 0, 0},
        {"two numbers", "\x1b[<0;1M", NONE, 0, 0, 0, 0},
        {"four numbers", "\x1b[<0;1;1;1M", NONE, 0, 0, 0, 0},
        {"an empty number", "\x1b[<0;;1M", NONE, 0, 0, 0, 0},
        {"a colon", "\x1b[<0:1;1;1M", NONE, 0, 0, 0, 0},
        {"a button number out of range", "\x1b[<256;1;1M", NONE, 0, 0, 0, 0},
        {"an unknown final byte", "\x1b[<0;1;1N", NONE, 0, 0, 0, 0},
    });
}

// Three bytes follow "M", each offset by 32, giving button, column and row, with 0x21 as the first
// cell: "\"0%" is 0x22, 0x30, 0x25, a right press at column 15, row 4. Button 3 ('#') is a release
// that names no button, and a coordinate byte of 0x20 (column 0) is rejected.
TEST(MouseReports, OlderByteForm)
{
    check_reports({
        {"left pressed in the top-left cell", "\x1b[M !!", MOUSE_PRESS, MOUSE_LEFT, 0, 0, 0},
        {"released, no button named", "\x1b[M#++", MOUSE_RELEASE, 0, 10, 10, 0},
        {"right pressed", "\x1b[M\"0%", MOUSE_PRESS, MOUSE_RIGHT, 15, 4, 0},
        {"far cell, bytes above 0x7F", "\x1b[M \x7f\xff", MOUSE_PRESS, MOUSE_LEFT, 94, 222, 0},
        {"wheel up", "\x1b[M`!!", MOUSE_WHEEL_UP, 0, 0, 0, 0},
        {"wheel down", "\x1b[Ma!!", MOUSE_WHEEL_DOWN, 0, 0, 0, 0},
        {"Shift held", "\x1b[M$!!", MOUSE_PRESS, MOUSE_LEFT, 0, 0, S},
        {"a move", "\x1b[M@!!", NONE, 0, 0, 0, 0},
        {"column 0", "\x1b[M  !", NONE, 0, 0, 0, 0},
    });
}

// What comes around a report arrives as it was sent; a report cut off by
// the next key is dropped, and none of its bytes are typed.
TEST(MouseReports, NothingLeaksAsTypedCharacters)
{
    struct Row {
        const char *what;
        std::string bytes;
        // BIOS pairs: scan code in the high byte and character in the low byte, so 0x1E61 is 'a'
        // and 0x4800 is Up.
        std::vector<uint16_t> pairs; // MOUSE_KEY_PAIR for an event
    };
    // clang-format off
    const std::vector<Row> rows = {
        {"keys around a report", "a\x1b[<0;5;5Mb", {0x1E61, MOUSE_KEY_PAIR, 0x3062}},
        {"keys around the older form", "a\x1b[M !!b", {0x1E61, MOUSE_KEY_PAIR, 0x3062}},
        {"press and release in one read", "\x1b[<2;9;9M\x1b[<2;9;9m",
         {MOUSE_KEY_PAIR, MOUSE_KEY_PAIR}},
        {"decimal form cut off by Up", "\x1b[<0;5\x1b[A", {0x4800}},
        {"older form cut off by Up", "\x1b[M \x1b[A", {0x4800}},
        {"a dropped move, then a key", "\x1b[<32;7;7Mx", {0x2D78}},
    };
    // clang-format on
    for (const Row &r : rows) {
        for (size_t step : {size_t(0), size_t(1)}) {
            SCOPED_TRACE(std::string(r.what) + " step " + std::to_string(step));
            // Only the pairs are compared, so a dropped or cut-off report shows up as a missing or
            // extra pair.
            EXPECT_EQ(bios_pairs(decode(r.bytes, step)), r.pairs);
        }
    }
}

class MouseDriver : public ::testing::Test {
protected:
    // Each test starts on the headless frontend with type-ahead discarding and the critical-box
    // flag both off.
    void SetUp() override
    {
        frontend_use_headless();
        discard_type_ahead = 0;
        in_critical_box = 0;
    }
    void TearDown() override { frontend_use_headless(); }
};

// Builds an event whose third member is zero, the same for every caller here.
MouseEvent event(uint8_t action, uint8_t button, uint16_t col, uint16_t row)
{
    return MouseEvent{action, button, 0, col, row};
}

// Keys and clicks come out of the keyboard in the order they went in, each
// mouse pair with its own event; the driver knows where the mouse was last.
TEST_F(MouseDriver, EventsKeepTheirPlaceAmongTheKeys)
{
    // A reset reports 1 while a mouse is present; the next test shows 0 without one.
    EXPECT_EQ(mouse_reset(), 1);
    pc_push_key(0x1E61, 0);
    ASSERT_TRUE(pc_push_mouse_event(event(MOUSE_PRESS, MOUSE_LEFT, 12, 3)));
    ASSERT_TRUE(pc_push_mouse_event(event(MOUSE_PRESS, MOUSE_RIGHT, 40, 7)));
    pc_push_key(0x3062, 0);
    uint16_t col, row;
    uint8_t buttons;
    // The state follows the pushed events before any of them is read: the last cell is 40, 7 and
    // both buttons count as held because no release came.
    mouse_get_state(&col, &row, &buttons);
    EXPECT_EQ(col, 40);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(buttons, MOUSE_LEFT | MOUSE_RIGHT);

    MouseEvent e{};
    EXPECT_EQ(read_key(), 'a');
    // An event becomes available only once its KEY_MOUSE key has been read.
    EXPECT_FALSE(mouse_next_event(&e)) << "no mouse pair given out yet";
    EXPECT_EQ(read_key(), KEY_MOUSE);
    ASSERT_TRUE(mouse_next_event(&e));
    EXPECT_EQ(e.col, 12);
    EXPECT_FALSE(mouse_next_event(&e)) << "an event is handed over once";
    EXPECT_EQ(read_key(), KEY_MOUSE);
    ASSERT_TRUE(mouse_next_event(&e));
    EXPECT_EQ(e.button, MOUSE_RIGHT);
    EXPECT_EQ(read_key(), 'b');

    // A release naming no button clears every held button.
    pc_push_mouse_event(event(MOUSE_RELEASE, 0, 40, 7)); // a release naming no button
    mouse_get_state(&col, &row, &buttons);
    EXPECT_EQ(buttons, 0);
}

// Dropping what was typed ahead drops clicks with the keys, and the next
// click still brings its own event.
TEST_F(MouseDriver, TypedAheadClicksAreDroppedWithTheKeys)
{
    pc_push_mouse_event(event(MOUSE_PRESS, MOUSE_LEFT, 1, 1));
    pc_push_key(0x1E61, 0);
    pc_push_mouse_event(event(MOUSE_PRESS, MOUSE_LEFT, 2, 2));
    headless_push_mouse(event(MOUSE_WHEEL_DOWN, 0, 3, 3));
    // With discarding on, wait_key drops the two buffered clicks and the 'a'. The wheel event is
    // pushed through the headless frontend afterwards, so it is the one returned, at column 3.
    discard_type_ahead = 1;
    EXPECT_EQ(wait_key(), KEY_MOUSE);
    MouseEvent e{};
    ASSERT_TRUE(mouse_next_event(&e));
    EXPECT_EQ(e.action, MOUSE_WHEEL_DOWN);
    EXPECT_EQ(e.col, 3);
}

TEST_F(MouseDriver, NoMouseNoEventsAndAFullBufferLosesThem)
{
    // Without a mouse, reset gives 0 and pushed events are dropped.
    mouse_set_present(0);
    EXPECT_EQ(mouse_reset(), 0);
    pc_push_mouse_event(event(MOUSE_PRESS, MOUSE_LEFT, 1, 1));
    EXPECT_FALSE(bios_key_ready()) << "without a mouse an event is dropped";

    mouse_set_present(1);
    // Every one of the KEY_BUFFER_SIZE pushes must succeed; the next push returns false and is
    // lost. The stored events then come out in order, with column i for the i-th.
    for (int i = 0; i < KEY_BUFFER_SIZE; i++)
        ASSERT_TRUE(pc_push_mouse_event(event(MOUSE_PRESS, MOUSE_LEFT, (uint16_t)i, 0)));
    EXPECT_FALSE(pc_push_mouse_event(event(MOUSE_PRESS, MOUSE_LEFT, 99, 0)));
    for (int i = 0; i < KEY_BUFFER_SIZE; i++) {
        MouseEvent e{};
        ASSERT_EQ(read_key(), KEY_MOUSE);
        ASSERT_TRUE(mouse_next_event(&e));
        EXPECT_EQ(e.col, i);
    }
}

// Scripted events by name: the cell is column, row from 0; a click is a
// press and a release.
TEST_F(MouseDriver, ScriptedEventsByName)
{
    // "Shift+" adds the shift to both halves of the click. A wheel with no cell gives column 0,
    // row 0.
    ASSERT_TRUE(headless_push_keys("<Shift+Click 12,3><WheelDown>x<RightClick 0,24>"));
    struct Expected {
        KeyCode key;
        uint8_t action, button, shift;
        uint16_t col, row;
    };
    const Expected expected[] = {
        {KEY_MOUSE, MOUSE_PRESS, MOUSE_LEFT, SHIFT_LEFT, 12, 3},
        {KEY_MOUSE, MOUSE_RELEASE, MOUSE_LEFT, SHIFT_LEFT, 12, 3},
        {KEY_MOUSE, MOUSE_WHEEL_DOWN, 0, 0, 0, 0},
        {'x', 0, 0, 0, 0, 0},
        {KEY_MOUSE, MOUSE_PRESS, MOUSE_RIGHT, 0, 0, 24},
        {KEY_MOUSE, MOUSE_RELEASE, MOUSE_RIGHT, 0, 0, 24},
    };
    for (const Expected &x : expected) {
        ASSERT_EQ(wait_key(), x.key);
        if (x.key != KEY_MOUSE)
            continue;
        MouseEvent e{};
        ASSERT_TRUE(mouse_next_event(&e));
        EXPECT_EQ(e.action, x.action);
        EXPECT_EQ(e.button, x.button);
        EXPECT_EQ(e.shift, x.shift);
        EXPECT_EQ(e.col, x.col);
        EXPECT_EQ(e.row, x.row);
    }
    // Rejected scripts: a click with no cell, a cell with one number, a cell followed by junk, and
    // an unknown event name.
    for (const char *bad : {"<Click>", "<Click 1>", "<Click 1,2x>", "<Wheel 1,2>"})
        EXPECT_FALSE(headless_push_keys(bad)) << bad;
}

} // namespace
