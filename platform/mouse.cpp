// The virtual mouse driver: presence, position and buttons, and the events
// whose pairs wait in the keyboard buffer.
#include "platform/mouse.h"

#include "platform/pc.h"

namespace {

// The driver's state; the queue holds, oldest first, the events whose pairs
// are in the keyboard buffer, so it never holds more than that buffer.
struct {
    int present;                       // the front end reports a mouse
    MouseEvent queue[KEY_BUFFER_SIZE]; // events handed over, not yet given out
    int head, count;
    MouseEvent next;   // the event of the pair given out last
    int has_next;      // next not yet taken
    uint16_t col, row; // cell of the last event handed over
    uint8_t buttons;   // MOUSE_* bits held down
} mouse;

// Buttons held after an event; a release that does not say which button
// lets go of all of them.
uint8_t buttons_after(uint8_t held, const MouseEvent &e)
{
    if (e.action == MOUSE_PRESS)
        return (uint8_t)(held | e.button);
    if (e.action == MOUSE_RELEASE)
        return e.button ? (uint8_t)(held & ~e.button) : 0;
    return held;
}

} // namespace

int mouse_reset(void)
{
    mouse.head = mouse.count = 0;
    mouse.has_next = 0;
    mouse.buttons = 0;
    mouse.col = mouse.row = 0;
    return mouse.present;
}

void mouse_get_state(uint16_t *col, uint16_t *row, uint8_t *buttons)
{
    *col = mouse.col;
    *row = mouse.row;
    *buttons = mouse.buttons;
}

int mouse_next_event(MouseEvent *event)
{
    if (!mouse.has_next)
        return 0;
    *event = mouse.next;
    mouse.has_next = 0;
    return 1;
}

void mouse_set_present(int present) { mouse.present = present ? 1 : 0; }

int pc_push_mouse_event(const MouseEvent &event)
{
    if (!mouse.present)
        return 1; // no mouse, no events: dropped, as by the terminal itself
    if (mouse.count >= KEY_BUFFER_SIZE || !pc_push_key(MOUSE_KEY_PAIR, event.shift))
        return 0;
    mouse.queue[(mouse.head + mouse.count) % KEY_BUFFER_SIZE] = event;
    mouse.count++;
    mouse.col = event.col;
    mouse.row = event.row;
    mouse.buttons = buttons_after(mouse.buttons, event);
    return 1;
}

void mouse_pair_taken(void)
{
    mouse.has_next = mouse.count > 0;
    if (!mouse.has_next)
        return;
    mouse.next = mouse.queue[mouse.head];
    mouse.head = (mouse.head + 1) % KEY_BUFFER_SIZE;
    mouse.count--;
}
