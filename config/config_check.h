// Checking a configuration file: every place where the reader would have to
// mend the file or refuse it, by record and offset.
#pragma once
#include <cstdio>

// Loads the file named `name` (".CFG" added as usual) and writes one line to
// `out` for each problem. Returns the number of problems: 0 when the file
// loads whole and the writer would make it again byte for byte.
long check_config(const char *name, FILE *out);
