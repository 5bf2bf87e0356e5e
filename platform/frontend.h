// The two front ends of the virtual PC: a real terminal, or a headless
// machine driven by a test. Exactly one is active; the services of pc.h call
// through this table, so program code never knows which one it is.
#pragma once
#include <cstdint>

struct FrontEnd {
    // Bring the visible page (video memory) to the outside world.
    void (*present)(void);
    // Collect pending input into the BIOS keyboard buffer. Waits at most
    // timeout_ms for some (0 = do not wait). Returns 1 when a key waits.
    int (*poll_input)(int timeout_ms);
    // Milliseconds on the front end's clock (real or virtual, steady), and
    // the local date/time as seconds since 1970-01-01 00:00 *local* time
    // (the zone offset already added: gmtime of it gives the local date).
    uint64_t (*now_ms)(void);
    int64_t (*local_epoch_seconds)(void);
    // The speaker was switched on (frequency > 0) or off (0).
    void (*speaker)(unsigned frequency);
    // The program is about to end: give the outside world back.
    void (*shutdown)(void);
    // Lets ms milliseconds pass without taking input (the tick waits of the
    // tones). May be null: the machine then waits with poll_input.
    void (*sleep_ms)(int ms);
    // Keys have been typed that the BIOS buffer has not been given yet.
    // Never waits and hands nothing over. May be null: nothing is typed
    // ahead outside the BIOS buffer.
    int (*keys_typed_ahead)(void);
};

extern FrontEnd frontend;

// Chooses the terminal front end; 0 when no terminal could be opened, or
// when TERM names no terminal that can be drawn on (not set, not in the
// terminfo database, or one that cannot place the cursor and clear the
// screen): then nothing has been sent to it, and
// frontend_terminal_refusal gives the line for standard error that says
// so; when the failure was /dev/tty itself, it gives `otherwise`.
int frontend_use_terminal(void);
const char *frontend_terminal_refusal(const char *otherwise);
// Chooses the headless front end (tests, scripts): resets the machine too.
void frontend_use_headless(void);
