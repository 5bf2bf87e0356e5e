// What the common terminals send for every keystroke of the keystroke picker
// and every key the editors act on, with the modes the program sets at start
// (modifyOtherKeys level 1, kitty flags disambiguate + alternate keys,
// application keypad, normal cursor keys), and the KeyCode wait_key must
// hand on for it. A keystroke a terminal cannot send apart from another one
// (Ctrl+I is Tab on most of them) has no bytes in that terminal's column.
//
// - xterm: Backspace sends DEL; Alt is either ESC first (metaSendsEscape)
//   or the modifyOtherKeys form, both are rows. Ctrl with a letter stays
//   the control character at level 1.
// - kitty: Esc, Ctrl and Alt keys and the keypad as CSI u; text, Shift with
//   text, and plain Enter, Tab and Backspace as before.
// - tmux 3.3a: Home and End as CSI 1~ and CSI 4~; with extended-keys it
//   passes on Ctrl+Enter, Shift+Space and Shift+Ctrl+letter as CSI u, but
//   Ctrl+I and Ctrl+M as Tab and Enter. Without it the outer terminal is
//   not asked for modified keys. The bytes do not depend on the pane's TERM
//   (screen-256color and tmux-256color give the same); they were read from
//   panes running `od -c`.
// - Linux console: no modifiers in the bytes, the kernel's shift state
//   instead; Shift+F1..F10 send F11..F20; the application keypad sends
//   SS3 p..y, l, S, R, Q, M, n whatever NumLock says, and the kernel's
//   NumLock flag tells the digits and the point from the cursor keys.
//   Shift+Tab is Tab with Shift held, or ESC TAB (terminfo's kcbt) where
//   the keymap gives it the bytes of Alt+Tab.
//   With Shift held the kernel sends the keypad's other bytes instead, and
//   the usual keymap keeps Alt with a keypad digit for typing a code.
// - rxvt-unicode: CSI n ~ ends in $, ^ or @ for Shift, Ctrl or both;
//   CSI a..d and SS3 a..d are Shift and Ctrl arrows; Shift+F1..F10 send
//   F11..F20.
// - VTE: xterm's sequences without modifyOtherKeys or the kitty protocol.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bindings/keystroke_names.h"
#include "key_feed.h"
#include "platform/key_decoder.h"
#include "shell/keyboard.h"

