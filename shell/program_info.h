// The long options that do not edit anything: --help, --version and the key
// test --keys; and the check that every long option given is one the
// program knows. Every other argument keeps the program's own option syntax.
#pragma once

// When an argument before "--" is "--help", "--version" or "--keys", does
// what the first such argument asks, stores the exit code in *exit_code and
// returns 1; the program then ends. Returns 0 when there is none.
int handle_program_info(int argc, char **argv, int *exit_code);

// A long option ("--" and a word) before "--" that the program does not
// know, or --screen-test anywhere but first, is a usage error: the usage
// lines go to standard error, *exit_code becomes 2 and the result is 1.
// The operands of --dump, --build and --check are not looked at. Returns 0
// when every long option is known.
int refuse_unknown_long_options(int argc, char **argv, int *exit_code);
