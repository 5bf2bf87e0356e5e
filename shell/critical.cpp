// Critical-error and break handling.
//
// Drive letters: the file services drop the drive of a DOS name and use the
// one Linux tree for every name (see dos_files.h), so the tree is the one
// drive there is, and the box calls it C:, the drive a DOS user finds the
// program's files on. The error number is all the file services hand over;
// the critical-error code is that number less 19, as DOS derives it.
#include "shell/critical.h"

#include <cstring>

#include "platform/dos_files.h"
#include "platform/pc.h"
#include "shell/video.h"
#include "toolkit/message_box.h"

uint16_t in_critical_box = 0; // set while the critical-error box is up: no DOS calls then

namespace {

constexpr int FIRST_CRITICAL_NUMBER = 19; // DOS error number of critical-error code 0
constexpr int LAST_CRITICAL_CODE = 15;    // 15: invalid disk change, the last code DOS has
constexpr char TREE_DRIVE = 'C';          // the drive that stands for the Linux tree
constexpr uint16_t BOX_HELP_TOPIC = 0;    // F1 in the box: topic 0, as in every error box

// The second line for each critical-error code of a disk error.
const char *const code_lines[] = {
    "Diskette is write-protected.", // 0 write-protected
    "Media or drive failure.",      // 1 invalid unit
    "Drive door may be open.",      // 2 drive not ready
    "Media or drive failure.",      // 3 invalid command
    "Disk media failure.",          // 4 data error (CRC)
    "Media or drive failure.",      // 5 bad request structure length
    "Disk media failure.",          // 6 seek error
    "Disk media failure.",          // 7 invalid media type
    "Disk media failure.",          // 8 sector not found
    "Media or drive failure.",      // 9 printer out of paper
    "Media or drive failure.",      // 10 write fault
    "Media or drive failure.",      // 11 read fault
    "Media or drive failure.",      // 12 general failure
};
constexpr int CODE_LINES = sizeof code_lines / sizeof code_lines[0];
// Codes past the table (sharing and lock violations, a changed diskette)
// get the general line.
const char *const later_code_line = "Media or drive failure.";

int (*saved_critical_hook)(int) = nullptr; // the hook found at install, put back at the end
int handlers_installed = 0;                // install and remove each act once

// The handler the file services call: 1 = make the call again, 0 = fail it.
int critical_error_handler(int dos_error_number)
{
    CriticalLines lines;
    critical_error_lines(dos_error_number, &lines);
    return ask_retry_cancel(lines.first, lines.second) == 'R';
}

} // namespace

void critical_error_lines(int dos_error_number, CriticalLines *lines)
{
    int code = dos_error_number - FIRST_CRITICAL_NUMBER;
    if (code < 0 || code > LAST_CRITICAL_CODE) {
        strcpy(lines->first, "Char device failure");
        lines->second = "";
        return;
    }
    static const char drive_line[] = "Problem with disk drive A:";
    strcpy(lines->first, drive_line);
    lines->first[sizeof drive_line - 3] = TREE_DRIVE; // the A before the colon
    lines->second = code < CODE_LINES ? code_lines[code] : later_code_line;
}

// Inside the box the status window and the key wait leave the clock alone:
// on DOS the box runs in the middle of a DOS call. Before the screen is set
// up there is no geometry to place the box by, so it is set up first, as the
// error reporter does; that needs no file service, so it is safe here.
char ask_retry_cancel(const char *first, const char *second)
{
    static const char *const choices[] = {"RETRY", "CANCEL", nullptr};
    const char *const lines[] = {first, second, nullptr};
    in_critical_box = 1;
    if (!screen_ready)
        setup_screen();
    int choice = show_message_box(lines, choices, BOX_HELP_TOPIC);
    in_critical_box = 0;
    return choice == 0 ? 'R' : 'C';
}

void install_handlers(void)
{
    if (handlers_installed)
        return;
    platform_install_vectors();
    saved_critical_hook = critical_error_hook;
    critical_error_hook = critical_error_handler;
    handlers_installed = 1;
}

void remove_handlers(void)
{
    if (!handlers_installed)
        return;
    critical_error_hook = saved_critical_hook;
    platform_remove_vectors();
    handlers_installed = 0;
}
