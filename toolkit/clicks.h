// What a mouse event means to the window that waits for keys, the topmost
// one: a left press on one of its cells, a notch of the wheel, or the wish
// to leave it (a left press outside it, a right press anywhere). Releases,
// the middle button and presses with nothing under them mean nothing; the
// windows ignore them without a tone, as they ignore every event they have
// no use for.
#pragma once
#include <cstdint>

struct Window;

enum ClickKind : uint8_t {
    CLICK_NOTHING,
    CLICK_AT,   // the left button, on a cell of the window
    CLICK_AWAY, // leave the window, as Esc would
    CLICK_WHEEL_UP,
    CLICK_WHEEL_DOWN,
};

struct Click {
    ClickKind kind;
    int16_t row, col; // CLICK_AT: the cell, relative to the window's top-left corner
};

// Takes the event that the last KEY_MOUSE brought and says what it means
// to w. The window's rectangle counts whole, frame and shadow included.
Click take_click(const Window *w);
