// Ending without the user's say: a hang-up (SIGHUP), a request to end
// (SIGTERM) or leaving from the terminal-size notice. The signal handlers
// only note the request and wake the wait; the program's own flow, which
// every wait of the virtual PC polls, keeps the unsaved work, gives the
// terminal back, says where the work went and ends.
#pragma once

enum ForcedEnd { FORCED_NONE = 0, FORCED_HANGUP, FORCED_TERMINATE, FORCED_SIZE_NOTICE };

// Set by the program: keeps unsaved work before a forced end (or a fatal
// report). Returns what became of it ("unsaved changes kept in /a/X.SAV"),
// or null when nothing was unsaved.
extern const char *(*keep_work_hook)(void);

// Makes the pipe that wakes a front end's wait; the terminal front end calls
// it before connecting the signal handlers. Safe to call more than once.
void forced_end_setup(void);
// Read end of that pipe for the front end's poll; -1 when there is none.
int forced_end_wake_fd(void);

// Notes a request (the first one counts) and wakes the wait. Signal-safe.
void forced_end_request(int why);
// The request waiting for the main flow, FORCED_NONE when there is none.
int forced_end_pending(void);

// Called by the main flow in every wait. When a request waits: keeps the
// work, gives the outside world back (frontend.shutdown), writes one line on
// standard error and ends the way it always has: by the signal itself after
// a hang-up or SIGTERM (so the exit status names it), with exit code 1 from
// the size notice.
void forced_end_check(void);

// Set by a program whose key wait hands a request to its screens as a key,
// so that every open editor stores what it holds and leaves: the waits of
// the virtual PC then only stop waiting when they see a request, and the
// program calls forced_end_check itself once it is back in its main flow.
// Unset (the key diagnostic, the screen test), the first wait that sees a
// request ends the program.
extern int forced_end_deferred;

// Where no wait polls for a request (the commands that run without a
// screen), a file being replaced must still not be left half written: the
// signals that end the program (interrupt, hang-up, terminate, quit) wait
// from forced_end_hold until forced_end_release, and then act as they would
// have. Not nested.
void forced_end_hold(void);
void forced_end_release(void);

// Ends the program by the signal with its default action, so that the parent
// sees it (exit code 128 + sig should the signal not end it). Signal-safe.
[[noreturn]] void end_by_signal(int sig);
