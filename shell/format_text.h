// A small formatter for the program's few formatted texts: %s, %c, %d, %i,
// %ld, %li and %%, with an optional width and "0" fill in front.
#pragma once

// Writes the formatted text and its NUL into `out`, which the caller makes
// large enough. Arguments: an int for each %d, %i and %c (the value is taken
// as 16 bits, as the original 16-bit machine passed it), a long for each
// %ld and %li (taken as 32 bits), a const char * for each %s.
void format_text(char *out, const char *format, ...);
