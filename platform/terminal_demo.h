// A developer's check of the terminal front end: `mrvncfg --screen-test`
// draws box characters, colours and the CP437 pictures and waits for keys.
#pragma once

// Runs the screen test when argv[1] is "--screen-test" and returns the exit
// code; returns -1, touching nothing, for any other command line.
int terminal_selftest_main(int argc, char **argv);
