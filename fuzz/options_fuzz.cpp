// Arbitrary option texts, from the environment or the command line: the
// parser must stay inside the text, set only values the options can give,
// and hand on only file names that begin with a letter or digit or are
// paths (/, ./, ../, and ~/ where HOME is not set or begins with /).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/frontend.h"
#include "shell/options.h"
#include "toolkit/alerts.h"

static int check_name(const char *name)
{
    char c = name[0];
    int starts_well = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '/' || !std::strncmp(name, "./", 2) || !std::strncmp(name, "../", 3) ||
                      !std::strncmp(name, "~/", 2);
    if (!starts_well || std::strchr(name, ' '))
        abort();
    return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    frontend_use_headless();
    options_load_hook = check_name;
    display_letter = 0;
    color_choice = 0;
    tone_mask = 7;
    flashing_allowed = 0;
    std::vector<char> text(data + 1, data + size);
    text.push_back(0);
    int valid = parse_options(text.data(), data[0] & 1);
    if (valid != 0 && valid != 1)
        abort();
    if (display_letter > 4 || color_choice > 4 || flashing_allowed > 1)
        abort();
    if (tone_mask != 7 && (tone_mask < 8 || tone_mask > 17))
        abort();
    return 0;
}
