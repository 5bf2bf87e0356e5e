// The terminal front end: the virtual PC shown on a real terminal through
// /dev/tty. frontend_use_terminal (platform/frontend.h) sets it up and fills
// the front-end table; the terminal is given back on every way out: the
// normal end, exit(), SIGTERM, SIGHUP, SIGQUIT and the crash signals.
#pragma once
#include <cstddef>
#include <cstdint>

// When set, sees every chunk of bytes read from the terminal before it is
// decoded (the key diagnostic shows them).
extern void (*terminal_raw_bytes_hook)(const uint8_t *bytes, size_t n);

// Set before frontend_use_terminal (--no-mouse): the terminal is not asked
// for mouse reports, so that it keeps selecting text with the mouse alone.
extern int terminal_no_mouse;

// What the start-up found out about the terminal; the screen test shows it.
struct TerminalFindings {
    const char *term;    // TERM
    int colors;          // terminfo's count of colours, 0 for none
    int no_color;        // NO_COLOR is set and not empty
    int truecolor;       // 24-bit colour in use (COLORTERM, or terminfo's RGB or Tc)
    int rep;             // REP in use now
    int rep_answered;    // the start-up probe has said whether REP works
    int line_set;        // LineSetSwitch: how the line-drawing set is switched in
    int line_set_used;   // 1: frames through it (charset not UTF-8); 2: runs of single lines
    int u8;              // terminfo's U8: the set is ignored in UTF-8 mode
    const char *charset; // the locale's character set
};
TerminalFindings terminal_findings(void);

// Gives the terminal back: key-reporting modes off, pending input drained,
// attributes and cursor reset, normal screen, settings as found. Safe to
// call more than once; frontend.shutdown calls it.
void terminal_restore(void);
