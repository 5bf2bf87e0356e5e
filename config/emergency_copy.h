// The emergency copy: when the program must end without the user's say
// (hang-up, SIGTERM, leaving the size notice, the fatal format error) and
// changes are unsaved, the configuration in memory goes to a new file.
#pragma once
#include <cstddef>

// The copy's place: NAME.SAV beside the current file, NAME being its
// file-name part up to the first dot, or MRVNCFG.SAV in the current directory
// when no file is loaded. A taken name is never overwritten: NAME.SV1,
// NAME.SV2 ... are tried next. Into out (size bytes), for attempt 0, 1, 2...
// in_current_directory drops the directory part of the current name.
void emergency_copy_name(char *out, size_t size, int attempt, int in_current_directory);

// Writes the copy when changes_made is set: created exclusively with mode
// 0600, every record written, synced. Where the current file's directory
// takes no new file, the current directory is tried. 1 = written, its Linux
// path in path; 0 = nothing written (no changes: path empty; or every
// attempt failed: path holds the reason). No box is shown on the way.
int write_emergency_copy(char *path, size_t size);

// For keep_work_hook (platform/forced_end.h): gives a file that a save was
// putting in place its old self back (put_back_unfinished_save), writes the
// copy and says in a few words where it went ("unsaved changes kept in
// /home/u/X.SAV"), or null when there was nothing to keep.
const char *keep_unsaved_work(void);
