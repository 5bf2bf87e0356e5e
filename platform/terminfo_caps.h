// What the terminfo database says about a terminal type: the few
// capabilities the terminal front end needs, read once through libtinfo and
// kept in one plain record. Nothing here writes to the terminal.
#pragma once

// How the terminal's line-drawing set (the VT100 special graphics) is
// switched in: not at all (or in a way we do not send), by designating it
// as G0 (ESC ( 0, back with ESC ( B), or by shifting to G1 (SO, back with
// SI) after designating it there (ESC ) 0).
enum LineSetSwitch { LINE_SET_NONE, LINE_SET_G0, LINE_SET_SHIFT };

// The bytes that switch the line-drawing set in and back out the way `sw`
// says; "" for LINE_SET_NONE.
const char *line_set_in(LineSetSwitch sw);
const char *line_set_out(LineSetSwitch sw);

constexpr int TERMINFO_STRING_MAX = 24;

struct TerminfoCaps {
    int found;                       // the type is in the database
    int cup;                         // the cursor can be placed anywhere
    int clear;                       // the screen can be cleared
    int colors;                      // colors#, 0 when the terminal has none
    int rgb;                         // RGB or Tc: 24-bit colour
    int rep;                         // rep: repeats the last character (CSI n b)
    int am;                          // am: printing past the last column goes on at the next row
    int u8;                          // U8#: ignores the line-drawing set in UTF-8 mode
    char acsc[128];                  // pairs: VT100 graphics character, the terminal's own
    char smacs[TERMINFO_STRING_MAX]; // switch the line-drawing set in
    char rmacs[TERMINFO_STRING_MAX]; // and out
    char kcbt[TERMINFO_STRING_MAX];  // what Shift+Tab sends
    char kb2[TERMINFO_STRING_MAX];   // what the keypad's centre key (5) sends
    int mouse;                       // kmous: the terminal reports mouse events
};

// Fills caps from the description of terminal type `term` (TERM's value;
// null or empty is a type that is not found). libtinfo is asked with an
// error return, so it neither prints nor ends the program. Returns
// caps->found. Strings that do not fit are left empty.
int terminfo_read(const char *term, TerminfoCaps *caps);

// A terminal the full-screen editor can draw on: it places the cursor and
// clears the screen.
int terminfo_can_draw(const TerminfoCaps *caps);

// How smacs switches the line-drawing set in, when it is one of the two
// VT100 ways (padding after it ignored); LINE_SET_NONE for anything else.
LineSetSwitch terminfo_line_set(const TerminfoCaps *caps);

// The terminal's character for VT100 graphics character `vt` ('q' for the
// horizontal line) from acsc, or 0 when the set has no such piece.
char terminfo_acs_char(const TerminfoCaps *caps, char vt);
