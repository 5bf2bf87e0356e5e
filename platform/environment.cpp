// The environment block, as DOS hands it to the program.
#include <cstdlib>

#include "platform/dos_files.h"

const char *dos_get_env(const char *name) { return std::getenv(name); }
