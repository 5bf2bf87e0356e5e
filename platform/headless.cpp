// The headless front end: scripted keys, a virtual clock, recorded tones.
#include "platform/headless.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/calendar.h"
#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/pc.h"

namespace {

struct ScriptEntry {
    uint16_t pair;                   // BIOS pair to type (when no check)
    uint8_t shift;                   // shift flags that stand for it
    std::function<void(void)> check; // run instead of typing, when set
    MouseEvent mouse;                // handed over instead, when pair is MOUSE_KEY_PAIR
};

constexpr uint64_t STUCK_MS = 3600 * 1000; // an hour waiting with no key left

// The state of the headless machine, reset by headless_reset.
struct {
    std::deque<ScriptEntry> script;  // keys still to type
    uint64_t clock_ms;               // virtual local time, ms since 1970
    uint64_t idle_ms;                // virtual time waited since the last key
    uint16_t fallback_pair;          // typed when stuck (0 = abort)
    std::vector<HeadlessTone> tones; // tones played so far
    unsigned tone_frequency;         // speaker on at this frequency (0 = off)
    uint32_t tone_start;             // tick count when it came on
    long presents;                   // frames presented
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
        int taken = entry.pair == MOUSE_KEY_PAIR ? pc_push_mouse_event(entry.mouse)
                                                 : pc_push_key(entry.pair, entry.shift);
        if (!taken)
            state.script.push_front(entry);
        return 1;
    }
    return 0;
}

} // namespace

void headless_present(void) { state.presents++; }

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

uint64_t headless_now_ms(void) { return state.clock_ms; }

int64_t headless_local_epoch_seconds(void) { return (int64_t)(state.clock_ms / 1000); }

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
    state.script.push_back({bios_pair, shift, nullptr, {}});
}

void headless_push_mouse(const MouseEvent &event)
{
    state.script.push_back({MOUSE_KEY_PAIR, event.shift, nullptr, event});
}

void headless_push_check(std::function<void(void)> check)
{
    state.script.push_back({0, 0, std::move(check), {}});
}

size_t headless_script_left(void) { return state.script.size(); }

void headless_set_fallback_key(uint16_t bios_pair) { state.fallback_pair = bios_pair; }

// ---- clock -----------------------------------------------------------------

void headless_set_clock(int year, int month, int day, int hour, int minute, int second)
{
    int64_t days = days_from_civil(year, month, day);
    state.clock_ms = (uint64_t)((days * 86400 + hour * 3600 + minute * 60 + second) * 1000);
    pc_sync_clock(0);
}

void headless_advance_ms(uint64_t ms) { state.clock_ms += ms; }

// ---- what came out ---------------------------------------------------------

const std::vector<HeadlessTone> &headless_tones(void) { return state.tones; }

void headless_clear_tones(void) { state.tones.clear(); }

long headless_present_count(void) { return state.presents; }

uint8_t headless_char_at(int row, int col) { return pc_visible_page()[(row * 80 + col) * 2]; }

uint8_t headless_attr_at(int row, int col) { return pc_visible_page()[(row * 80 + col) * 2 + 1]; }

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
// The keys are those of the key decoder's table of the US PC keyboard, so a
// scripted key is exactly what the terminal would have produced.