namespace {

enum Terminal { XTERM, KITTY, TMUX, TMUX_EXTENDED, LINUX_CONSOLE, RXVT, VTE, TERMINAL_COUNT };
const char *const terminal_names[TERMINAL_COUNT] = {
    "xterm",         "kitty",        "tmux 3.3a", "tmux 3.3a extended-keys",
    "Linux console", "rxvt-unicode", "VTE",
};

// Modifier bits as xterm counts them (its parameter is 1 + these).
enum : int { SH = 1, AL = 2, CT = 4 };

// clang-format off
enum Kind : uint8_t {
    TEXT,      // arg: the character typed (Shift is part of it)
    CTRL,      // arg: the letter, lower case
    ALT,       // arg: the character of the unshifted key
    FKEY,      // arg: 1..10
    NAV,       // arg: one of Nav
    SPACE, ENTER, TAB, BACKSPACE, ESCAPE,
    PAD_ENTER, PAD_PLUS, PAD_MINUS, PAD_5, // keypad, NumLock off
};
// clang-format on
enum Nav { UP, DOWN, RIGHT, LEFT, HOME, END, INS, DEL, PGUP, PGDN };

struct Stroke {
    std::string name;
    Kind kind;
    int arg;
    int mods;
    KeyCode code;
};

// Picker rows that are not a letter, digit, punctuation or function key.
// clang-format off
const struct {
    const char *name;
    Kind kind;
    int arg, mods;
} fixed_rows[] = {
    {"Alt SPACE", SPACE, 0, AL},        {"Ctrl SPACE", SPACE, 0, CT},
    {"INS", NAV, INS, 0},               {"DEL", NAV, DEL, 0},
    {"BACKSPACE", BACKSPACE, 0, 0},     {"Ctrl RETURN", ENTER, 0, CT},
    {"[ALT RETURN]", ENTER, 0, AL},     {"[Keypad RETURN]", PAD_ENTER, 0, 0},
    {"[Keypad mid/5]", PAD_5, 0, 0},    {"<Keypad +>", PAD_PLUS, 0, 0},
    {"<Keypad ->", PAD_MINUS, 0, 0},    {"Ctrl PGUP", NAV, PGUP, CT},
    {"Ctrl PGDN", NAV, PGDN, CT},
};
// clang-format on

// Keys the editors and the shell act on beyond the picker's, with the
// KeyCode wait_key gives for them (Ctrl+arrows arrive as Shift+arrows).
// clang-format off
const Stroke editor_keys[] = {
    {"Up", NAV, UP, 0, KEY_UP},                 {"Down", NAV, DOWN, 0, KEY_DOWN},
    {"Left", NAV, LEFT, 0, KEY_LEFT},           {"Right", NAV, RIGHT, 0, KEY_RIGHT},
    {"Home", NAV, HOME, 0, KEY_HOME},           {"End", NAV, END, 0, KEY_END},
    {"PgUp", NAV, PGUP, 0, KEY_PGUP},           {"PgDn", NAV, PGDN, 0, KEY_PGDN},
    {"Shift+Up", NAV, UP, SH, KEY_SHIFT_UP},    {"Shift+Down", NAV, DOWN, SH, KEY_SHIFT_DOWN},
    {"Shift+Left", NAV, LEFT, SH, KEY_SHIFT_LEFT},
    {"Shift+Right", NAV, RIGHT, SH, KEY_SHIFT_RIGHT},
    {"Ctrl+Left", NAV, LEFT, CT, KEY_SHIFT_LEFT},
    {"Ctrl+Right", NAV, RIGHT, CT, KEY_SHIFT_RIGHT},
    {"Ctrl+Home", NAV, HOME, CT, KEY_SHIFT_UP}, {"Ctrl+End", NAV, END, CT, KEY_SHIFT_DOWN},
    {"Tab", TAB, 0, 0, KEY_TAB},                {"Shift+Tab", TAB, 0, SH, 0x010F},
    {"Enter", ENTER, 0, 0, KEY_ENTER},          {"Esc", ESCAPE, 0, 0, KEY_ESC},
    {"Space", TEXT, ' ', 0, KEY_SPACE},         {"Shift+Space", SPACE, 0, SH, KEY_SHIFT_SPACE},
    {"Ctrl+C", CTRL, 'c', 0, KEY_CTRL_C},       {"Ctrl+F", CTRL, 'f', 0, KEY_CTRL_F},
    {"Shift+Ctrl+D", CTRL, 'd', SH, KEY_SHIFT_CTRL_D},
    {"Shift+Ctrl+P", CTRL, 'p', SH, KEY_SHIFT_CTRL_P},
};
// clang-format on

// wait_key stands Alt+minus and Alt+= for other keys; the picker rows keep
// the BIOS codes.
KeyCode as_wait_key_gives(KeyCode code)
{
    return code == 0x0182 ? (KeyCode)KEY_ALT_MINUS : code == 0x0183 ? (KeyCode)KEY_ALT_SPACE : code;
}

// Every picker row but the three ranges, as the key pressed for it.
std::vector<Stroke> picker_strokes(void)
{
    std::vector<Stroke> out;
    for (int row = 0; row < KEYSTROKE_ROWS; row++) {
        const KeyedEntry &e = keystroke_names[row];
        std::string name = e.text;
        KeyCode code = as_wait_key_gives(e.key);
        int n = 0;
        bool fixed = false;
        for (const auto &f : fixed_rows)
            if (name == f.name) {
                out.push_back({name, f.kind, f.arg, f.mods, code});
                fixed = true;
            }
        if (fixed || e.key >= KEYS_ALT_LETTERS)
            continue;
        if (name.size() == 1)
            out.push_back({name, TEXT, name[0], 0, code});
        else if (name.rfind("Alt ", 0) == 0 && name.size() == 5)
            out.push_back({name, ALT, tolower(name[4]), 0, code});
        else if (name.rfind("Ctrl ", 0) == 0 && name.size() == 6)
            out.push_back({name, CTRL, tolower(name[5]), 0, code});
        else if (sscanf(name.c_str(), "F%d", &n) == 1)
            out.push_back({name, FKEY, n, 0, code});
        else if (sscanf(name.c_str(), "Shift F%d", &n) == 1)
            out.push_back({name, FKEY, n, SH, code});
        else if (sscanf(name.c_str(), "Alt F%d", &n) == 1)
            out.push_back({name, FKEY, n, AL, code});
        else if (sscanf(name.c_str(), "Ctrl F%d", &n) == 1)
            out.push_back({name, FKEY, n, CT, code});
        else
            ADD_FAILURE() << "picker row not understood: " << name;
    }
    return out;
}

std::string csi(int n, int mods, char final)
{
    std::string s = "\x1b[";
    if (mods)
        s += std::to_string(n) + ";" + std::to_string(1 + mods);
    else if (n != 1 || final == '~')
        s += std::to_string(n);
    return s + final;
}
std::string ss3(char final) { return std::string("\x1bO") + final; }
std::string esc(const std::string &s) { return "\x1b" + s; }
std::string u_key(int code, int mods) { return csi(code, mods, 'u'); }
std::string other_key(int code, int mods) // modifyOtherKeys
{
    return "\x1b[27;" + std::to_string(1 + mods) + ";" + std::to_string(code) + "~";
}

const char nav_letters[] = "ABCDHF";                    // Up Down Right Left Home End
const int nav_tilde[] = {0, 0, 0, 0, 1, 4, 2, 3, 5, 6}; // Home/End as tmux and the console
const int fkey_tilde[] = {0, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21};
// Shift+F1..F10 where the shifted key is F11..F20 (Linux console, rxvt)
const int shifted_fkey_tilde[] = {0, 23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
const int rxvt_nav_tilde[] = {0, 0, 0, 0, 7, 8, 2, 3, 5, 6};
// The Linux console's application keypad: the digit and point whose key is
// the cursor key with NumLock off.
const char console_pad_nav[] = "xrvtwqpnys";

// xterm's function and editing keys, as xterm and VTE send them.
std::string xterm_fkey(int n, int mods)
{
    if (n <= 4)
        return mods ? csi(1, mods, "PQRS"[n - 1]) : ss3("PQRS"[n - 1]);
    return csi(fkey_tilde[n], mods, '~');
}
std::string xterm_nav(int k, int mods)
{
    return k <= END ? csi(1, mods, nav_letters[k]) : csi(nav_tilde[k], mods, '~');
}

struct Sent {
    std::vector<std::string> bytes; // every form the terminal may send; none: cannot
    uint8_t kernel_shift = 0;       // Linux console: the kernel's shift state
    bool numlock = true;            // Linux console: the kernel's NumLock flag
};

bool shifted_char(int c) { return (c && strchr("~!@#$%^&*()_+{}|:\"<>?", c)) || isupper(c); }

uint8_t keyflags(int mods)
{
    return (uint8_t)(((mods & SH) ? KEYFLAG_LEFT_SHIFT : 0) | ((mods & CT) ? KEYFLAG_CTRL : 0) |
                     ((mods & AL) ? KEYFLAG_ALT : 0));
}

Sent sends(Terminal t, const Stroke &k)
{
    const bool kitty = t == KITTY, linux_console = t == LINUX_CONSOLE, rxvt = t == RXVT;
    const bool tmux = t == TMUX || t == TMUX_EXTENDED, extended = t == TMUX_EXTENDED;
    const int m = k.mods;
    Sent s;
    const int held = m | (k.kind == TEXT && shifted_char(k.arg) ? SH : 0) |
                     (k.kind == CTRL ? CT : 0) | (k.kind == ALT ? AL : 0);
    s.kernel_shift = linux_console ? keyflags(held) : 0;
    auto add = [&s](const std::string &b) { s.bytes.push_back(b); };
    switch (k.kind) {
    case TEXT:
        add(std::string(1, (char)k.arg));
        if (linux_console && ((k.arg >= '0' && k.arg <= '9') || k.arg == '.'))
            add(ss3(k.arg == '.' ? 'n' : (char)('p' + k.arg - '0'))); // keypad, NumLock on
        break;
    case CTRL:
        if (kitty)
            add(m ? "\x1b[" + std::to_string(k.arg) + ":" + std::to_string(toupper(k.arg)) + ";6u"
                  : u_key(k.arg, CT));
        else if (m == SH && t == XTERM) // the shifted or the plain letter
            add(other_key(toupper(k.arg), CT | SH)), add(other_key(k.arg, CT | SH));
        else if (m == SH && extended)
            add(u_key(toupper(k.arg), CT | SH));
        else if (m == SH && !linux_console)
            break;                             // the same byte as without Shift
        else if (k.arg != 'i' && k.arg != 'm') // Tab and Enter otherwise
            add(std::string(1, (char)(k.arg - 0x60)));
        break;
    case ALT:
        if (kitty)
            add(u_key(k.arg, AL));
        else
            add(esc(std::string(1, (char)k.arg)));
        if (t == XTERM)
            add(other_key(k.arg, AL));
        break;
    case SPACE:
        if (kitty)
            m == SH ? void() : add(u_key(32, m)); // Shift+Space is text there
        else if (m == CT)
            add(std::string(1, '\0'));
        else if (m == AL)
            add(esc(" "));
        else if (t == XTERM)
            add(other_key(32, SH));
        else if (extended)
            add(u_key(32, SH));
        else if (linux_console)
            add(" ");
        if (t == XTERM && m == AL)
            add(other_key(32, AL));
        break;
    case ENTER:
        if (m == 0)
            add("\r");
        else if (kitty || (extended && m == CT))
            add(u_key(13, m));
        else if (m == AL)
            add(esc("\r"));
        else if (t == XTERM)
            add(other_key(13, m));
        if (t == XTERM && m == AL)
            add(other_key(13, AL));
        break;
    case TAB:
        if (m == 0 || linux_console)
            add("\t");
        else
            add("\x1b[Z");
        if (linux_console && m == SH)
            add("\x1b\t"); // the keymaps whose Shift+Tab is what terminfo says
        if ((kitty || extended) && m == SH)
            add(u_key(9, SH));
        break;
    case BACKSPACE: add("\x7f"); break;
    case ESCAPE: add(kitty ? "\x1b[27u" : "\x1b"); break;
    case FKEY:
        if (linux_console) {
            if (m == AL)
                break; // switches consoles
            int n = k.arg;
            add(m == SH  ? csi(shifted_fkey_tilde[n], 0, '~')
                : n <= 5 ? std::string("\x1b[[") + (char)('A' + n - 1)
                         : csi(fkey_tilde[n], 0, '~'));
        } else if (rxvt) {
            if (m == SH && k.arg <= 2)
                break; // F11 and F12 send these bytes too
            int n = m == SH ? shifted_fkey_tilde[k.arg] : fkey_tilde[k.arg];
            std::string b = csi(n, 0, m == CT ? '^' : '~');
            add(m == AL ? esc(b) : b);
        } else if (kitty && k.arg == 3) {
            add(csi(13, m, '~'));
        } else if (kitty && k.arg <= 4) {
            add(m ? csi(1, m, "PQRS"[k.arg - 1]) : std::string("\x1b[") + "PQRS"[k.arg - 1]);
        } else {
            add(xterm_fkey(k.arg, m));
        }
        break;
    case NAV:
        if (linux_console) {
            add(k.arg <= LEFT ? csi(1, 0, nav_letters[k.arg]) : csi(nav_tilde[k.arg], 0, '~'));
            if (!(m & (SH | AL))) { // the keypad's key, NumLock off
                add(ss3(console_pad_nav[k.arg]));
                s.numlock = false;
            }
        } else if (rxvt && k.arg <= LEFT)
            add(m == SH   ? csi(1, 0, (char)tolower(nav_letters[k.arg]))
                : m == CT ? ss3((char)tolower(nav_letters[k.arg]))
                : m == AL ? esc(csi(1, 0, nav_letters[k.arg]))
                          : csi(1, 0, nav_letters[k.arg]));
        else if (rxvt)
            add(csi(rxvt_nav_tilde[k.arg], 0, m == SH ? '$' : m == CT ? '^' : '~'));
        else if (tmux && !m && (k.arg == HOME || k.arg == END))
            add(csi(nav_tilde[k.arg], 0, '~'));
        else
            add(xterm_nav(k.arg, m));
        break;
    case PAD_ENTER: add(kitty ? u_key(57414, 0) : ss3('M')); break;
    case PAD_PLUS: add(kitty ? u_key(57413, 0) : linux_console ? ss3('l') : ss3('k')); break;
    case PAD_MINUS: add(kitty ? u_key(57412, 0) : linux_console ? ss3('S') : ss3('m')); break;
    case PAD_5:
        // rxvt sends the digit's SS3 u with NumLock off too
        if (kitty)
            add(u_key(57427, 0));
        else if (linux_console) {
            add(ss3('u'));
            s.numlock = false;
        } else if (!rxvt)
            add("\x1b[E");
        break;
    }
    return s;
}

// The keys wait_key would give for the bytes, fed whole or byte by byte,
// followed by the time-out.
std::vector<KeyCode> keys_for(const std::string &bytes, size_t step, Terminal t, const Sent &sent)
{
    KeyDecoder d;
    key_decoder_init(&d, 50);
    if (t == LINUX_CONSOLE) {
        key_decoder_set_linux_console(&d, 1);
        key_decoder_set_terminal_keys(&d, "\x1b\t", "\x1b[G");
        d.console_shift = sent.kernel_shift;
        d.console_numlock = sent.numlock;
    }
    std::vector<KeyCode> codes;
    for (const DecodedKey &key : feed_in_pieces(&d, bytes, step))
        codes.push_back(apply_wait_rules(translate_bios_key(key.bios), key.shift));
    return codes;
}

std::vector<Stroke> all_strokes(void)
{
    std::vector<Stroke> strokes = picker_strokes();
    strokes.insert(strokes.end(), std::begin(editor_keys), std::end(editor_keys));
    return strokes;
}

TEST(KeySequences, PickerRowsAreAllCovered)
{
    EXPECT_EQ(picker_strokes().size(), size_t(KEYSTROKE_ROWS - 3));
}

// Every form each terminal sends for each keystroke decodes to its KeyCode,
// whole and byte by byte.
TEST(KeySequences, EveryTerminalsBytesGiveTheKey)
{
    for (int t = 0; t < TERMINAL_COUNT; t++) {
        for (const Stroke &k : all_strokes()) {
            Sent sent = sends((Terminal)t, k);
            for (const std::string &b : sent.bytes) {
                for (size_t step : {size_t(0), size_t(1)}) {
                    SCOPED_TRACE(std::string(terminal_names[t]) + ": " + k.name + " [" + hex(b) +
                                 "] step " + std::to_string(step));
                    std::vector<KeyCode> got = keys_for(b, step, (Terminal)t, sent);
                    EXPECT_EQ(got, std::vector<KeyCode>{k.code});
                }
            }
        }
    }
}

// The keystrokes a terminal cannot send apart from another key: Ctrl+I and
// Ctrl+M are Tab and Enter without modifyOtherKeys or the kitty protocol
// (tmux 3.3a passes them on as Tab and Enter even when it reads them), rxvt
// sends the digit's bytes for keypad 5 in application keypad mode and its
// Shift+F1 and Shift+F2 are F11 and F12, and on the Linux console
// Alt+F1..F10 switch consoles. Each can be typed on some other terminal of
// the table.
TEST(KeySequences, WhatEachTerminalCannotSend)
{
    const char *const cannot[TERMINAL_COUNT] = {
        "Ctrl I, Ctrl M",
        "Shift+Space",
        "Ctrl I, Ctrl M, Ctrl RETURN, Shift+Space, Shift+Ctrl+D, Shift+Ctrl+P",
        "Ctrl I, Ctrl M",
        "Ctrl I, Ctrl M, Ctrl RETURN, Alt F1, Alt F2, Alt F3, Alt F4, Alt F5, Alt F6, Alt F7, "
        "Alt F8, Alt F9, Alt F10",
        "Ctrl I, Ctrl M, Ctrl RETURN, [Keypad mid/5], Shift F1, Shift F2, Shift+Space, "
        "Shift+Ctrl+D, Shift+Ctrl+P",
        "Ctrl I, Ctrl M, Ctrl RETURN, Shift+Space, Shift+Ctrl+D, Shift+Ctrl+P",
    };
    std::string nowhere;
    for (const Stroke &k : all_strokes()) {
        bool somewhere = false;
        for (int t = 0; t < TERMINAL_COUNT; t++)
            somewhere |= !sends((Terminal)t, k).bytes.empty();
        if (!somewhere)
            nowhere += k.name + " ";
    }
    EXPECT_EQ(nowhere, "");
    for (int t = 0; t < TERMINAL_COUNT; t++) {
        std::string missing;
        for (const Stroke &k : all_strokes())
            if (sends((Terminal)t, k).bytes.empty())
                missing += (missing.empty() ? "" : ", ") + k.name;
        EXPECT_EQ(missing, cannot[t]) << terminal_names[t];
    }
}

// ---- the keys the terminfo descriptions name ------------------------------
//
// Rows whose bytes come from the installed terminfo database rather than
// from this file: for each description, each key capability that names a
// key the program reads must decode to that PC key, with the modifiers the
// capability stands for. The expected keys come from the capability names
// alone; only two conventions differ by terminal, and they are written
// down per description.

// A description and how the decoder is set up for its terminal.
struct Described {
    const char *term;
    bool linux_console; // the kernel's shift state stands for the modifiers
    bool shifted_f11;   // Shift+F1..F10 are F11..F20 (kf13 is Shift+F3, not Shift+F1)
};
const Described descriptions[] = {
    {"xterm", false, false},   {"rxvt-unicode", false, true}, {"linux", true, true},
    {"vte", false, false},     {"tmux", false, false},        {"screen", false, false},
    {"kitty", false, false},   {"st", false, false},          {"putty", false, true},
    {"konsole", false, false},
};

void PrintTo(const Described &d, std::ostream *out) { *out << d.term; }

// What a key capability stands for: the name of its PC key and the
// modifiers held.
struct CapKey {
    std::string cap, key;
    int mods;
};

// The capabilities for the keys the program reads, by name: cursor and
// editing keys (with the modified forms kUP, kUP3..kUP7 and the like), F1
// to F63 (F13 on: F1..F12 with Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift),
// Shift+Tab, the keypad's 5 and Enter.
std::vector<CapKey> capability_keys(bool shifted_f11)
{
    std::vector<CapKey> out = {
        {"kcbt", "Tab", SH},
        {"kb2", "Keypad 5", 0},
        {"kbeg", "Keypad 5", 0},
        {"kent", "Keypad Enter", 0},
    };
    const struct {
        const char *plain, *modified, *key;
    } editing[] = {
        {"kcuu1", "kUP", "Up"},    {"kcud1", "kDN", "Down"},      {"kcuf1", "kRIT", "Right"},
        {"kcub1", "kLFT", "Left"}, {"khome", "kHOM", "Home"},     {"kend", "kEND", "End"},
        {"kich1", "kIC", "Ins"},   {"kdch1", "kDC", "Del"},       {"kpp", "kPRV", "PgUp"},
        {"knp", "kNXT", "PgDn"},   {nullptr, "kBEG", "Keypad 5"},
    };
    // the suffix of a modified form: xterm's modifier parameter
    const int suffix_mods[] = {0, 0, SH, AL, AL | SH, CT, CT | SH, CT | AL};
    for (const auto &e : editing) {
        if (e.plain)
            out.push_back({e.plain, e.key, 0});
        out.push_back({e.modified, e.key, SH});
        for (int n = 3; n <= 7; n++)
            out.push_back({e.modified + std::to_string(n), e.key, suffix_mods[n]});
    }
    const int group_mods[] = {0, SH, CT, CT | SH, AL, AL | SH};
    for (int n = 1; n <= 63; n++) {
        int f = (n - 1) % 12 + 1, mods = group_mods[(n - 1) / 12];
        if (shifted_f11 && n >= 13) // F13..F20 are Shift+F3..F10; no more
            f = n - 10, mods = SH;
        if (shifted_f11 && n > 20)
            break;
        out.push_back({"kf" + std::to_string(n), "F" + std::to_string(f), mods});
    }
    return out;
}

// Where a description's bytes are another key than its capability's name
// says, and why: the decoder must read the bytes as what they are.
const struct {
    const char *term, *cap, *key;
} described_otherwise[] = {
    // the VT100 keypad's centre: putty's kb2 is SS3 r, its keypad 2 (the
    // 5 sends SS3 u, which stays keypad 5)
    {"putty", "kb2", "Keypad 2"},
};

bool read_description(const char *term);
const char *description_string(const char *cap);

struct Terminfo : testing::TestWithParam<Described> {};

TEST_P(Terminfo, EveryKeyCapabilityGivesItsPcKey)
{
    const Described &t = GetParam();
    if (!read_description(t.term))
        GTEST_SKIP() << "no terminfo description " << t.term << " here";
    int checked = 0;
    for (CapKey k : capability_keys(t.shifted_f11)) {
        const char *bytes = description_string(k.cap.c_str());
        if (!bytes)
            continue;
        for (const auto &o : described_otherwise)
            if (t.term == std::string(o.term) && k.cap == o.cap)
                k.key = o.key;
        for (size_t step : {size_t(0), size_t(1)}) {
            SCOPED_TRACE(std::string(t.term) + " " + k.cap + " [" + hex(bytes) + "] step " +
                         std::to_string(step));
            // The terminal's own Shift+Tab and keypad 5 from its description,
            // for every terminal: where they are the usual bytes, or bytes
            // of another key, nothing may change.
            KeyDecoder d;
            key_decoder_init(&d, 50);
            key_decoder_set_terminal_keys(&d, description_string("kcbt"),
                                          description_string("kb2"));
            if (t.linux_console) {
                key_decoder_set_linux_console(&d, 1);
                d.console_shift = keyflags(k.mods); // as the kernel reports the keys held
            }
            std::vector<DecodedKey> keys = feed_in_pieces(&d, bytes, step);
            ASSERT_EQ(keys.size(), 1u);
            const PcKeyRow &row = pc_key_rows[keys[0].key];
            EXPECT_EQ(row.name, k.key);
            EXPECT_EQ(keys[0].shift, keyflags(k.mods));
            // the pair the PC gives for that key: Ctrl before Alt before Shift
            uint16_t pc = k.mods & CT   ? row.ctrl
                          : k.mods & AL ? row.alt
                          : k.mods & SH ? row.shift
                                        : row.plain;
            EXPECT_EQ(keys[0].bios, pc) << std::hex << keys[0].bios;
        }
        checked++;
    }
    EXPECT_GE(checked, 15) << "too few key capabilities read from " << t.term;
}

INSTANTIATE_TEST_SUITE_P(Descriptions, Terminfo, testing::ValuesIn(descriptions),
                         [](const testing::TestParamInfo<Described> &info) {
                             std::string name = info.param.term;
                             for (char &c : name)
                                 c = isalnum((unsigned char)c) ? c : '_';
                             return name;
                         });

} // namespace

// Last in the file: <term.h> makes a macro of every capability name.
#include <term.h>

namespace {

// Makes `term` the description that description_string reads; false when
// it is not installed.
bool read_description(const char *term)
{
    if (cur_term)
        del_curterm(cur_term);
    int error = 0;
    return setupterm(term, -1, &error) == 0 && error == 1; // 0: OK
}

// The bytes of a string capability of that description, or null where it
// has none.
const char *description_string(const char *cap)
{
    char *value = tigetstr(cap);
    return value == nullptr || value == (char *)-1 || !*value ? nullptr : value;
}

} // namespace
