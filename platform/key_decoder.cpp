// Terminal bytes to PC keystrokes. Every way a terminal can report a key
// (plain bytes, ESC-prefixed Alt, CSI and SS3 sequences with xterm modifier
// parameters, modifyOtherKeys, the kitty protocol, UTF-8 text) is first
// brought to one PC key and a set of modifiers; the key table then gives the
// pair the BIOS would have returned for that combination.
#include "platform/key_decoder.h"

#include <cstring>
#include <linux/kd.h>
#include <sys/ioctl.h>

#include "platform/cp437.h"

const char KEY_REPORTING_ON[] = "\x1b[>4;1m\x1b[>5u";
const char KEY_REPORTING_OFF[] = "\x1b[<u\x1b[>4m";
const char MOUSE_REPORTING_ON[] = "\x1b[?1000h\x1b[?1006h";
const char MOUSE_REPORTING_OFF[] = "\x1b[?1006l\x1b[?1000l";

namespace {

// Modifier bits as xterm and kitty count them (parameter - 1).
enum : int { MOD_SHIFT = 1, MOD_ALT = 2, MOD_CTRL = 4, MOD_KNOWN = 7 };

// Keys the decoder names in code; the order is that of pc_key_rows.
// clang-format off
enum PcKey : uint8_t {
    PK_NONE, PK_ESC, PK_1, PK_6 = PK_1 + 5, PK_0 = PK_1 + 9, PK_MINUS, PK_EQUAL, PK_BACKSPACE,
    PK_TAB, PK_LBRACKET = PK_TAB + 11, PK_RBRACKET, PK_ENTER, PK_BACKSLASH = PK_ENTER + 13,
    PK_SPACE = PK_ENTER + 24,
    PK_F1, PK_F11 = PK_F1 + 10, PK_F12,
    PK_HOME, PK_UP, PK_PGUP, PK_LEFT, PK_RIGHT, PK_END, PK_DOWN, PK_PGDN, PK_INS, PK_DEL,
    PK_KP_STAR, PK_KP_MINUS, PK_KP_PLUS, PK_KP_SLASH, PK_KP_ENTER,
    PK_KP_HOME, PK_KP_UP, PK_KP_PGUP, PK_KP_LEFT, PK_KP_BEGIN, PK_KP_RIGHT, PK_KP_END,
    PK_KP_DOWN, PK_KP_PGDN, PK_KP_INS, PK_KP_DEL,
    PK_KP_0, PK_KP_DECIMAL = PK_KP_0 + 10, PK_COUNT
};
// clang-format on

} // namespace

