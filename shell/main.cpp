// Program entry: builds the default configuration and reads the options.
#include <string>

#include "config/defaults.h"
#include "platform/dos_files.h"
#include "shell/options.h"
#include "shell/program_info.h"
#include "shell/status.h"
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

} // namespace

int main(int argc, char **argv)
{
    if (int code; handle_program_info(argc, argv, &code)) // --help, --version, --keys
        return code;
    set_defaults();
    status_hold_count = 1; // no status window yet: nothing may draw into it
    parse_options(builtin_options, 0);
    parse_environment();
    for (int i = 1; i < argc; ++i)
        if (!parse_options(argv[i], 0))
            sound_alert(ALERT_BAD_OPTION);
    return 0;
}
