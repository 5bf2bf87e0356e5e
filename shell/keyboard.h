// Keyboard input: BIOS key strokes turned into the program's KeyCodes.
#pragma once
#include <cstdint>

typedef uint16_t KeyCode;

// KeyCodes that the program tests.
enum : KeyCode {
    KEY_CTRL_C = 0x0003,
    KEY_CTRL_D = 0x0004,
    KEY_CTRL_F = 0x0006,
    KEY_BACKSPACE = 0x0008,
    KEY_TAB = 0x0009,
    KEY_CTRL_ENTER = 0x000A,
    KEY_ENTER = 0x000D,
    KEY_CTRL_N = 0x000E,
    KEY_CTRL_P = 0x0010,
    KEY_CTRL_X = 0x0018,
    KEY_ESC = 0x001B,
    KEY_SPACE = 0x0020,
    KEY_CTRL_H = 0x0080,
    KEY_CTRL_I = 0x0081,
    KEY_CTRL_J = 0x0082,
    KEY_CTRL_M = 0x0083,
    KEY_PAD_ENTER = 0x0101,
    KEY_PAD_PLUS = 0x0102,
    KEY_PAD_MINUS = 0x0103,
    KEY_ALT_MINUS = 0x011C,
    KEY_F1 = 0x013B,
    KEY_F10 = 0x0144,
    KEY_HOME = 0x0147,
    KEY_UP = 0x0148,
    KEY_PGUP = 0x0149,
    KEY_LEFT = 0x014B,
    KEY_PAD_5 = 0x014C,
    KEY_RIGHT = 0x014D,
    KEY_END = 0x014F,
    KEY_DOWN = 0x0150,
    KEY_PGDN = 0x0151,
    KEY_INS = 0x0152,
    KEY_DEL = 0x0153,
    KEY_CTRL_PGDN = 0x0176,
    KEY_CTRL_PGUP = 0x0184,
    KEY_SHIFT_CTRL_D = 0x0204,
    KEY_SHIFT_CTRL_P = 0x0210,
    KEY_SHIFT_SPACE = 0x0220,
    KEY_SHIFT_UP = 0x0348,
    KEY_SHIFT_LEFT = 0x034B,
    KEY_SHIFT_RIGHT = 0x034D,
    KEY_SHIFT_DOWN = 0x0350,
    KEY_CTRL_SPACE = 0x0420,
    KEY_ALT_SPACE = 0x0820,
    // Not a key: a mouse event, which mouse_next_event (platform/mouse.h)
    // hands over. Code that has no use for it ignores it without a tone.
    KEY_MOUSE = 0xFE00,
};

// Not a keystroke: the program is made to end (a hang-up, SIGTERM, Ctrl+C
// at the terminal-size notice). Every key wait returns it from then on, and
// every screen takes it as "store what you hold and leave": text fields
// accept a changed text, menus and lists leave as Esc does, boxes return
// the answer that keeps the work. The main flow then ends the program,
// keeping what is unsaved (platform/forced_end.h).
constexpr KeyCode KEY_FORCED_END = 0xFE01;

// Set by callers of wait_key right after each key they get; wait_key then
// drops keys typed ahead before it waits.
extern uint16_t discard_type_ahead;

// key_ready is 1 and the reads return KEY_FORCED_END once a forced end waits.
int key_ready(void);
KeyCode read_plain_key(void);
KeyCode read_key(void);
KeyCode wait_key(void);
// 1 once a forced end waits: for the few places that act on what the user
// typed instead of storing it (a file name to load or save).
int key_wait_ending(void);

// The pure translations, shared by read_key/wait_key and the key diagnostic.
KeyCode translate_bios_key(uint16_t bios_pair);
KeyCode apply_wait_rules(KeyCode k, uint8_t shift_flags);