// Keys from PK_ESC to PK_SPACE are the typing keys: a character is looked up
// among them. The keypad comes twice: NumLock off (cursor keys, Shift gives
// the digit) and NumLock on (digits, Shift gives the cursor key), as the
// BIOS reports them.
const PcKeyRow pc_key_rows[] = {
    // name          plain   shift   ctrl    alt
    {"", 0, 0, 0, 0},
    {"Esc", 0x011B, 0x011B, 0x011B, 0x0100},
    {"1", 0x0231, 0x0221, 0, 0x7800},
    {"2", 0x0332, 0x0340, 0x0300, 0x7900},
    {"3", 0x0433, 0x0423, 0, 0x7A00},
    {"4", 0x0534, 0x0524, 0, 0x7B00},
    {"5", 0x0635, 0x0625, 0, 0x7C00},
    {"6", 0x0736, 0x075E, 0x071E, 0x7D00},
    {"7", 0x0837, 0x0826, 0, 0x7E00},
    {"8", 0x0938, 0x092A, 0, 0x7F00},
    {"9", 0x0A39, 0x0A28, 0, 0x8000},
    {"0", 0x0B30, 0x0B29, 0, 0x8100},
    {"-", 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {"=", 0x0D3D, 0x0D2B, 0, 0x8300},
    {"Backspace", 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {"Tab", 0x0F09, 0x0F00, 0x9400, 0xA500},
    {"Q", 0x1071, 0x1051, 0x1011, 0x1000},
    {"W", 0x1177, 0x1157, 0x1117, 0x1100},
    {"E", 0x1265, 0x1245, 0x1205, 0x1200},
    {"R", 0x1372, 0x1352, 0x1312, 0x1300},
    {"T", 0x1474, 0x1454, 0x1414, 0x1400},
    {"Y", 0x1579, 0x1559, 0x1519, 0x1500},
    {"U", 0x1675, 0x1655, 0x1615, 0x1600},
    {"I", 0x1769, 0x1749, 0x1709, 0x1700},
    {"O", 0x186F, 0x184F, 0x180F, 0x1800},
    {"P", 0x1970, 0x1950, 0x1910, 0x1900},
    {"[", 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
    {"]", 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    {"Enter", 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {"A", 0x1E61, 0x1E41, 0x1E01, 0x1E00},
    {"S", 0x1F73, 0x1F53, 0x1F13, 0x1F00},
    {"D", 0x2064, 0x2044, 0x2004, 0x2000},
    {"F", 0x2166, 0x2146, 0x2106, 0x2100},
    {"G", 0x2267, 0x2247, 0x2207, 0x2200},
    {"H", 0x2368, 0x2348, 0x2308, 0x2300},
    {"J", 0x246A, 0x244A, 0x240A, 0x2400},
    {"K", 0x256B, 0x254B, 0x250B, 0x2500},
    {"L", 0x266C, 0x264C, 0x260C, 0x2600},
    {";", 0x273B, 0x273A, 0, 0x2700},
    {"'", 0x2827, 0x2822, 0, 0x2800},
    {"`", 0x2960, 0x297E, 0, 0x2900},
    {"\\", 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    {"Z", 0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},
    {"X", 0x2D78, 0x2D58, 0x2D18, 0x2D00},
    {"C", 0x2E63, 0x2E43, 0x2E03, 0x2E00},
    {"V", 0x2F76, 0x2F56, 0x2F16, 0x2F00},
    {"B", 0x3062, 0x3042, 0x3002, 0x3000},
    {"N", 0x316E, 0x314E, 0x310E, 0x3100},
    {"M", 0x326D, 0x324D, 0x320D, 0x3200},
    {",", 0x332C, 0x333C, 0, 0x3300},
    {".", 0x342E, 0x343E, 0, 0x3400},
    {"/", 0x352F, 0x353F, 0, 0x3500},
    {"Space", 0x3920, 0x3920, 0x3920, 0x3920},
    {"F1", 0x3B00, 0x5400, 0x5E00, 0x6800},
    {"F2", 0x3C00, 0x5500, 0x5F00, 0x6900},
    {"F3", 0x3D00, 0x5600, 0x6000, 0x6A00},
    {"F4", 0x3E00, 0x5700, 0x6100, 0x6B00},
    {"F5", 0x3F00, 0x5800, 0x6200, 0x6C00},
    {"F6", 0x4000, 0x5900, 0x6300, 0x6D00},
    {"F7", 0x4100, 0x5A00, 0x6400, 0x6E00},
    {"F8", 0x4200, 0x5B00, 0x6500, 0x6F00},
    {"F9", 0x4300, 0x5C00, 0x6600, 0x7000},
    {"F10", 0x4400, 0x5D00, 0x6700, 0x7100},
    {"F11", 0x8500, 0x8700, 0x8900, 0x8B00},
    {"F12", 0x8600, 0x8800, 0x8A00, 0x8C00},
    {"Home", 0x4700, 0x4700, 0x7700, 0x9700},
    {"Up", 0x4800, 0x4800, 0x8D00, 0x9800},
    {"PgUp", 0x4900, 0x4900, 0x8400, 0x9900},
    {"Left", 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {"Right", 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {"End", 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {"Down", 0x5000, 0x5000, 0x9100, 0xA000},
    {"PgDn", 0x5100, 0x5100, 0x7600, 0xA100},
    {"Ins", 0x5200, 0x5200, 0x9200, 0xA200},
    {"Del", 0x5300, 0x5300, 0x9300, 0xA300},
    {"Keypad *", 0x372A, 0x372A, 0x9600, 0x3700},
    {"Keypad -", 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {"Keypad +", 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    {"Keypad /", 0xE02F, 0xE02F, 0x9500, 0xA400},
    {"Keypad Enter", 0xE00D, 0xE00D, 0xE00A, 0xA600},
    {"Keypad Home", 0x4700, 0x4737, 0x7700, 0},
    {"Keypad Up", 0x4800, 0x4838, 0x8D00, 0},
    {"Keypad PgUp", 0x4900, 0x4939, 0x8400, 0},
    {"Keypad Left", 0x4B00, 0x4B34, 0x7300, 0},
    {"Keypad 5", 0x4C00, 0x4C35, 0x8F00, 0},
    {"Keypad Right", 0x4D00, 0x4D36, 0x7400, 0},
    {"Keypad End", 0x4F00, 0x4F31, 0x7500, 0},
    {"Keypad Down", 0x5000, 0x5032, 0x9100, 0},
    {"Keypad PgDn", 0x5100, 0x5133, 0x7600, 0},
    {"Keypad Ins", 0x5200, 0x5230, 0x9200, 0},
    {"Keypad Del", 0x5300, 0x532E, 0x9300, 0},
    {"Keypad 0", 0x5230, 0x5200, 0x9200, 0},
    {"Keypad 1", 0x4F31, 0x4F00, 0x7500, 0},
    {"Keypad 2", 0x5032, 0x5000, 0x9100, 0},
    {"Keypad 3", 0x5133, 0x5100, 0x7600, 0},
    {"Keypad 4", 0x4B34, 0x4B00, 0x7300, 0},
    {"Keypad 5", 0x4C35, 0x4C00, 0x8F00, 0},
    {"Keypad 6", 0x4D36, 0x4D00, 0x7400, 0},
    {"Keypad 7", 0x4737, 0x4700, 0x7700, 0},
    {"Keypad 8", 0x4838, 0x4800, 0x8D00, 0},
    {"Keypad 9", 0x4939, 0x4900, 0x8400, 0},
    {"Keypad .", 0x532E, 0x5300, 0x9300, 0},
};
const int PC_KEY_COUNT = sizeof pc_key_rows / sizeof pc_key_rows[0];
static_assert(sizeof pc_key_rows / sizeof pc_key_rows[0] == PK_COUNT, "key table and names");

namespace {

// Keys of CSI <number> ~, indexed by the number.
const uint8_t tilde_keys[25] = {
    0,         PK_HOME,   PK_INS,    PK_DEL,    PK_END,    PK_PGUP,   PK_PGDN,   PK_HOME, PK_END,
    0,         0,         PK_F1,     PK_F1 + 1, PK_F1 + 2, PK_F1 + 3, PK_F1 + 4, 0,       PK_F1 + 5,
    PK_F1 + 6, PK_F1 + 7, PK_F1 + 8, PK_F1 + 9, 0,         PK_F11,    PK_F12,
};

// Keys of CSI <number> ~ past those: F13 to F20, which the Linux console
// and rxvt send for Shift+F3 to Shift+F10 (their Shift+F1 and Shift+F2
// are F11 and F12).
const struct {
    uint8_t number, key;
} shifted_tilde_keys[] = {
    {25, PK_F1 + 2}, {26, PK_F1 + 3}, {28, PK_F1 + 4}, {29, PK_F1 + 5},
    {31, PK_F1 + 6}, {32, PK_F1 + 7}, {33, PK_F1 + 8}, {34, PK_F1 + 9},
};

// Keys of CSI and SS3 sequences ending in a letter, with the byte that ends them.
struct FinalKey {
    uint8_t final, key;
};
const FinalKey letter_keys[] = {
    {'A', PK_UP},       {'B', PK_DOWN},   {'C', PK_RIGHT},  {'D', PK_LEFT},
    {'E', PK_KP_BEGIN}, {'F', PK_END},    {'H', PK_HOME},   {'P', PK_F1},
    {'Q', PK_F1 + 1},   {'R', PK_F1 + 2}, {'S', PK_F1 + 3}, {'Z', PK_TAB},
};
// rxvt's cursor keys with a modifier: CSI a (Shift+Up) and SS3 a (Ctrl+Up).
const FinalKey rxvt_arrow_keys[] = {
    {'a', PK_UP},
    {'b', PK_DOWN},
    {'c', PK_RIGHT},
    {'d', PK_LEFT},
};
constexpr int RXVT_ARROW_COUNT = sizeof rxvt_arrow_keys / sizeof rxvt_arrow_keys[0];

// Keypad keys that only SS3 (application keypad) reports.
const FinalKey ss3_keypad_keys[] = {
    {'M', PK_KP_ENTER},   {'j', PK_KP_STAR},  {'k', PK_KP_PLUS}, {'m', PK_KP_MINUS},
    {'n', PK_KP_DECIMAL}, {'o', PK_KP_SLASH}, {'X', PK_EQUAL},   {'l', PK_KP_PLUS},
};
// The Linux console's application keypad sends SS3 S, R and Q for keypad -,
// * and /; its F2 to F4 are CSI [ B to D, never these.
const FinalKey console_keypad_keys[] = {
    {'S', PK_KP_MINUS},
    {'R', PK_KP_STAR},
    {'Q', PK_KP_SLASH},
};
// The keys of keypad 0 to 9 and the point with NumLock off, indexed from
// PK_KP_0: what the console's SS3 p..y and SS3 n are when its NumLock is off.
const uint8_t numlock_off_keys[] = {
    PK_KP_INS,   PK_KP_END,  PK_KP_DOWN, PK_KP_PGDN, PK_KP_LEFT, PK_KP_BEGIN,
    PK_KP_RIGHT, PK_KP_HOME, PK_KP_UP,   PK_KP_PGUP, PK_KP_DEL,
};
static_assert(sizeof numlock_off_keys == PK_KP_DECIMAL - PK_KP_0 + 1, "keypad 0..9 and point");

// What the parser knows of the terminal: CONSOLE on the Linux console, with
// CONSOLE_NUMLOCK_OFF while the kernel's NumLock is off.
enum : int { CONSOLE = 1, CONSOLE_NUMLOCK_OFF = 2 };

// Keys of the kitty protocol's private code points for the keypad, from
// 57399 (keypad 0) on.
constexpr uint32_t KITTY_KEYPAD_FIRST = 57399;
const uint8_t kitty_keypad_keys[] = {
    PK_KP_0,     PK_KP_0 + 1, PK_KP_0 + 2, PK_KP_0 + 3, PK_KP_0 + 4,   PK_KP_0 + 5,
    PK_KP_0 + 6, PK_KP_0 + 7, PK_KP_0 + 8, PK_KP_0 + 9, PK_KP_DECIMAL, PK_KP_SLASH,
    PK_KP_STAR,  PK_KP_MINUS, PK_KP_PLUS,  PK_KP_ENTER, PK_EQUAL,      0 /* separator */,
    PK_KP_LEFT,  PK_KP_RIGHT, PK_KP_UP,    PK_KP_DOWN,  PK_KP_PGUP,    PK_KP_PGDN,
    PK_KP_HOME,  PK_KP_END,   PK_KP_INS,   PK_KP_DEL,   PK_KP_BEGIN,
};

// Control characters that are not Ctrl with a letter; the others
// (1 to 26) are looked up through their letter.
struct ControlKey {
    uint8_t ch, key;
    int mods;
};
const ControlKey control_keys[] = {
    {0x00, PK_SPACE, MOD_CTRL},
    {0x09, PK_TAB, 0},
    {0x0D, PK_ENTER, 0},
    {0x1B, PK_ESC, 0},
    {0x1C, PK_BACKSLASH, MOD_CTRL},
    {0x1D, PK_RBRACKET, MOD_CTRL},
    {0x1E, PK_6, MOD_CTRL | MOD_SHIFT},
    {0x1F, PK_MINUS, MOD_CTRL},
    {0x7F, PK_BACKSPACE, 0},
};

int find_final_key(const FinalKey *table, int n, uint8_t final)
{
    for (int i = 0; i < n; i++)
        if (table[i].final == final)
            return table[i].key;
    return 0;
}

// The typing key that gives printable ASCII character c, adding Shift to
// *mods when the character is the key's shifted one.
int key_for_printable(uint8_t c, int *mods)
{
    for (int k = PK_ESC; k <= PK_SPACE; k++) {
        if ((pc_key_rows[k].plain & 0xFF) == c)
            return k;
        if ((pc_key_rows[k].shift & 0xFF) == c) {
            *mods |= MOD_SHIFT;
            return k;
        }
    }
    return 0;
}

// The key that sends ASCII byte c in a terminal's legacy encoding.
int key_for_ascii(uint8_t c, int *mods)
{
    for (const ControlKey &ck : control_keys)
        if (ck.ch == c) {
            *mods |= ck.mods;
            return ck.key;
        }
    if (c >= 0x01 && c <= 0x1A) {
        *mods |= MOD_CTRL;
        int ignored = 0;
        return key_for_printable(c + 0x60, &ignored);
    }
    if (c >= 0x20 && c <= 0x7E)
        return key_for_printable(c, mods);
    return 0;
}

// The key of a code point as modifyOtherKeys and the kitty protocol report
// it: ASCII, the kitty functional keys, or 0 for anything else.
int key_for_code(uint32_t code, int *mods)
{
    if (code == 8)
        return PK_BACKSPACE;
    if (code < 0x80)
        return key_for_ascii((uint8_t)code, mods);
    if (code >= KITTY_KEYPAD_FIRST && code < KITTY_KEYPAD_FIRST + sizeof kitty_keypad_keys)
        return kitty_keypad_keys[code - KITTY_KEYPAD_FIRST];
    return 0;
}

// CP437 character of a non-ASCII code point, 0 when it has none. Only the
// upper half is taken: the pictures of 0x01-0x1F would arrive as control keys.
uint8_t cp437_of(uint32_t cp)
{
    for (int ch = 0x80; ch < 0x100; ch++)
        if (cp437_to_unicode[ch] == cp)
            return (uint8_t)ch;
    return 0;
}

uint8_t shift_flags_of(int mods)
{
    return (uint8_t)(((mods & MOD_SHIFT) ? KEYFLAG_LEFT_SHIFT : 0) |
                     ((mods & MOD_CTRL) ? KEYFLAG_CTRL : 0) | ((mods & MOD_ALT) ? KEYFLAG_ALT : 0));
}

// The BIOS pair of a key with modifiers. As on a PC, Alt outranks Ctrl and
// Ctrl outranks Shift, except that Ctrl+Alt keeps the Ctrl code where there
// is one (Ctrl+Alt+D is Ctrl+D with both flags). Returns 0 when the BIOS
// gives nothing for the combination.
int make_key(int key, int mods, DecodedKey *out)
{
    if (key <= PK_NONE || key >= PK_COUNT)
        return 0;
    const PcKeyRow &r = pc_key_rows[key];
    uint16_t bios = r.plain;
    if ((mods & MOD_CTRL) && (mods & MOD_ALT) && r.ctrl)
        bios = r.ctrl;
    else if (mods & MOD_ALT)
        bios = r.alt;
    else if (mods & MOD_CTRL)
        bios = r.ctrl;
    else if (mods & MOD_SHIFT)
        bios = r.shift;
    if (bios == 0)
        return 0;
    *out = DecodedKey{bios, shift_flags_of(mods), (uint8_t)key};
    return 1;
}

// A character typed as text: a PC key when ASCII, else the CP437 character
// with scan code 0, as Alt and the numeric keypad would give it.
int text_key(uint32_t cp, int mods, DecodedKey *out)
{
    if (cp < 0x80) {
        int key = key_for_ascii((uint8_t)cp, &mods);
        return make_key(key, mods, out);
    }
    uint8_t ch = cp437_of(cp);
    if (ch == 0)
        return 0;
    *out = DecodedKey{ch, shift_flags_of(mods), PK_NONE};
    return 1;
}

// Result of looking at the front of the pending bytes.
struct Step {
    int used;    // bytes taken; 0 = an unfinished sequence, wait for more
    int has_key; // 1 when key holds a key
    DecodedKey key;
};

Step skip(int used) { return Step{used, 0, {}}; }
Step emit(int used, int ok, const DecodedKey &key) { return Step{used, ok, key}; }

// One UTF-8 character at s[i]; mods apply to it (Alt when ESC came first).
Step parse_utf8(const uint8_t *s, int i, int n, int mods)
{
    uint8_t lead = s[i];
    int len = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (len == 0 || lead > 0xF4)
        return skip(i + 1);
    uint32_t cp = lead & (0x3F >> (len - 1));
    for (int j = 1; j < len; j++) {
        if (i + j >= n)
            return skip(0);
        if ((s[i + j] & 0xC0) != 0x80)
            return skip(i + j); // broken: drop what came before the odd byte
        cp = cp << 6 | (s[i + j] & 0x3F);
    }
    int used = i + len;
    bool shortest = (len == 2) || (len == 3 && cp >= 0x800) || (len == 4 && cp >= 0x10000);
    if (!shortest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return skip(used);
    DecodedKey key{};
    int ok = text_key(cp, mods, &key);
    return emit(used, ok, key);
}

// Parameters of a control sequence: up to four, each with up to three
// colon-separated parts (kitty: code:shifted:base ; mods:event).
struct SeqParams {
    int count;
    uint32_t v[4][3];
    int private_marker; // '<', '=', '>' or '?' before the parameters
    int intermediate;   // a byte 0x20-0x2F before the final byte
};

SeqParams read_params(const uint8_t *s, int from, int to)
{
    SeqParams p{};
    if (from < to && s[from] >= '<' && s[from] <= '?')
        p.private_marker = s[from++];
    int param = 0, part = 0;
    p.count = from < to ? 1 : 0;
    for (int i = from; i < to; i++) {
        uint8_t c = s[i];
        if (c >= '0' && c <= '9') {
            uint32_t &v = p.v[param][part];
            v = v > 0x200000 ? v : v * 10 + (c - '0');
        } else if (c == ':') {
            part = part < 2 ? part + 1 : part;
        } else if (c == ';') {
            if (param < 3)
                param++, p.count++;
            part = 0;
        } else if (c < 0x30) {
            p.intermediate = c;
        } else {
            p.private_marker = c; // '<'..'?' in the middle: not a key
        }
    }
    return p;
}

// Modifier bits of a parameter (xterm: 1 + bits; 0 or absent = none). Super,
// hyper, meta and the lock states have no PC counterpart and are ignored.
int mods_of(uint32_t param) { return param > 1 ? (int)((param - 1) & MOD_KNOWN) : 0; }

// Modifier parameter of a sequence ending in a letter: CSI 1;5D, or the
// short forms CSI 5D and SS3 5D that some terminals send.
int letter_mods(const SeqParams &p)
{
    if (p.count >= 2)
        return mods_of(p.v[1][0]);
    return p.count == 1 ? mods_of(p.v[0][0]) : 0;
}

// CSI code;mods u (kitty, and xterm's other form of modifyOtherKeys) and
// CSI 27;mods;code ~ (modifyOtherKeys).
int decode_code_key(uint32_t code, uint32_t shifted, uint32_t base, uint32_t mod_param,
                    int extra_mods, DecodedKey *out)
{
    int mods = mods_of(mod_param) | extra_mods;
    int key_mods = mods;
    int key = key_for_code(code, &key_mods);
    if (key == 0 && (mods & (MOD_CTRL | MOD_ALT)) && base > 0 && base < 0x80) {
        // Ctrl or Alt on a non-Latin layout: the key of the US layout in its place
        key_mods = mods;
        key = key_for_code(base, &key_mods);
    }
    if (key != 0)
        return make_key(key, key_mods, out);
    if (mods & (MOD_CTRL | MOD_ALT))
        return 0;
    return text_key((mods & MOD_SHIFT) && shifted ? shifted : code, mods, out);
}

// The key of CSI <number> ~ with modifiers.
int decode_tilde(uint32_t number, int mods, DecodedKey *out)
{
    if (number < sizeof tilde_keys)
        return make_key(tilde_keys[number], mods, out);
    for (const auto &sk : shifted_tilde_keys)
        if (sk.number == number)
            return make_key(sk.key, mods | MOD_SHIFT, out);
    return 0;
}

int decode_csi(const SeqParams &p, uint8_t final, int extra_mods, DecodedKey *out)
{
    if (p.private_marker || p.intermediate)
        return 0; // replies to queries and the like, never keys
    if ((final == '$' || final == '^' || final == '@') && p.count == 1) {
        // rxvt: the final byte of CSI <number> ~ says Shift, Ctrl or both
        int mods = final == '$' ? MOD_SHIFT : final == '^' ? MOD_CTRL : MOD_CTRL | MOD_SHIFT;
        return decode_tilde(p.v[0][0], mods | extra_mods, out);
    }
    if (p.count == 0 && final >= 'a' && final <= 'd')
        return make_key(find_final_key(rxvt_arrow_keys, RXVT_ARROW_COUNT, final),
                        MOD_SHIFT | extra_mods, out);
    if (final == 'u') {
        if (p.v[1][1] == 3)
            return 0; // key release
        return decode_code_key(p.v[0][0], p.v[0][1], p.v[0][2], p.v[1][0], extra_mods, out);
    }
    if (final == '~') {
        if (p.v[0][0] == 27 && p.count >= 3)
            return decode_code_key(p.v[2][0], 0, 0, p.v[1][0], extra_mods, out);
        return decode_tilde(p.v[0][0], mods_of(p.v[1][0]) | extra_mods, out);
    }
    // CSI 1;5R would be Ctrl+F3, CSI 12;40R is a cursor position report.
    if (p.count >= 2 && p.v[0][0] != 1)
        return 0;
    int key = find_final_key(letter_keys, sizeof letter_keys / sizeof letter_keys[0], final);
    int mods = letter_mods(p) | extra_mods | (final == 'Z' ? MOD_SHIFT : 0);
    return make_key(key, mods, out);
}

int decode_ss3(const SeqParams &p, uint8_t final, int extra_mods, int console, DecodedKey *out)
{
    if (p.private_marker || p.intermediate)
        return 0;
    int key =
        find_final_key(ss3_keypad_keys, sizeof ss3_keypad_keys / sizeof ss3_keypad_keys[0], final);
    if (key == 0 && (console & CONSOLE))
        key = find_final_key(console_keypad_keys,
                             sizeof console_keypad_keys / sizeof console_keypad_keys[0], final);
    if (key == 0 && final >= 'p' && final <= 'y')
        key = PK_KP_0 + (final - 'p');
    if ((console & CONSOLE_NUMLOCK_OFF) && key >= PK_KP_0 && key <= PK_KP_DECIMAL)
        key = numlock_off_keys[key - PK_KP_0];
    if (key == 0 && p.count == 0 && final >= 'a' && final <= 'd')
        return make_key(find_final_key(rxvt_arrow_keys, RXVT_ARROW_COUNT, final),
                        MOD_CTRL | extra_mods, out);
    if (key == 0 && final != 'Z')
        key = find_final_key(letter_keys, sizeof letter_keys / sizeof letter_keys[0], final);
    return make_key(key, letter_mods(p) | extra_mods, out);
}

int all_digits(const uint8_t *s, int from, int to)
{
    for (int i = from; i < to; i++)
        if (s[i] < '0' || s[i] > '9')
            return 0;
    return 1;
}

// ---- mouse reports ----------------------------------------------------------

// The button number of a report: bits 0-1 the button (0 left, 1 middle, 2
// right; 3 released, in the older form), then the keys held, a move, the
// wheel (buttons 0 and 1 of it up and down) and the extra buttons.
enum : uint32_t {
    MB_BUTTON = 3,
    MB_SHIFT = 4,
    MB_ALT = 8,
    MB_CTRL = 16,
    MB_MOVE = 32,
    MB_WHEEL = 64,
    MB_EXTRA = 128,
};
constexpr uint32_t MOUSE_CELL_MAX = 0xFFFF; // farther cells are taken as this one

// A report of button number b at column x, row y (from 1), pressed or
// released. 0 for one the program has no use for.
int mouse_report(uint32_t b, uint32_t x, uint32_t y, int released, int extra_mods, DecodedKey *out)
{
    static const uint8_t buttons[4] = {MOUSE_LEFT, MOUSE_MIDDLE, MOUSE_RIGHT, 0};
    uint32_t button = b & MB_BUTTON;
    if ((b & (MB_MOVE | MB_EXTRA)) || b > 0xFF || x < 1 || y < 1)
        return 0;
    MouseEvent e{};
    if (b & MB_WHEEL) {
        if (released || button > 1)
            return 0; // sideways, or the release some terminals send for a notch
        e.action = button == 0 ? MOUSE_WHEEL_UP : MOUSE_WHEEL_DOWN;
    } else {
        if (!released && button == 3)
            return 0; // a press of no button
        e.action = released ? MOUSE_RELEASE : MOUSE_PRESS;
        e.button = buttons[button];
    }
    int mods = extra_mods | ((b & MB_SHIFT) ? MOD_SHIFT : 0) | ((b & MB_ALT) ? MOD_ALT : 0) |
               ((b & MB_CTRL) ? MOD_CTRL : 0);
    e.shift = shift_flags_of(mods);
    e.col = (uint16_t)(x - 1 < MOUSE_CELL_MAX ? x - 1 : MOUSE_CELL_MAX);
    e.row = (uint16_t)(y - 1 < MOUSE_CELL_MAX ? y - 1 : MOUSE_CELL_MAX);
    *out = DecodedKey{MOUSE_KEY_PAIR, e.shift, PK_NONE, e};
    return 1;
}

// The three numbers of CSI < b ; x ; y, from after the '<' to the final
// byte; 0 when the parameters are anything else.
int sgr_mouse_numbers(const uint8_t *s, int from, int to, uint32_t v[3])
{
    int field = 0, digits = 0;
    v[0] = v[1] = v[2] = 0;
    for (int i = from; i < to; i++) {
        if (s[i] >= '0' && s[i] <= '9') {
            v[field] = v[field] > 0xFFFFFF ? v[field] : v[field] * 10 + (s[i] - '0');
            digits++;
        } else if (s[i] == ';' && digits > 0 && field < 2) {
            field++;
            digits = 0;
        } else {
            return 0;
        }
    }
    return field == 2 && digits > 0;
}

// The older form, CSI M and three bytes, each a number plus 32, at s[i]
// (just after the M). A control byte among them cut the report off: it is
// dropped up to that byte, which starts what follows.
Step parse_old_mouse(const uint8_t *s, int i, int n, int extra_mods)
{
    for (int k = 0; k < 3; k++) {
        if (i + k >= n)
            return skip(0);
        if (s[i + k] < 0x20)
            return skip(i + k);
    }
    uint32_t b = s[i] - 32u;
    DecodedKey key{};
    int released = !(b & MB_WHEEL) && (b & MB_BUTTON) == 3;
    int ok = mouse_report(b, s[i + 1] - 32u, s[i + 2] - 32u, released, extra_mods, &key);
    return emit(i + 3, ok, key);
}

// ---- sequences ---------------------------------------------------------------

// A CSI (introducer '[') or SS3 ('O') sequence whose parameters start at i.
Step parse_sequence(const uint8_t *s, int i, int n, uint8_t introducer, int extra_mods, int console)
{
    if (introducer == '[' && i < n && s[i] == 'M')
        return parse_old_mouse(s, i + 1, n, extra_mods);
    if (introducer == '[' && i < n && s[i] == '[') {
        // Linux console: CSI [ A to CSI [ E are F1 to F5
        if (i + 1 >= n)
            return skip(0);
        DecodedKey key{};
        int in_range = s[i + 1] >= 'A' && s[i + 1] <= 'E';
        int ok = in_range && make_key(PK_F1 + (s[i + 1] - 'A'), extra_mods, &key);
        return emit(i + 2, ok, key);
    }
    for (int j = i; j < n; j++) {
        uint8_t c = s[j];
        // rxvt ends CSI <number> $ (Shift with an editing or function key)
        // with a byte that is otherwise an intermediate
        int rxvt_shifted = introducer == '[' && c == '$' && j > i && all_digits(s, i, j);
        if (introducer == '[' && s[i] == '<' && (c == 'M' || c == 'm')) {
            uint32_t v[3];
            DecodedKey key{};
            int ok = sgr_mouse_numbers(s, i + 1, j, v) &&
                     mouse_report(v[0], v[1], v[2], c == 'm', extra_mods, &key);
            return emit(j + 1, ok, key);
        }
        if ((c >= 0x40 && c <= 0x7E) || rxvt_shifted) {
            SeqParams p = read_params(s, i, j);
            DecodedKey key{};
            int ok = introducer == '[' ? decode_csi(p, c, extra_mods, &key)
                                       : decode_ss3(p, c, extra_mods, console, &key);
            return emit(j + 1, ok, key);
        }
        if (c < 0x20 || c > 0x3F)
            return skip(j); // cut off by another key: drop the broken part
    }
    return skip(0);
}

// Bytes starting with ESC; console holds CONSOLE and CONSOLE_NUMLOCK_OFF.
Step parse_escape(const uint8_t *s, int n, int console)
{
    if (n < 2)
        return skip(0);
    uint8_t c = s[1];
    if (c == '[' || c == 'O')
        return parse_sequence(s, 2, n, c, 0, console);
    if (c == 0x1B) {
        if (n < 3)
            return skip(0);
        if (s[2] == '[' || s[2] == 'O')
            return parse_sequence(s, 3, n, s[2], MOD_ALT, console);
        DecodedKey esc{};
        make_key(PK_ESC, 0, &esc);
        return emit(1, 1, esc); // Esc, then ESC + the next byte as Alt
    }
    if (c >= 0x80)
        return parse_utf8(s, 1, n, MOD_ALT);
    int mods = MOD_ALT;
    int key = key_for_ascii(c, &mods);
    DecodedKey out{};
    int ok = make_key(key, mods, &out);
    return emit(2, ok, out);
}

// No more bytes are coming: what the unfinished bytes at the front mean.
Step parse_at_timeout(const uint8_t *s, int n)
{
    DecodedKey key{};
    if (s[0] != 0x1B)
        return skip(n); // a cut UTF-8 character
    if (n == 1 || s[1] == 0x1B) {
        make_key(PK_ESC, 0, &key);
        return emit(1, 1, key);
    }
    if (n == 2) {
        // Alt+[ and Alt+O look like the start of a sequence
        int mods = MOD_ALT;
        int k = key_for_ascii(s[1], &mods);
        int ok = make_key(k, mods, &key);
        return emit(2, ok, key);
    }
    return skip(n);
}

Step parse_one(const uint8_t *s, int n, int console)
{
    if (s[0] == 0x1B)
        return parse_escape(s, n, console);
    if (s[0] >= 0x80)
        return parse_utf8(s, 0, n, 0);
    DecodedKey key{};
    int ok = text_key(s[0], 0, &key);
    return emit(1, ok, key);
}

int mods_of_flags(uint8_t flags)
{
    return ((flags & (KEYFLAG_LEFT_SHIFT | KEYFLAG_RIGHT_SHIFT)) ? MOD_SHIFT : 0) |
           ((flags & KEYFLAG_CTRL) ? MOD_CTRL : 0) | ((flags & KEYFLAG_ALT) ? MOD_ALT : 0);
}

// On the Linux console the kernel's shift state stands for the modifiers;
// Ctrl held with Backspace, Tab or Enter is not part of the key. The console
// sends the same bytes for a function, cursor or keypad key whatever is
// held, and Tab for Shift+Tab: the held keys make the PC's code for those
// (Ctrl+Left, Ctrl+F1, Shift+Tab), where the PC has one.
void adjust_for_console(const KeyDecoder *d, DecodedKey *key)
{
    if (!d->linux_console || key->bios == MOUSE_KEY_PAIR)
        return;
    int held = mods_of_flags(d->console_shift);
    if ((key->key == PK_F11 || key->key == PK_F12) && (held & MOD_SHIFT))
        key->key = (uint8_t)(PK_F1 + (key->key - PK_F11)); // Shift+F1 sends F11's bytes
    int ctrl_sends_same = key->key == PK_BACKSPACE || key->key == PK_TAB || key->key == PK_ENTER;
    if (ctrl_sends_same)
        held &= ~MOD_CTRL;
    DecodedKey with_held{};
    int sent_bare = key->key > PK_SPACE || (key->key == PK_TAB && key->shift == 0);
    if (sent_bare && make_key(key->key, held | mods_of_flags(key->shift), &with_held))
        key->bios = with_held.bios;
    key->shift = d->console_shift;
    if (ctrl_sends_same)
        key->shift &= (uint8_t)~KEYFLAG_CTRL;
}

// 1 when the n bytes at s are those of `own`, a terminal's own key string.
int same_bytes(const char *own, const uint8_t *s, int n)
{
    return own[0] && (int)strlen(own) == n && memcmp(own, s, (size_t)n) == 0;
}

// The same sequence in the other cursor-key mode: CSI for SS3 and back.
int same_in_other_mode(const char *own, const uint8_t *s, int n)
{
    if (n < 3 || s[0] != 0x1B || (s[1] != '[' && s[1] != 'O'))
        return 0;
    uint8_t other[KEY_SEQUENCE_MAX];
    memcpy(other, s, (size_t)n);
    other[1] = s[1] == '[' ? 'O' : '[';
    return same_bytes(own, other, n);
}

// The terminal's own bytes for Shift+Tab and keypad 5, in the step just
// taken from the front of the pending bytes.
void read_own_keys(const KeyDecoder *d, Step *st)
{
    const uint8_t *s = d->pending;
    if (same_bytes(d->back_tab, s, st->used)) {
        int held = d->linux_console ? mods_of_flags(d->console_shift) : 0;
        int alt_tab = (held & MOD_ALT) && !(held & MOD_SHIFT); // the console's Alt+Tab
        st->has_key = make_key(PK_TAB, alt_tab ? MOD_ALT : MOD_SHIFT, &st->key);
    } else if (!st->has_key && (same_bytes(d->keypad_center, s, st->used) ||
                                same_in_other_mode(d->keypad_center, s, st->used))) {
        st->has_key = make_key(PK_KP_BEGIN, 0, &st->key);
    }
}

// Decodes what can be decoded from the pending bytes.
int drain(KeyDecoder *d, int at_timeout, DecodedKey *out, int cap)
{
    int count = 0;
    while (d->pending_len > 0) {
        int console = !d->linux_console    ? 0
                      : d->console_numlock ? CONSOLE
                                           : CONSOLE | CONSOLE_NUMLOCK_OFF;
        Step st = parse_one(d->pending, d->pending_len, console);
        if (st.used == 0 && at_timeout)
            st = parse_at_timeout(d->pending, d->pending_len);
        if (st.used > 0)
            read_own_keys(d, &st);
        if (st.used == 0) {
            if (d->pending_len == KEY_SEQUENCE_MAX) {
                d->skipping = d->pending[0] == 0x1B;
                d->pending_len = 0;
            }
            break;
        }
        if (st.has_key && count < cap) {
            adjust_for_console(d, &st.key);
            out[count++] = st.key;
        }
        d->pending_len -= st.used;
        memmove(d->pending, d->pending + st.used, (size_t)d->pending_len);
    }
    return count;
}

} // namespace

void key_decoder_init(KeyDecoder *d, int esc_timeout_ms)
{
    *d = KeyDecoder{};
    d->esc_timeout_ms = esc_timeout_ms;
    d->console_numlock = 1;
}

int key_decoder_feed(KeyDecoder *d, const uint8_t *bytes, size_t n, DecodedKey *out, int cap)
{
    int count = 0;
    for (size_t i = 0; i < n; i++) {
        uint8_t b = bytes[i];
        if (d->skipping) {
            // the rest of an overlong sequence, up to and with its final byte
            if (b >= 0x20 && b <= 0x3F)
                continue;
            d->skipping = 0;
            if (b >= 0x40 && b <= 0x7E)
                continue;
        }
        d->pending[d->pending_len++] = b;
        count += drain(d, 0, out + count, cap - count);
    }
    return count;
}

int key_decoder_pending(const KeyDecoder *d) { return d->pending_len > 0 || d->skipping; }

int key_decoder_flush(KeyDecoder *d, DecodedKey *out, int cap)
{
    d->skipping = 0;
    return drain(d, 1, out, cap);
}

void key_decoder_set_linux_console(KeyDecoder *d, int on) { d->linux_console = on; }

namespace {

void keep_own_bytes(char *field, const char *bytes)
{
    int fits = bytes && bytes[0] == 0x1B && strlen(bytes) <= (size_t)KEY_OWN_BYTES_MAX;
    strcpy(field, fits ? bytes : "");
}

} // namespace

void key_decoder_set_terminal_keys(KeyDecoder *d, const char *back_tab, const char *keypad_center)
{
    keep_own_bytes(d->back_tab, back_tab);
    keep_own_bytes(d->keypad_center, keypad_center);
}

int console_shift_flags(int fd)
{
    char state = 6; // TIOCL_GETSHIFTSTATE
    if (ioctl(fd, TIOCLINUX, &state) != 0)
        return -1;
    // kernel modifier bits: 0 Shift, 2 Ctrl, 3 Alt, 5 right Shift
    int bits = (unsigned char)state;
    int flags = 0;
    if (bits & 0x01)
        flags |= (bits & 0x20) ? KEYFLAG_RIGHT_SHIFT : KEYFLAG_LEFT_SHIFT;
    if (bits & 0x04)
        flags |= KEYFLAG_CTRL;
    if (bits & 0x08)
        flags |= KEYFLAG_ALT;
    return flags;
}

// KDGKBLED gives the keyboard's lock flags, the ones the kernel itself
// consults to decide what the keypad sends; KDGETLED gives the lights,
// which a program may have set apart from the flags (KDSETLED). Neither
// needs more than the terminal's descriptor.
int console_numlock_state(int fd)
{
    char flags = 0;
    if (ioctl(fd, KDGKBLED, &flags) != 0)
        return -1;
    return (flags & K_NUMLOCK) ? 1 : 0;
}

const char *key_decoder_key_name(uint8_t key)
{
    return key < PC_KEY_COUNT ? pc_key_rows[key].name : "";
}
