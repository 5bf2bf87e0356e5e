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

// Gives the terminal back: key-reporting modes off, pending input drained,
// attributes and cursor reset, normal screen, settings as found. Safe to
// call more than once; frontend.shutdown calls it.
void terminal_restore(void);
