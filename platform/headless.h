// The headless front end: the machine driven by a test or a script. Keys
// come from a script, the clock is virtual and moves only while the program
// waits, tones are recorded, and the screen can be read back as text.
//
// Keys reach the BIOS buffer one at a time and only when the program waits
// for one (a key poll with a time-out, or the BIOS read), as if typed at that
// moment; a poll with no time-out never takes a scripted key, so keys are not
// lost to the program's dropping of keys typed ahead.
//
// When the script is empty and the program keeps waiting for a key for more
// than an hour of virtual time, the test is stuck: the front end prints a
// message and aborts, unless headless_set_fallback_key gave a key to type.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/mouse.h"

// Shift flags as BIOS service 02h reports them.
enum : uint8_t {
    SHIFT_RIGHT = 0x01,
    SHIFT_LEFT = 0x02,
    SHIFT_CTRL = 0x04,
    SHIFT_ALT = 0x08,
};

// ---- the front-end functions (the table lives in frontend.cpp) ----------
void headless_present(void);
int headless_poll_input(int timeout_ms);
uint64_t headless_now_ms(void);
int64_t headless_local_epoch_seconds(void);
void headless_speaker(unsigned frequency);
void headless_shutdown(void);
void headless_sleep_ms(int ms);

// Empties the script, the recorded tones and the counters and sets the clock
// to Thursday 10 December 1992, 09:00:00.
void headless_reset(void);

// ---- key script ----------------------------------------------------------
void headless_push_key(uint16_t bios_pair, uint8_t shift);
// Each character as typed on a US keyboard (Shift held for capitals and the
// upper symbols); bytes above 0x7F as typed with Alt and the keypad.
void headless_push_text(const char *text);
// A key by name, with optional "Shift+", "Ctrl+" and "Alt+" in front:
// "Enter", "Esc", "Tab", "Backspace", "Space", "F1".."F10", "Up", "Down",
// "Left", "Right", "Home", "End", "PgUp", "PgDn", "Ins", "Del", "PadEnter",
// "Pad+", "Pad-", or a single printable character ("Ctrl+D", "Alt+X").
// Mouse events by name take the same prefixes and a cell, column then row
// from 0: "Click 12,3" (the left button pressed and released there),
// "RightClick 12,3", "MiddleClick 12,3", "Press 12,3" and "Release 12,3"
// (the left button alone), "WheelUp 12,3" and "WheelDown 12,3" (one notch;
// without a cell, at 0,0).
// Returns 0 for a name it does not know (nothing is pushed).
int headless_push_named(const char *name);
// One mouse event, handed over when the program waits, as a key is.
void headless_push_mouse(const MouseEvent &event);
// A script of keys: plain characters are typed, <Name> is a key by name
// ("ab<Enter><Ctrl+D>"). Returns 0 at the first name it does not know or an
// unclosed "<"; the keys before it stay pushed.
int headless_push_keys(const char *keys);
// Runs check when the program waits for the key after those pushed so far:
// the screen has just been presented, so check can look at it.
void headless_push_check(std::function<void(void)> check);
size_t headless_script_left(void);
// Typed whenever the script is empty and the program has waited an hour
// (0 = abort instead, the default).
void headless_set_fallback_key(uint16_t bios_pair);

// ---- clock ---------------------------------------------------------------
void headless_set_clock(int year, int month, int day, int hour, int minute, int second);
void headless_advance_ms(uint64_t ms);

// ---- what came out -------------------------------------------------------
struct HeadlessTone {
    unsigned frequency; // hertz
    uint32_t ticks;     // BIOS clock ticks the speaker stayed on
};
const std::vector<HeadlessTone> &headless_tones(void);
void headless_clear_tones(void);
long headless_present_count(void);

// The visible page as UTF-8: one line of 80 characters; all rows of the
// current mode with trailing spaces removed, joined by '\n'.
std::string headless_screen_line(int row);
std::string headless_screen_text(void);
// Attributes of one row, two hex digits per cell ("1F1F70...").
std::string headless_attr_line(int row);
uint8_t headless_char_at(int row, int col);
uint8_t headless_attr_at(int row, int col);
