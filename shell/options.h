// The start-up options: the built-in option text, the environment variable
// KQW and the command-line arguments, all in one syntax shared with the
// file-manager shell, which reads the same variable.
#pragma once
#include <cstdint>

constexpr int BUILTIN_OPTIONS_SIZE = 68;

extern uint8_t display_letter;    // 0 none, 1 b, 2 m, 3 c/e/v, 4 s: the display asked for
extern uint16_t requested_lines;  // 0 = not given, else the line count asked for
extern uint8_t color_choice;      // 0 automatic, 1 m, 2 c, 3 g, 4 u: the colour table asked for
extern uint16_t flashing_allowed; // 1 after -XF, 0 after -Xf: blinking colours in the colour editor
extern char builtin_options[BUILTIN_OPTIONS_SIZE]; // option text parsed before all others

// Parses one option text; 1 when it is valid, 0 when it is not (the rest of
// the text is then not parsed). Writes a NUL over the space that ends a
// file name. File names are loaded unless the text is the environment's.
// Besides the words that begin with a letter or a digit, a word beginning
// with "./", "../" or "~/" ("~" is HOME) is a file name, and so is a word
// beginning with "/" that names an existing file (with or without ".CFG").
int parse_options(char *text, int from_environment);

// Index of the argument "--", or argc when there is none. "--" ends the
// options: every argument after it is a file name, taken as it is.
int options_end(int argc, char **argv);

// The command-line arguments after the program name, in order: each one up
// to "--" parsed as an option text (a bad one sounds the alert for bad
// options), the long options passed over, and every non-empty argument
// after "--" loaded as a file name (a failed load sounds it too).
void parse_arguments(int argc, char **argv);

// Test seam: when set, file names are handed to it instead of load_config.
extern int (*options_load_hook)(const char *name);
