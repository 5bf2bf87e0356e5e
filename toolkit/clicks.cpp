// What a mouse event means to the window that waits.
#include "toolkit/clicks.h"

#include "platform/mouse.h"
#include "toolkit/window.h"

Click take_click(const Window *w)
{
    MouseEvent e;
    // The event is taken before the null check, so it is consumed even without a window.
    if (!mouse_next_event(&e) || !w)
        return {CLICK_NOTHING, 0, 0};
    if (e.action == MOUSE_WHEEL_UP)
        return {CLICK_WHEEL_UP, 0, 0};
    if (e.action == MOUSE_WHEEL_DOWN)
        return {CLICK_WHEEL_DOWN, 0, 0};
    if (e.action != MOUSE_PRESS)
        return {CLICK_NOTHING, 0, 0};
    // A right press means away wherever it lands.
    if (e.button == MOUSE_RIGHT)
        return {CLICK_AWAY, 0, 0};
    if (e.button != MOUSE_LEFT)
        return {CLICK_NOTHING, 0, 0};
    // Bounds are inclusive on all four sides, so frame and shadow count as inside.
    int inside = e.row >= w->top && e.row <= w->bottom && e.col >= w->left && e.col <= w->right;
    if (!inside)
        return {CLICK_AWAY, 0, 0};
    // A press at row 12, column 40 on a window with top 10 and left 30 gives cell (2, 10).
    return {CLICK_AT, static_cast<int16_t>(e.row - w->top), static_cast<int16_t>(e.col - w->left)};
}
