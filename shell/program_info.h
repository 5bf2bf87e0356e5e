// The long options that do not edit anything: --help, --version and the key
// test --keys. Every other argument keeps the program's own option syntax.
#pragma once

// When an argument is "--help", "--version" or "--keys", does what the
// first such argument asks, stores the exit code in *exit_code and returns
// 1; the program then ends. Returns 0 when there is none.
int handle_program_info(int argc, char **argv, int *exit_code);
