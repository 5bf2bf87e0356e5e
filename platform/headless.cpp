// The headless front end: scripted keys, a virtual clock, recorded tones.
#include "platform/headless.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/calendar.h"
#include "platform/cp437.h"
#include "platform/pc.h"

namespace {

struct ScriptEntry {
    uint16_t pair;                 // BIOS pair to type (when no check)
    uint8_t shift;                 // shift flags that stand for it
    std::function<void(void)> check; // run instead of typing, when set
};

constexpr uint64_t STUCK_MS = 3600 * 1000; // an hour waiting with no key left

// The state of the headless machine, reset by headless_reset.
struct {
    std::deque<ScriptEntry> script;   // keys still to type
    uint64_t clock_ms;                // virtual local time, ms since 1970
    uint64_t idle_ms;                 // virtual time waited since the last key
    uint16_t fallback_pair;           // typed when stuck (0 = abort)
    std::vector<HeadlessTone> tones;  // tones played so far
    unsigned tone_frequency;          // speaker on at this frequency (0 = off)
    uint32_t tone_start;              // tick count when it came on
    long presents;                    // frames presented
} state;

void stuck(void)
{
    if (state.fallback_pair) {
        pc_push_key(state.fallback_pair, 0);
        state.idle_ms = 0;
        return;
    }
    fprintf(stderr, "headless: the program has waited an hour of virtual time for a key "
                    "and the key script is empty\n");
    abort();
}

// Runs the checks that come first, then types one key.
int type_next_key(void)
{
    while (!state.script.empty()) {
        ScriptEntry entry = state.script.front();
        state.script.pop_front();
        if (entry.check) {
            entry.check();
            continue;
        }
        state.idle_ms = 0;
        if (!pc_push_key(entry.pair, entry.shift))
            state.script.push_front(entry);
        return 1;
    }
    return 0;
}

} // namespace

void headless_present(void)
{
    state.presents++;
}

int headless_poll_input(int timeout_ms)
{
    if (pc.key_count > 0)
        return 1;
    if (timeout_ms == 0)
        return 0;
    if (type_next_key())
        return pc.key_count > 0;
    headless_advance_ms(timeout_ms > 0 ? (uint64_t)timeout_ms : 1000);
    state.idle_ms += timeout_ms > 0 ? (uint64_t)timeout_ms : 1000;
    if (state.idle_ms > STUCK_MS)
        stuck();
    return pc.key_count > 0;
}

uint64_t headless_now_ms(void)
{
    return state.clock_ms;
}

int64_t headless_local_epoch_seconds(void)
{
    return (int64_t)(state.clock_ms / 1000);
}

void headless_speaker(unsigned frequency)
{
    if (state.tone_frequency)
        state.tones.push_back({state.tone_frequency, pc_tick_count() - state.tone_start});
    state.tone_frequency = frequency;
    state.tone_start = pc_tick_count();
}

void headless_shutdown(void) {}

void headless_sleep_ms(int ms)
{
    if (ms > 0)
        headless_advance_ms((uint64_t)ms);
}

void headless_reset(void)
{
    state.script.clear();
    state.idle_ms = 0;
    state.fallback_pair = 0;
    state.tones.clear();
    state.tone_frequency = 0;
    state.tone_start = 0;
    state.presents = 0;
    state.clock_ms = (uint64_t)days_from_civil(1992, 12, 10) * 86400000 + 9 * 3600000;
}

// ---- key script ------------------------------------------------------------

void headless_push_key(uint16_t bios_pair, uint8_t shift)
{
    state.script.push_back({bios_pair, shift, nullptr});
}

void headless_push_check(std::function<void(void)> check)
{
    state.script.push_back({0, 0, std::move(check)});
}

size_t headless_script_left(void)
{
    return state.script.size();
}

void headless_set_fallback_key(uint16_t bios_pair)
{
    state.fallback_pair = bios_pair;
}

// ---- clock -----------------------------------------------------------------

