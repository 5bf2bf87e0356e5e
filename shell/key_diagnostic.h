// mrvncfg --keys: for every key pressed, the bytes the terminal sent, the
// BIOS key pair with its shift flags and the KeyCode the program would see.
// Helps to tell which keys a terminal can deliver at all.
#pragma once
#include <cstddef>
#include <cstdint>

#include "shell/keyboard.h"

// Sets up the terminal, shows keys until Esc is pressed twice in a row and
// gives the terminal back. Returns the exit code: 0, or 1 when there is no
// terminal to read.
int run_key_diagnostic(void);

// The loop of run_key_diagnostic on whatever front end is active.
void key_diagnostic_loop(void);

// Raw bytes as the terminal delivered them; shown with the next key.
void key_diagnostic_note_bytes(const uint8_t *bytes, size_t n);

// A readable name of a KeyCode: "Shift+Left", "Ctrl+H", "Keypad Enter", "'a'".
// Writes at most size bytes including the NUL.
void key_code_name(KeyCode code, char *out, size_t size);
