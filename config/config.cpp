// The configuration and the globals that the whole program shares.
#include "config/config.h"

Configuration config;                   // the one configuration being edited
uint8_t quick_lines[QUICK_LINES_SIZE];  // quick lines, kept apart as the file keeps them
uint16_t changes_made;                  // an editor stored a change not yet saved
char current_file_name[FILE_NAME_SIZE]; // file last loaded or saved, for the status window and Save