namespace {

// The typing key (Esc to Space) that gives c alone or with Shift; 0 if none.
int key_of_char(unsigned char c, int *shifted)
{
    for (int k = 1; k < PC_KEY_COUNT && strncmp(pc_key_rows[k].name, "F1", 3) != 0; k++) {
        if ((pc_key_rows[k].plain & 0xFF) == c && pc_key_rows[k].plain) {
            *shifted = 0;
            return k;
        }
        if ((pc_key_rows[k].shift & 0xFF) == c && pc_key_rows[k].shift) {
            *shifted = 1;
            return k;
        }
    }
    return 0;
}

// The key a name stands for: a key of the table by its name, a short name
// of a keypad key, or the key that types a single character.
int key_of_name(const char *name, uint8_t *flags)
{
    static const struct {
        const char *alias, *name;
    } aliases[] = {{"PadEnter", "Keypad Enter"}, {"Pad+", "Keypad +"}, {"Pad-", "Keypad -"}};
    for (const auto &a : aliases)
        if (strcmp(name, a.alias) == 0)
            name = a.name;
    if (name[0] && name[1]) {
        for (int k = 1; k < PC_KEY_COUNT; k++)
            if (strcmp(name, pc_key_rows[k].name) == 0)
                return k;
        return 0;
    }
    int shifted = 0;
    int k = key_of_char((unsigned char)name[0], &shifted);
    if (shifted && !(*flags & (SHIFT_CTRL | SHIFT_ALT)))
        *flags |= SHIFT_LEFT;
    return k;
}

// Strips "Shift+", "Ctrl+" and "Alt+" from the front of name into flags.
const char *take_modifiers(const char *name, uint8_t *flags)
{
    static const struct {
        const char *prefix;
        uint8_t flag;
    } modifiers[] = {{"Shift+", SHIFT_LEFT}, {"Ctrl+", SHIFT_CTRL}, {"Alt+", SHIFT_ALT}};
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

uint16_t pick_pair(const PcKeyRow &key, uint8_t flags)
{
    if (flags & SHIFT_ALT)
        return key.alt;
    if (flags & SHIFT_CTRL)
        return key.ctrl;
    return flags & SHIFT_LEFT ? key.shift : key.plain;
}

// Mouse events by name: what each word hands over.
const struct {
    const char *word;
    uint8_t action, button;
    int clicks; // 1: pressed and released
} mouse_words[] = {
    {"Click", MOUSE_PRESS, MOUSE_LEFT, 1},         {"RightClick", MOUSE_PRESS, MOUSE_RIGHT, 1},
    {"MiddleClick", MOUSE_PRESS, MOUSE_MIDDLE, 1}, {"Press", MOUSE_PRESS, MOUSE_LEFT, 0},
    {"Release", MOUSE_RELEASE, MOUSE_LEFT, 0},     {"WheelUp", MOUSE_WHEEL_UP, 0, 0},
    {"WheelDown", MOUSE_WHEEL_DOWN, 0, 0},
};

// A mouse event by name (see headless_push_named); 0 when name is none.
int push_mouse_named(const char *name, uint8_t flags)
{
    size_t n = strcspn(name, " ");
    for (const auto &w : mouse_words) {
        if (strlen(w.word) != n || strncmp(name, w.word, n) != 0)
            continue;
        unsigned col = 0, row = 0;
        char extra;
        if (name[n] && sscanf(name + n, " %u,%u%c", &col, &row, &extra) != 2)
            return 0;
        if ((!name[n] && w.button) || col > 0xFFFF || row > 0xFFFF)
            return 0; // a button needs its cell
        MouseEvent e{w.action, w.button, flags, (uint16_t)col, (uint16_t)row};
        headless_push_mouse(e);
        if (w.clicks) {
            e.action = MOUSE_RELEASE;
            headless_push_mouse(e);
        }
        return 1;
    }
    return 0;
}

} // namespace

void headless_push_text(const char *text)
{
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        int shifted = 0;
        int k = *p < 0x80 ? key_of_char(*p, &shifted) : 0;
        uint16_t pair = k ? (shifted ? pc_key_rows[k].shift : pc_key_rows[k].plain) : *p;
        headless_push_key(pair, shifted ? SHIFT_LEFT : 0);
    }
}

int headless_push_named(const char *name)
{
    uint8_t flags = 0;
    name = take_modifiers(name, &flags);
    if (push_mouse_named(name, flags))
        return 1;
    int k = key_of_name(name, &flags);
    uint16_t pair = k ? pick_pair(pc_key_rows[k], flags) : 0;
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
