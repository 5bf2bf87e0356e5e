// The virtual mouse driver, in the manner of the PC's own: whether a mouse
// is there, the cell it last pointed at and the buttons held down, and the
// events it reports (a button pressed or released, the wheel turned), in
// text cells counted from 0.
//
// An event reaches the program through the keyboard, as a PC program's mouse
// handler would pass it on with BIOS keyboard service 05h: the front end
// hands it over with pc_push_mouse_event, which keeps the event here and
// stores MOUSE_KEY_PAIR in the keyboard buffer. So keys and clicks keep
// their order, every key wait wakes for both, and dropping the keys typed
// ahead drops clicks too. When the keyboard gives out that pair, its event
// becomes the one mouse_next_event hands over.
#pragma once
#include <cstdint>

// The keystroke that stands for a mouse event in the keyboard buffer: a scan
// code that no key of the PC keyboard has, with character 0.
constexpr uint16_t MOUSE_KEY_PAIR = 0xFE00;

enum MouseAction : uint8_t {
    MOUSE_PRESS = 1,
    MOUSE_RELEASE,
    MOUSE_WHEEL_UP,   // one notch away from the user
    MOUSE_WHEEL_DOWN, // one notch towards the user
};

// Buttons, as bits in the order the PC's driver reports them.
enum : uint8_t {
    MOUSE_LEFT = 0x01,
    MOUSE_RIGHT = 0x02,
    MOUSE_MIDDLE = 0x04,
};

struct MouseEvent {
    uint8_t action;    // MouseAction
    uint8_t button;    // the button pressed or released; 0 for the wheel, and for
                       // a release that does not say which button it was
    uint8_t shift;     // shift flags held, as BIOS keyboard service 02h reports them
    uint16_t col, row; // the cell; it may lie beyond the screen the program uses
};

// Function 00h: resets the driver (no button held, no event waiting) and
// says whether a mouse is present: 1 or 0.
int mouse_reset(void);
// Function 03h: the cell of the last event handed over and the buttons held.
void mouse_get_state(uint16_t *col, uint16_t *row, uint8_t *buttons);
// The event of the MOUSE_KEY_PAIR that the keyboard gave out last: 1 and
// the event, or 0 when it has been taken already (or none came).
int mouse_next_event(MouseEvent *event);

// ---- for the front ends and the keyboard ---------------------------------
// The front end says whether the terminal reports the mouse. Without a
// mouse, events handed over are dropped.
void mouse_set_present(int present);
// Hands an event over: its pair goes into the keyboard buffer. 0 when the
// buffer is full; the event is lost then, as a key would be.
int pc_push_mouse_event(const MouseEvent &event);
// The keyboard gave out MOUSE_KEY_PAIR: the oldest event waiting is next.
void mouse_pair_taken(void);
