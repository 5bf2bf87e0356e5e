// Critical-error and break handling.
//
// The break handler is the terminal front end's: from the moment it takes
// the terminal, SIGINT from outside is ignored (Ctrl+C typed at the keyboard
// arrives as key 3), and it stays ignored up to the end, so that the
// terminal is always given back by the program itself.
//
// The critical-error handler is the hook the file services call when a disk
// error of the critical-error class stops a call: it shows a box with the
// choices "RETRY" and "CANCEL" and tells the file service to make the call
// again or to let it fail with that error number.
#pragma once
#include <cstdint>

// Set while the critical-error box is up: no DOS call may be made then.
extern uint16_t in_critical_box;

// install_handlers connects the critical-error handler (keeping the hook it
// found); remove_handlers puts that hook back. Each acts once: a second call
// of either, or remove without install, changes nothing.
void install_handlers(void);
void remove_handlers(void);

// The two lines of the critical-error box for a failed call's DOS error
// number (19 write-protected .. 31 general failure, and the further codes
// up to 34): the drive line and the line of the critical-error code. Other
// numbers are not disk errors: "Char device failure" and an empty line.
struct CriticalLines {
    char first[32];
    const char *second;
};
void critical_error_lines(int dos_error_number, CriticalLines *lines);

// Shows the critical-error box with the two lines; 'R' for RETRY, 'C' for
// CANCEL, Esc or Ctrl+C. Sets the screen up first when that has not
// happened yet (an error while a file named at start-up is read).
char ask_retry_cancel(const char *first, const char *second);
