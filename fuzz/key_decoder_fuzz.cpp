// Arbitrary terminal bytes in arbitrary pieces, with time-outs in between:
// the decoder must not crash, must keep within the room it is given, and
// every key it gives must be one the PC key table (or a CP437 character
// typed as text) can produce, or a mouse event the program knows.
#include <cstdint>
#include <cstdlib>

#include "platform/key_decoder.h"

// A press or release names a button (a release may not), the wheel none.
static void check_mouse(const DecodedKey &k)
{
    const MouseEvent &e = k.mouse;
    int button_known = e.button == 0 || e.button == MOUSE_LEFT || e.button == MOUSE_RIGHT ||
                       e.button == MOUSE_MIDDLE;
    int wheel = e.action == MOUSE_WHEEL_UP || e.action == MOUSE_WHEEL_DOWN;
    if (k.key != 0 || k.shift != e.shift || !button_known || e.action < MOUSE_PRESS ||
        e.action > MOUSE_WHEEL_DOWN || (wheel && e.button) ||
        (e.action == MOUSE_PRESS && !e.button))
        abort();
}

static void check_key(const DecodedKey &k)
{
    if (k.shift & 0xF0)
        abort();
    if (k.bios == MOUSE_KEY_PAIR) {
        check_mouse(k);
        return;
    }
    if (k.key == 0) {
        // text: scan code 0, a character of the upper half of CP437
        if ((k.bios >> 8) != 0 || (k.bios & 0xFF) < 0x80)
            abort();
        return;
    }
    if (k.key >= PC_KEY_COUNT)
        abort();
    const PcKeyRow &r = pc_key_rows[k.key];
    if (k.bios == 0 ||
        (k.bios != r.plain && k.bios != r.shift && k.bios != r.ctrl && k.bios != r.alt))
        abort();
}

static void check_keys(const DecodedKey *keys, int count, int cap)
{
    if (count < 0 || count > cap)
        abort();
    for (int i = 0; i < count; i++)
        check_key(keys[i]);
}

// Input: a control byte (console, shift state, NumLock, the console's own
// Shift+Tab and keypad 5 bytes), then pieces each
// led by a byte whose low 5 bits give the piece length and whose top bit
// asks for a time-out after it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    KeyDecoder d;
    key_decoder_init(&d, 20);
    key_decoder_set_linux_console(&d, data[0] & 1);
    d.console_shift = (uint8_t)((data[0] >> 1) & 0x0F);
    d.console_numlock = (uint8_t)((data[0] >> 5) & 1);
    if (data[0] & 0x40)
        key_decoder_set_terminal_keys(&d, "\x1b\t", "\x1b[G");
    DecodedKey keys[40];
    size_t at = 1;
    while (at < size) {
        uint8_t lead = data[at++];
        size_t len = lead & 0x1F;
        if (len > size - at)
            len = size - at;
        int count = key_decoder_feed(&d, data + at, len, keys, (int)len + 1);
        check_keys(keys, count, (int)len + 1);
        at += len;
        if (lead & 0x80) {
            count = key_decoder_flush(&d, keys, 3);
            check_keys(keys, count, 3);
            if (key_decoder_pending(&d))
                abort();
        }
    }
    int count = key_decoder_flush(&d, keys, 3);
    check_keys(keys, count, 3);
    return 0;
}
