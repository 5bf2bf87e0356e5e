// Message boxes: a shadowed box of text lines in the lower middle of the
// screen with a menu of choices overlapping its lower right corner.
#pragma once
#include <cstdint>

// lines and choices are null-terminated arrays with at least one entry each.
// Returns the index of the chosen label, or -1 when the user left with Esc
// or Ctrl+C or a forced end came (so a caller's -1 must be the answer that
// keeps the work), or MESSAGE_BOX_NOT_SHOWN when there was no memory for the box
// or its menu: the user gave no answer. The box is gone from the screen when
// the call returns.
constexpr int MESSAGE_BOX_NOT_SHOWN = -2;
int show_message_box(const char *const *lines, const char *const *choices, uint16_t help_topic);
