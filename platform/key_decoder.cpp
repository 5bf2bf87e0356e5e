// Terminal bytes to PC keystrokes (first cut: plain bytes only).
#include "platform/key_decoder.h"

const char KEY_REPORTING_ON[] = "\x1b[>4;1m\x1b[>5u";
const char KEY_REPORTING_OFF[] = "\x1b[<u\x1b[>4m";

void key_decoder_init(KeyDecoder *d, int esc_timeout_ms)
{
    *d = KeyDecoder{};
    d->esc_timeout_ms = esc_timeout_ms;
}

int key_decoder_feed(KeyDecoder *d, const uint8_t *bytes, size_t n, DecodedKey *out, int cap)
{
    (void)d;
    int count = 0;
    for (size_t i = 0; i < n && count < cap; i++)
        out[count++] = DecodedKey{bytes[i], 0, 0};
    return count;
}

int key_decoder_pending(const KeyDecoder *d) { return d->pending_len > 0; }

int key_decoder_flush(KeyDecoder *d, DecodedKey *out, int cap)
{
    (void)out;
    (void)cap;
    d->pending_len = 0;
    return 0;
}

void key_decoder_set_linux_console(KeyDecoder *d, int on) { d->linux_console = on; }

int console_shift_flags(int fd)
{
    (void)fd;
    return -1;
}

const char *key_decoder_key_name(uint8_t key)
{
    (void)key;
    return "";
}
