// The context help viewer: F1 anywhere shows the screen's help topic in a
// framed window; the user scrolls with the cursor keys and leaves with Esc,
// back to exactly the screen and cursor position that were there before.
#pragma once
#include <cstdint>

// Shows help topic 0 to 14 until Esc. A number outside the table shows nothing.
void show_help(uint16_t topic);
