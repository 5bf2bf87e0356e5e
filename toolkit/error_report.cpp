// The error reporter: the error tone, then the text in a message box with
// the kind's only choice. A fatal report gives the display, the vectors and
// the terminal back and ends the program with exit code 13; so does, with
// exit code 1, a report whose box cannot be had.
#include "toolkit/error_report.h"

#include <cstdio>
#include <cstdlib>

#include "platform/forced_end.h"
#include "platform/frontend.h"
#include "shell/critical.h"
#include "shell/video.h"
#include "toolkit/alerts.h"
#include "toolkit/message_box.h"

void (*report_error_hook)(int kind, const char *text) = nullptr; // tests take the reports here

namespace {

constexpr uint16_t ALERT_ERROR = 4;
constexpr uint16_t ALERT_FATAL = 8;
constexpr int FATAL_EXIT_CODE = 13;
constexpr int UNSHOWN_EXIT_CODE = 1; // a report that could not be shown ended the program

// Unsaved work is kept first, while everything still stands; the line that
// says where it went comes after the terminal is given back. A report the
// user never saw is always told there.
[[noreturn]] void end_after_report(const char *text, int shown, int code)
{
    const char *kept = keep_work_hook ? keep_work_hook() : nullptr;
    if (screen_ready)
        restore_screen();
    remove_handlers();
    if (frontend.shutdown)
        frontend.shutdown();
    if (kept || !shown) {
        std::fprintf(stderr, "mrvncfg: %s%s%s%s\n", text && *text ? text : "fatal error",
                     shown ? "" : " (no memory left to show it)", kept ? "; " : "",
                     kept ? kept : "");
        std::fflush(stderr);
    }
    std::exit(code);
}

} // namespace

// A box that cannot be had (no memory for its window) cannot be answered:
// rather than go on blind, the program ends as after a fatal report.
void report_error(int kind, const char *text)
{
    int fatal = kind == ERROR_FATAL;
    if (!report_error_hook && !screen_ready)
        setup_screen(); // a report while the options are read comes before the screen
    sound_alert(fatal ? ALERT_FATAL : ALERT_ERROR);
    int shown = 1;
    if (report_error_hook) {
        report_error_hook(kind, text);
    } else {
        const char *const lines[] = {text ? text : "", nullptr};
        const char *const choices[] = {fatal ? "Abort" : "Noted", nullptr};
        shown = show_message_box(lines, choices, 0) != MESSAGE_BOX_NOT_SHOWN;
    }
    if (fatal || !shown)
        end_after_report(text, shown, fatal ? FATAL_EXIT_CODE : UNSHOWN_EXIT_CODE);
}

void report_memory_shortage(void) { report_error(ERROR_NOTED, "Memory shortage, update ignored"); }

void report_insufficient_room(void) { report_error(ERROR_NOTED, "Insufficient room, discarded"); }