void headless_set_clock(int year, int month, int day, int hour, int minute, int second)
{
    int64_t days = days_from_civil(year, month, day);
    state.clock_ms = (uint64_t)((days * 86400 + hour * 3600 + minute * 60 + second) * 1000);
    pc_sync_clock(0);
}

void headless_advance_ms(uint64_t ms)
{
    state.clock_ms += ms;
}

// ---- what came out ---------------------------------------------------------

const std::vector<HeadlessTone> &headless_tones(void)
{
    return state.tones;
}

void headless_clear_tones(void)
{
    state.tones.clear();
}

long headless_present_count(void)
{
    return state.presents;
}

uint8_t headless_char_at(int row, int col)
{
    return pc_visible_page()[(row * 80 + col) * 2];
}

uint8_t headless_attr_at(int row, int col)
{
    return pc_visible_page()[(row * 80 + col) * 2 + 1];
}

std::string headless_screen_line(int row)
{
    std::string line;
    char glyph[3];
    for (int col = 0; col < 80; col++)
        line.append(glyph, cp437_utf8(headless_char_at(row, col), glyph));
    return line;
}

std::string headless_screen_text(void)
{
    std::string text;
    for (int row = 0; row < pc_text_rows(); row++) {
        std::string line = headless_screen_line(row);
        line.erase(line.find_last_not_of(' ') + 1);
        if (row > 0)
            text += '\n';
        text += line;
    }
    return text;
}

std::string headless_attr_line(int row)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string line;
    for (int col = 0; col < 80; col++) {
        uint8_t attr = headless_attr_at(row, col);
        line += hex[attr >> 4];
        line += hex[attr & 15];
    }
    return line;
}

// ---- keys by character and by name ------------------------------------------

namespace {

// The keys of a US keyboard by rows: each row's characters unshifted and
// shifted, and the scan code of its first key (keys follow one another).
struct KeyRow {
    const char *plain;
    const char *shifted;
    uint8_t first_scan;
};
const KeyRow key_rows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
};

// Scan code of the key that types c, and whether Shift is needed; 0 if none.
uint8_t scan_of_char(char c, int *shifted)
{
    if (c == ' ') {
        *shifted = 0;
        return 0x39;
    }
    for (const KeyRow &row : key_rows) {
        const char *p = strchr(row.plain, c);
        const char *q = strchr(row.shifted, c);
        if (c && p) {
            *shifted = 0;
            return (uint8_t)(row.first_scan + (p - row.plain));
        }
        if (c && q) {
            *shifted = 1;
            return (uint8_t)(row.first_scan + (q - row.shifted));
        }
    }
    return 0;
}

