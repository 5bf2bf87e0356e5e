// Program entry: handlers, defaults, options, screen, main menu, and back.
#include <cstdio>
#include <cstring>
#include <string>

#include "config/defaults.h"
#include "config/emergency_copy.h"
#include "platform/dos_files.h"
#include "platform/forced_end.h"
#include "platform/frontend.h"
#include "platform/terminal.h"
#include "platform/terminal_demo.h"
#include "shell/critical.h"
#include "shell/main_screen.h"
#include "shell/options.h"
#include "shell/program_info.h"
#include "shell/status.h"
#include "shell/text_commands.h"
#include "shell/video.h"
#include "toolkit/alerts.h"

namespace {

constexpr uint16_t ALERT_BAD_OPTION = 8;

// The variable KQW, parsed in a copy: the parser writes into its text.
void parse_environment(void)
{
    const char *value = dos_get_env("KQW");
    if (!value)
        return;
    std::string text(value);
    if (!parse_options(text.data(), 1))
        sound_alert(ALERT_BAD_OPTION);
}

void parse_command_line(int argc, char **argv)
{
    parse_options(builtin_options, 0);
    parse_environment();
    parse_arguments(argc, argv);
}

// --no-mouse leaves the mouse to the terminal: the terminal is not asked
// for mouse reports. The word is taken out of the arguments before anything
// else reads them; "--" ends the options.
void take_no_mouse(int &argc, char **argv)
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0;) {
        if (std::strcmp(argv[i], "--no-mouse") != 0) {
            i++;
            continue;
        }
        terminal_no_mouse = 1;
        for (int j = i; j < argc; j++)
            argv[j] = argv[j + 1]; // argv[argc] is the null that ends the list
        argc--;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (int code; refuse_unknown_long_options(argc, argv, &code))
        return code;
    take_no_mouse(argc, argv);
    if (int code; handle_program_info(argc, argv, &code)) // --help, --version, --keys
        return code;
    if (int code; handle_text_commands(argc, argv, &code)) // --dump, --build, --check
        return code;
    if (int code = terminal_selftest_main(argc, argv); code >= 0)
        return code;
    // Error boxes may be needed while the options are read, so the terminal
    // is taken first.
    if (!frontend_use_terminal()) {
        std::fprintf(
            stderr, "%s\n",
            frontend_terminal_refusal("mrvncfg: needs a terminal (/dev/tty could not be opened)"));
        return 1;
    }
    install_handlers();
    keep_work_hook = keep_unsaved_work; // a forced end keeps unsaved work first
    forced_end_deferred = 1;            // ...once every open editor has stored its own
    set_defaults();
    status_hold_count = 1; // no status window yet: nothing may draw into it
    parse_command_line(argc, argv);
    setup_screen();
    status_hold_count = 0;
    run_main_screen();
    forced_end_check(); // the main menu was left for a forced end: ends here
    remove_handlers();
    frontend.shutdown();
    return 0;
}
