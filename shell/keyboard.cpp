// Keyboard input: BIOS key strokes turned into KeyCodes.
#include "shell/keyboard.h"

#include "platform/forced_end.h"
#include "platform/mouse.h"
#include "platform/pc.h"
#include "shell/critical.h"
#include "shell/status.h"

uint16_t discard_type_ahead = 0; // raised by callers after each key: drop what was typed ahead

// Keys that share a character with another key and are told apart by their
// scan code.
// clang-format off
static const struct {
    uint8_t ch, scan;
    KeyCode code;
} scan_distinct_keys[] = {
    // ch    scan  KeyCode
    {0x08, 0x23, KEY_CTRL_H},    {0x09, 0x17, KEY_CTRL_I},   {0x0A, 0x24, KEY_CTRL_J},
    {0x0D, 0xE0, KEY_PAD_ENTER}, {0x0D, 0x32, KEY_CTRL_M},   {0x2B, 0x4E, KEY_PAD_PLUS},
    {0x2D, 0x4A, KEY_PAD_MINUS},
};
// clang-format on

// BIOS codes that callers never see: each stands for a key they know.
static const struct {
    KeyCode from, to;
} wait_replacements[] = {
    {0x001F, KEY_CTRL_ENTER}, // Ctrl+minus
    {0x0173, 0x034B},         // Ctrl+Left as Shift+Left
    {0x0174, 0x034D},         // Ctrl+Right as Shift+Right
    {0x0175, 0x0350},         // Ctrl+End as Shift+Down
    {0x0177, 0x0348},         // Ctrl+Home as Shift+Up
    {0x0182, KEY_ALT_MINUS},  // Alt+minus
    {0x0183, KEY_ALT_SPACE},  // Alt+=
};

// The BIOS is asked first, so that a wait that goes on after a forced end
// still goes through the front end's wait, as any key wait does.
int key_ready(void) { return bios_key_ready() || forced_end_pending(); }

int key_wait_ending(void) { return forced_end_pending() != FORCED_NONE; }

// The next BIOS pair; 0 with a forced end waiting, asked for before the
// wait or during it (the BIOS read then gives 0 as well).
static uint16_t next_pair(int *ending)
{
    uint16_t pair = key_wait_ending() ? 0 : bios_read_key();
    *ending = pair == 0 && key_wait_ending();
    return pair;
}

KeyCode read_plain_key(void)
{
    int ending;
    uint16_t pair = next_pair(&ending);
    if (ending)
        return KEY_FORCED_END;
    return (pair & 0xFF) ? (KeyCode)(pair & 0xFF) : (KeyCode)(0x0100 + (pair >> 8));
}

KeyCode translate_bios_key(uint16_t bios_pair)
{
    if (bios_pair == MOUSE_KEY_PAIR)
        return KEY_MOUSE;
    uint8_t ch = (uint8_t)(bios_pair & 0xFF), scan = (uint8_t)(bios_pair >> 8);
    if (ch == 0)
        return (KeyCode)(0x0100 + scan);
    for (const auto &key : scan_distinct_keys)
        if (key.ch == ch && key.scan == scan)
            return key.code;
    return ch;
}

KeyCode read_key(void)
{
    int ending;
    uint16_t pair = next_pair(&ending);
    return ending ? KEY_FORCED_END : translate_bios_key(pair);
}

static int takes_shift_state(KeyCode k)
{
    static const KeyCode keys[] = {0x0004, 0x000D, 0x0010, 0x0020, '2',    '4',
                                   '6',    '8',    0x0148, 0x014B, 0x014D, 0x0150};
    for (KeyCode key : keys)
        if (key == k)
            return 1;
    return 0;
}

// With NumLock off the BIOS reports Shift and a keypad arrow as the digit.
static KeyCode digit_as_arrow(KeyCode k)
{
    switch (k) {
    case '2': return KEY_DOWN;
    case '4': return KEY_LEFT;
    case '6': return KEY_RIGHT;
    default: return KEY_UP;
    }
}

KeyCode apply_wait_rules(KeyCode k, uint8_t shift_flags)
{
    for (const auto &r : wait_replacements)
        if (r.from == k) {
            k = r.to;
            break;
        }
    if (!takes_shift_state(k))
        return k;
    uint8_t flags = shift_flags;
    if (flags & 0x01)
        flags |= 0x02; // either Shift key counts
    if (k == 0x0004 || k == 0x0010)
        flags &= (uint8_t)~0x04; // Ctrl is part of Ctrl+D and Ctrl+P
    if (k >= '2' && k <= '8') {
        if (!(flags & 0x02))
            return k;
        k = digit_as_arrow(k);
    }
    return (KeyCode)(k | ((flags << 8) & 0x0E00));
}

KeyCode wait_key(void)
{
    if (discard_type_ahead) {
        while (bios_key_ready())
            bios_read_key();
        discard_type_ahead = 0;
    }
    if (!in_critical_box) {
        do {
            status_refresh(STATUS_TIME);
        } while (!key_ready());
    }
    KeyCode k = read_key();
    if (k == KEY_FORCED_END)
        return k;
    return apply_wait_rules(k, bios_shift_flags());
}
