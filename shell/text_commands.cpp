// --dump FILE, --build TEXT OUT and --check FILE. They need no terminal: the
// headless machine stays the front end, reports go to standard error as
// "mrvncfg: ..." lines, and no tone sounds.
#include "shell/text_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "config/config_check.h"
#include "config/config_file.h"
#include "config/defaults.h"
#include "config/lists.h"
#include "config/text_form_read.h"
#include "config/text_form_write.h"
#include "platform/forced_end.h"
#include "shell/options.h"
#include "shell/status.h"
#include "toolkit/alerts.h"
#include "toolkit/error_report.h"

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// A name or report as the messages show it: control bytes escaped, as in
// texts. One room serves every message: each is printed at once.
char shown[MESSAGE_SHOWN_SIZE];

void report_to_stderr(int, const char *text)
{
    fprintf(stderr, "mrvncfg: %s\n", escaped_for_message(text, shown, sizeof shown));
}

// A fresh program's state, with no screen and no status window.
void start_without_screen(void)
{
    report_error_hook = report_to_stderr;
    tone_mask = 0;
    status_hold_count = 1;
    reset_to_defaults();
}

int dump(char **operand)
{
    const char *name = operand[0];
    if (!load_config(name))
        return EXIT_FAILED; // the reason is on standard error already
    errno = 0;
    if (!write_text_form(stdout)) {
        fprintf(stderr, "mrvncfg: write error: %s\n", strerror(errno ? errno : EIO));
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

// Nothing is written unless the whole text reads; the file is then saved
// as the editor saves, old file kept as .BAK, never half written. The text
// is read as it comes and no further than its first fault, nor past the
// longest text that can describe a file (a runaway pipe is not followed).
int build(char **operand)
{
    const char *text_name = operand[0];
    const char *out_name = operand[1];
    int from_stdin = strcmp(text_name, "-") == 0;
    FILE *in = from_stdin ? stdin : fopen(text_name, "rb");
    TextFormError error;
    int read = in ? read_text_form_stream(in, TEXT_FORM_MAX, &error) : -1;
    int read_errno = errno;
    if (in && !from_stdin)
        fclose(in);
    if (read <= 0) {
        escaped_for_message(text_name, shown, sizeof shown);
        if (read < 0)
            fprintf(stderr, "mrvncfg: cannot read %s: %s\n", shown,
                    strerror(read_errno ? read_errno : EIO));
        else
            fprintf(stderr, "mrvncfg: %s:%ld: %s; nothing written\n", shown, error.line,
                    error.text);
        free_lists();
        return EXIT_FAILED;
    }
    // Ctrl+C or a kill in the middle would leave OUT half rewritten (a file
    // with other links is rewritten in place) or a temporary file beside it:
    // they take effect once the save is whole.
    forced_end_hold();
    int saved = save_config(out_name);
    forced_end_release();
    free_lists();
    return saved ? EXIT_OK : EXIT_FAILED;
}

int check(char **operand)
{
    const char *name = operand[0];
    long problems = check_config(name, stdout);
    if (problems)
        printf("%s: %ld problem%s\n", escaped_for_message(name, shown, sizeof shown), problems,
               problems == 1 ? "" : "s");
    fflush(stdout);
    return problems ? EXIT_FAILED : EXIT_OK;
}

struct TextCommand {
    const char *option;
    int operands;
    const char *usage;
    int (*run)(char **operand); // the exit code
};

const TextCommand commands[] = {
    {"--dump", 1, "--dump FILE", dump},
    {"--build", 2, "--build TEXT OUT", build},
    {"--check", 1, "--check FILE", check},
};

} // namespace

int handle_text_commands(int argc, char **argv, int *exit_code)
{
    int end = options_end(argc, argv); // after "--" every argument is a file name
    for (int i = 1; i < end; i++)
        for (const TextCommand &command : commands) {
            if (strcmp(argv[i], command.option) != 0)
                continue;
            if (argc - i - 1 != command.operands) {
                fprintf(stderr, "mrvncfg: usage: mrvncfg %s\n", command.usage);
                *exit_code = EXIT_USAGE;
                return 1;
            }
            start_without_screen();
            *exit_code = command.run(argv + i + 1);
            return 1;
        }
    return 0;
}
