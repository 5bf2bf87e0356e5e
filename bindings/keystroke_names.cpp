// The keystroke table. Alt codes are 0x100 plus the PC scan code; Ctrl+H, I,
// J and M carry the codes the keyboard layer gives them (0x80..0x83) so that
// they differ from Backspace, Tab, Ctrl+Enter and Enter. Ctrl+C and Ctrl+F
// have no row: the shell keeps those keys for itself.
#include "bindings/keystroke_names.h"

// clang-format off
const KeyedEntry keystroke_names[KEYSTROKE_ROWS] = {
    // rows 0..49: Alt and Ctrl letters
    {"Alt A", 0x11E}, {"Ctrl A", 0x01}, {"Alt B", 0x130}, {"Ctrl B", 0x02},
    {"Alt C", 0x12E},                   {"Alt D", 0x120}, {"Ctrl D", 0x04},
    {"Alt E", 0x112}, {"Ctrl E", 0x05}, {"Alt F", 0x121},
    {"Alt G", 0x122}, {"Ctrl G", 0x07}, {"Alt H", 0x123}, {"Ctrl H", 0x80},
    {"Alt I", 0x117}, {"Ctrl I", 0x81}, {"Alt J", 0x124}, {"Ctrl J", 0x82},
    {"Alt K", 0x125}, {"Ctrl K", 0x0B}, {"Alt L", 0x126}, {"Ctrl L", 0x0C},
    {"Alt M", 0x132}, {"Ctrl M", 0x83}, {"Alt N", 0x131}, {"Ctrl N", 0x0E},
    {"Alt O", 0x118}, {"Ctrl O", 0x0F}, {"Alt P", 0x119}, {"Ctrl P", 0x10},
    {"Alt Q", 0x110}, {"Ctrl Q", 0x11}, {"Alt R", 0x113}, {"Ctrl R", 0x12},
    {"Alt S", 0x11F}, {"Ctrl S", 0x13}, {"Alt T", 0x114}, {"Ctrl T", 0x14},
    {"Alt U", 0x116}, {"Ctrl U", 0x15}, {"Alt V", 0x12F}, {"Ctrl V", 0x16},
    {"Alt W", 0x111}, {"Ctrl W", 0x17}, {"Alt X", 0x12D}, {"Ctrl X", 0x18},
    {"Alt Y", 0x115}, {"Ctrl Y", 0x19}, {"Alt Z", 0x12C}, {"Ctrl Z", 0x1A},
    // rows 50..69: digits 1..9, 0, each alone and with Alt
    {"1", 0x31}, {"Alt 1", 0x178}, {"2", 0x32}, {"Alt 2", 0x179},
    {"3", 0x33}, {"Alt 3", 0x17A}, {"4", 0x34}, {"Alt 4", 0x17B},
    {"5", 0x35}, {"Alt 5", 0x17C}, {"6", 0x36}, {"Alt 6", 0x17D},
    {"7", 0x37}, {"Alt 7", 0x17E}, {"8", 0x38}, {"Alt 8", 0x17F},
    {"9", 0x39}, {"Alt 9", 0x180}, {"0", 0x30}, {"Alt 0", 0x181},
    // rows 70..71: Space with Alt and with Ctrl
    {"Alt SPACE", 0x820}, {"Ctrl SPACE", 0x420},
    // rows 72..105: punctuation, each named by its own character
    {"!", 0x21}, {"@", 0x40}, {"#", 0x23}, {"$", 0x24}, {"%", 0x25}, {"^", 0x5E},
    {"&", 0x26}, {"*", 0x2A}, {"(", 0x28}, {")", 0x29}, {"_", 0x5F}, {"+", 0x2B},
    {"-", 0x2D}, {"Alt -", 0x182}, {"=", 0x3D}, {"Alt =", 0x183},
    {"[", 0x5B}, {"]", 0x5D}, {"{", 0x7B}, {"}", 0x7D}, {";", 0x3B}, {":", 0x3A},
    {"\"", 0x22}, {"'", 0x27}, {"`", 0x60}, {"\\", 0x5C}, {",", 0x2C}, {".", 0x2E},
    {"/", 0x2F}, {"~", 0x7E}, {"|", 0x7C}, {"<", 0x3C}, {">", 0x3E}, {"?", 0x3F},
    // rows 106..116: other keys; bracketed names are not on every keyboard
    {"INS", 0x152}, {"DEL", 0x153}, {"BACKSPACE", 0x08}, {"Ctrl RETURN", 0x0A},
    {"[ALT RETURN]", 0x11C}, {"[Keypad RETURN]", 0x101}, {"[Keypad mid/5]", 0x14C},
    {"<Keypad +>", 0x102}, {"<Keypad ->", 0x103}, {"Ctrl PGUP", 0x184}, {"Ctrl PGDN", 0x176},
    // rows 117..156: F1..F10 plain, Shift, Alt, Ctrl
    {"F1", 0x13B}, {"Shift F1", 0x154}, {"Alt F1", 0x168}, {"Ctrl F1", 0x15E},
    {"F2", 0x13C}, {"Shift F2", 0x155}, {"Alt F2", 0x169}, {"Ctrl F2", 0x15F},
    {"F3", 0x13D}, {"Shift F3", 0x156}, {"Alt F3", 0x16A}, {"Ctrl F3", 0x160},
    {"F4", 0x13E}, {"Shift F4", 0x157}, {"Alt F4", 0x16B}, {"Ctrl F4", 0x161},
    {"F5", 0x13F}, {"Shift F5", 0x158}, {"Alt F5", 0x16C}, {"Ctrl F5", 0x162},
    {"F6", 0x140}, {"Shift F6", 0x159}, {"Alt F6", 0x16D}, {"Ctrl F6", 0x163},
    {"F7", 0x141}, {"Shift F7", 0x15A}, {"Alt F7", 0x16E}, {"Ctrl F7", 0x164},
    {"F8", 0x142}, {"Shift F8", 0x15B}, {"Alt F8", 0x16F}, {"Ctrl F8", 0x165},
    {"F9", 0x143}, {"Shift F9", 0x15C}, {"Alt F9", 0x170}, {"Ctrl F9", 0x166},
    {"F10", 0x144}, {"Shift F10", 0x15D}, {"Alt F10", 0x171}, {"Ctrl F10", 0x167},
    // rows 157..159: ranges, reached only by moving the highlight
    {"ASCII", KEYS_ASCII}, {"Ctrl LETTERS", KEYS_CTRL_LETTERS}, {"Alt LETTERS", KEYS_ALT_LETTERS},
};
// clang-format on

// The selector's own key search already returns the first matching row.
int16_t find_keystroke_row(KeyCode key)
{
    int16_t row = KEYSTROKE_NONE;
    find_entry_by_key(SEL_KEY_PAIRS, key, KEYSTROKE_ROWS, keystroke_names, row);
    return row;
}