// Named keys: the BIOS pair plain, with Shift, with Ctrl and with Alt.
struct NamedKey {
    const char *name;
    uint16_t plain, shift, ctrl, alt;
};
const NamedKey named_keys[] = {
    // name        plain   shift   ctrl    alt
    {"Enter",     0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {"Esc",       0x011B, 0x011B, 0x011B, 0x0100},
    {"Tab",       0x0F09, 0x0F00, 0x9400, 0xA500},
    {"Backspace", 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {"Space",     0x3920, 0x3920, 0x3920, 0x3920},
    {"Up",        0x4800, 0x4800, 0x8D00, 0x9800},
    {"Down",      0x5000, 0x5000, 0x9100, 0xA000},
    {"Left",      0x4B00, 0x4B00, 0x7300, 0x9B00},
    {"Right",     0x4D00, 0x4D00, 0x7400, 0x9D00},
    {"Home",      0x4700, 0x4700, 0x7700, 0x9700},
    {"End",       0x4F00, 0x4F00, 0x7500, 0x9F00},
    {"PgUp",      0x4900, 0x4900, 0x8400, 0x9900},
    {"PgDn",      0x5100, 0x5100, 0x7600, 0xA100},
    {"Ins",       0x5200, 0x5200, 0x9200, 0xA200},
    {"Del",       0x5300, 0x5300, 0x9300, 0xA300},
    {"PadEnter",  0xE00D, 0xE00D, 0xE00A, 0xA600},
    {"Pad+",      0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    {"Pad-",      0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
};

// Strips "Shift+", "Ctrl+" and "Alt+" from the front of name into flags.
const char *take_modifiers(const char *name, uint8_t *flags)
{
    static const struct { const char *prefix; uint8_t flag; } modifiers[] = {
        {"Shift+", SHIFT_LEFT}, {"Ctrl+", SHIFT_CTRL}, {"Alt+", SHIFT_ALT}};
    for (int found = 1; found;) {
        found = 0;
        for (const auto &m : modifiers) {
            size_t n = strlen(m.prefix);
            if (strncmp(name, m.prefix, n) == 0 && name[n]) {
                *flags |= m.flag;
                name += n;
                found = 1;
            }
        }
    }
    return name;
}

uint16_t pick_pair(const NamedKey &key, uint8_t flags)
{
    if (flags & SHIFT_ALT)
        return key.alt;
    if (flags & SHIFT_CTRL)
        return key.ctrl;
    return flags & SHIFT_LEFT ? key.shift : key.plain;
}

// F1..F10 with the four code ranges of the BIOS.
uint16_t function_key_pair(int n, uint8_t flags)
{
    uint8_t base = flags & SHIFT_ALT ? 0x68 : flags & SHIFT_CTRL ? 0x5E : flags & SHIFT_LEFT ? 0x54 : 0x3B;
    return (uint16_t)((base + n - 1) << 8);
}

// One printable character with modifiers, as the BIOS reports it.
uint16_t char_key_pair(char c, uint8_t flags)
{
    int shifted = 0;
    uint8_t scan = scan_of_char(c, &shifted);
    if (!scan)
        return 0;
    if (flags & SHIFT_ALT) {
        if (c >= '1' && c <= '9')
            return (uint16_t)((0x78 + c - '1') << 8);
        if (c == '0')
            return 0x8100;
        if (c == '-')
            return 0x8200;
        if (c == '=')
            return 0x8300;
        return (uint16_t)(scan << 8);
    }
    if (flags & SHIFT_CTRL) {
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
            return (uint16_t)(scan << 8 | ((c | 0x20) - 0x60));
        if (c == '-')
            return 0x0C1F;
        return 0;
    }
    if ((flags & SHIFT_LEFT) && c >= 'a' && c <= 'z')
        c = (char)(c - 0x20);
    return (uint16_t)(scan << 8 | (uint8_t)c);
}

} // namespace

void headless_push_text(const char *text)
{
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        int shifted = 0;
        uint8_t scan = *p < 0x80 ? scan_of_char((char)*p, &shifted) : 0;
        headless_push_key((uint16_t)(scan << 8 | *p), shifted ? SHIFT_LEFT : 0);
    }
}

int headless_push_named(const char *name)
{
    uint8_t flags = 0;
    name = take_modifiers(name, &flags);
    uint16_t pair = 0;
    for (const NamedKey &key : named_keys)
        if (strcmp(name, key.name) == 0)
            pair = pick_pair(key, flags);
    if (name[0] == 'F' && name[1] >= '1' && name[1] <= '9' && (!name[2] || !strcmp(name + 1, "10")))
        pair = function_key_pair(atoi(name + 1), flags);
    if (!pair && name[0] && !name[1])
        pair = char_key_pair(name[0], flags);
    if (!pair)
        return 0;
    headless_push_key(pair, flags);
    return 1;
}

int headless_push_keys(const char *keys)
{
    for (const char *p = keys; *p;) {
        if (*p != '<') {
            char one[2] = {*p++, '\0'};
            headless_push_text(one);
            continue;
        }
        const char *end = strchr(p, '>');
        if (!end)
            return 0;
        std::string name(p + 1, end);
        if (!headless_push_named(name.c_str()))
            return 0;
        p = end + 1;
    }
    return 1;
}
