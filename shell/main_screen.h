// The main screen: frame, status window and the four-entry main menu.
#pragma once

struct Window;
extern Window *main_window; // the full-screen frame, opened once

// Draws the main screen, runs the main menu until the user leaves or a
// forced end comes (every screen open has then stored its work), then puts
// the DOS screen back.
void run_main_screen(void);
