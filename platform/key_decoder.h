// Terminal keyboard input turned into PC keystrokes: each key the terminal
// reports becomes the pair that BIOS keyboard service 00h returns (scan code
// in the high byte, character in the low byte, US PC keyboard) and the shift
// flags of service 02h as they stood for that key. The decoder only looks at
// bytes; reading the terminal and timing are the caller's.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/mouse.h"

// Shift flags as BIOS service 02h reports them (the same bits as the
// headless front end's SHIFT_*; named apart so both headers can be used).
enum : uint8_t {
    KEYFLAG_RIGHT_SHIFT = 0x01,
    KEYFLAG_LEFT_SHIFT = 0x02, // a terminal says "Shift", not which one: left is used
    KEYFLAG_CTRL = 0x04,
    KEYFLAG_ALT = 0x08,
};

struct DecodedKey {
    uint16_t bios;         // scan code << 8 | character
    uint8_t shift;         // KEYFLAG_* flags held with the key
    uint8_t key;           // the PC key it came from (index for key_decoder_key_name), 0 = none
    MouseEvent mouse = {}; // a mouse report, when bios is MOUSE_KEY_PAIR
};

// Longest escape sequence kept while it is incomplete; a longer one is
// skipped up to its final byte.
constexpr int KEY_SEQUENCE_MAX = 48;

// Longest own byte string of a terminal key that the decoder keeps.
constexpr int KEY_OWN_BYTES_MAX = 7;

struct KeyDecoder {
    uint8_t pending[KEY_SEQUENCE_MAX]; // bytes of an unfinished sequence or character
    int pending_len;
    int skipping;            // 1 while the rest of an overlong sequence is thrown away
    int esc_timeout_ms;      // how long the caller waits before calling key_decoder_flush
    int linux_console;       // 1: shift flags come from console_shift, see below
    uint8_t console_shift;   // kernel shift state for the bytes fed next
    uint8_t console_numlock; // kernel NumLock flag for the bytes fed next (1 = on)
    // The terminal's own bytes for two keys that terminals send apart from
    // the usual forms (key_decoder_set_terminal_keys); "" = none.
    char back_tab[KEY_OWN_BYTES_MAX + 1];      // Shift+Tab
    char keypad_center[KEY_OWN_BYTES_MAX + 1]; // keypad 5
};

void key_decoder_init(KeyDecoder *d, int esc_timeout_ms);

// Decodes n bytes. Keys are written to out, at most cap of them; the result
// is their number. Never more than n + 1 keys come out, so cap = n + 1
// loses nothing. Bytes of an unfinished sequence stay pending.
int key_decoder_feed(KeyDecoder *d, const uint8_t *bytes, size_t n, DecodedKey *out, int cap);

// 1 when bytes are pending: the caller should wait up to esc_timeout_ms for
// more and, when none come, call key_decoder_flush.
int key_decoder_pending(const KeyDecoder *d);

// No more bytes came in time: a lone ESC is the Esc key, ESC [ and ESC O are
// Alt+[ and Alt+O, anything else unfinished is dropped. Returns the number
// of keys written (at most 3).
int key_decoder_flush(KeyDecoder *d, DecodedKey *out, int cap);

// On the Linux console the terminal sends no modifiers, but the kernel tells
// the shift state. The caller reads it with console_shift_flags right after
// each read and stores it in console_shift before feeding the bytes; the
// decoder then uses it for every key, except that Ctrl is not added to
// Backspace, Tab and Enter (the console sends the same byte with Ctrl).
// Function, cursor and keypad keys and Shift+Tab get the PC's code for the
// keys held (Ctrl+Left 0x7300, not Left with the Ctrl flag); F11's and F12's
// bytes with Shift held are Shift+F1 and Shift+F2. The console's
// application keypad sends SS3 S, R, Q for keypad -, *, /.
// The console's application keypad sends SS3 p..y and SS3 n for the keypad
// digits and point whatever NumLock says, so the caller also stores the
// kernel's NumLock flag in console_numlock (console_numlock_state) when
// keypad bytes may be among those fed. With NumLock off they are the
// keypad's Ins, End, Down, PgDn, Left, 5, Right, Home, Up, PgUp and Del,
// as a PC reports them; with it on (the default) the digits and the point.
void key_decoder_set_linux_console(KeyDecoder *d, int on);

// The terminal's own bytes for Shift+Tab and for keypad 5, as its terminfo
// description gives them (kcbt and kb2); null or "" for none. Each must be
// an escape sequence of at most KEY_OWN_BYTES_MAX bytes, or it is not kept.
// - Shift+Tab: those bytes are Shift+Tab, even where they would otherwise
//   be another key; the Linux console's ESC TAB is Alt+Tab elsewhere. On
//   the console it sends the same bytes for Alt+Tab, so there they stay
//   Alt+Tab while the kernel reports Alt held without Shift.
// - keypad 5: those bytes, and the same with SS3 for CSI or CSI for SS3
//   (the other cursor-key mode), are keypad 5 where they are no other key:
//   the console sends CSI G, and SS3 G with Shift under the application
//   keypad; bytes that already are a key (a description's SS3 u, the
//   keypad's digit 5 with NumLock on) stay that key.
void key_decoder_set_terminal_keys(KeyDecoder *d, const char *back_tab, const char *keypad_center);

// Shift state of the Linux console behind fd as BIOS shift flags, or -1
// when fd is not a Linux virtual console (TIOCLINUX subcode 6 fails).
int console_shift_flags(int fd);

// The keyboard's NumLock flag on the Linux console behind fd: 1 on, 0 off,
// -1 when fd is not a Linux virtual console.
int console_numlock_state(int fd);

// One key of the US PC keyboard: what BIOS service 00h returns for it
// alone, with Shift, with Ctrl and with Alt (0: the BIOS gives nothing).
struct PcKeyRow {
    const char *name; // "Left", "F5", "A", "Keypad Enter"
    uint16_t plain, shift, ctrl, alt;
};

// Indexed by DecodedKey::key; row 0 stands for "no PC key" (a character
// typed as text that no key of the US keyboard gives).
extern const PcKeyRow pc_key_rows[];
extern const int PC_KEY_COUNT;

// Name of the PC key of DecodedKey::key, or "" for none.
const char *key_decoder_key_name(uint8_t key);

// Sequences that ask the terminal to report modified keys unambiguously
// (xterm modifyOtherKeys level 1, and the kitty keyboard protocol with
// disambiguate + alternate keys, pushed on its stack) and that put the
// previous modes back.
extern const char KEY_REPORTING_ON[];
extern const char KEY_REPORTING_OFF[];

// Sequences that ask the terminal to report mouse buttons and the wheel
// (mode 1000) with coordinates written out in decimal (mode 1006), and that
// stop the reports. The decoder reads these reports, CSI < b ; x ; y M
// (pressed) or m (released), and also the older form that a terminal
// without mode 1006 sends, CSI M and three bytes: each DecodedKey then has
// the bios pair MOUSE_KEY_PAIR and the event in mouse. A report the program
// has no use for (a move, the wheel turned sideways, the extra buttons) is
// dropped whole, as an unknown key is.
extern const char MOUSE_REPORTING_ON[];
extern const char MOUSE_REPORTING_OFF[];
