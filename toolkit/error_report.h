// The program's one error reporter, and the alerts on the speaker.
#pragma once
#include <cstdint>

enum ErrorKind { ERROR_NOTED = 1, ERROR_FATAL = 13 };

// Kind 1: tone, box with "Noted", the caller goes on. Kind 13: tone, box with
// "Abort", then the program ends with exit code 13. A box that finds no
// memory for its window ends the program too, with exit code 1 (13 for kind
// 13): unsaved work kept, the terminal given back, the text on standard
// error.
void report_error(int kind, const char *text);

// "Memory shortage, update ignored", acknowledged with "Noted": the one
// report every editor and loader gives when a heap runs out.
void report_memory_shortage(void);
// "Insufficient room, discarded", acknowledged with "Noted": an update that
// would not fit the block or record it belongs to.
void report_insufficient_room(void);

// Seam for tests: when set, report_error hands the report to it instead of
// showing the box (kind 13 still ends the program after the hook returns).
extern void (*report_error_hook)(int kind, const char *text);
