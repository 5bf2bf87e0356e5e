// The error reporter. Until the message box is wired in here, a report
// without a hook goes to the standard error stream.
#include "toolkit/error_report.h"

#include <cstdio>
#include <cstdlib>

#include "toolkit/alerts.h"

void (*report_error_hook)(int kind, const char *text) = nullptr; // tests take the reports here

void report_error(int kind, const char *text)
{
    sound_alert(kind == ERROR_FATAL ? 8 : 4);
    if (report_error_hook)
        report_error_hook(kind, text);
    else
        std::fprintf(stderr, "%s\n", text);
    if (kind == ERROR_FATAL)
        std::exit(13);
}
