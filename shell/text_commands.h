// The commands that work without a screen: --dump, --build and --check turn
// configuration files into text, text into files, and check files.
#pragma once

// When an argument is "--dump", "--build" or "--check", runs that command
// on the arguments that follow it, stores the exit status in *exit_code and
// returns 1; the program then ends. Returns 0 when there is none.
int handle_text_commands(int argc, char **argv, int *exit_code);
