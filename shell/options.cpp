// Option parser. The scan stops at the first bad option; options before it
// keep their effect.
#include "shell/options.h"

#include <cstdio>
#include <cstring>

#include "config/config_file.h"
#include "platform/dos_files.h"
#include "toolkit/alerts.h"

uint8_t display_letter = 0;                      // read by the video set-up
uint16_t requested_lines = 0;                    // read by the video set-up
uint8_t color_choice = 0;                        // read by the video set-up
uint16_t flashing_allowed = 0;                   // read by the colour editor
char builtin_options[BUILTIN_OPTIONS_SIZE] = {}; // patched into the program file to set defaults
int (*options_load_hook)(const char *name) = nullptr; // tests observe loads here

namespace {

constexpr uint16_t ALERT_BAD_OPTION = 8;

int is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Position (from 1) of the letter in `letters`, either case; 0 when absent.
int letter_position(const char *letters, char c)
{
    if (!is_letter(c))
        return 0;
    for (int i = 0; letters[i]; ++i)
        if (letters[i] == lower(c))
            return i + 1;
    return 0;
}

// What follows an option's value: spaces, the next "-", or the end are fine;
// anything else makes the text invalid. Returns the next scan position or null.
char *after_value(char *p)
{
    if (*p == ' ') {
        while (*p == ' ')
            ++p;
        return p;
    }
    return *p == '-' || *p == 0 ? p : nullptr;
}

int load_file(const char *name)
{
    return options_load_hook ? options_load_hook(name) : load_config(name);
}

// Paths as a Linux user types them: ./x, ../x and ~/x are file names
// whatever follows, as is a word beginning with "/" where one is expected.
int begins_path(const char *p)
{
    return *p == '/' || !strncmp(p, "./", 2) || !strncmp(p, "../", 3) || !strncmp(p, "~/", 2);
}

// A word beginning with "/" names a file when that file exists, as it is or
// with the ".CFG" the loader would add; otherwise it is read as options, as
// /Cg or /Vc/Cm always were.
int names_existing_file(const char *p)
{
    char name[1024];
    size_t length = strcspn(p, " ");
    if (length + sizeof ".CFG" > sizeof name)
        return 0;
    memcpy(name, p, length);
    name[length] = 0;
    if (dos_exists(name))
        return 1;
    if (strchr(file_name_part(name), '.'))
        return 0;
    memcpy(name + length, ".CFG", sizeof ".CFG");
    return dos_exists(name);
}

// "~/" stands for the home directory, as in the shell; without HOME the
// name is taken as it is.
int load_word(const char *word)
{
    const char *home = word[0] == '~' ? dos_get_env("HOME") : nullptr;
    if (!home || !*home)
        return load_file(word);
    char name[4096]; // a name cut short here is too long for the loader anyway
    snprintf(name, sizeof name, "%s%s", home, word + 1);
    return load_file(name);
}

// A file name at p; returns the next scan position, or null when the text
// became invalid.
char *file_name_word(char *p, int from_environment)
{
    if (!is_letter(*p) && !is_digit(*p) && !begins_path(p)) {
        sound_alert(ALERT_BAD_OPTION);
        return *p == ' ' ? after_value(p) : nullptr;
    }
    char *word = p;
    while (*p && *p != ' ')
        ++p;
    if (*p == ' ')
        *p++ = 0;
    if (!from_environment && !load_word(word))
        sound_alert(ALERT_BAD_OPTION);
    return p;
}

// -V: a run of letters and digits; a digit takes the character after it too.
char *video_value(char *p)
{
    display_letter = 0;
    requested_lines = 0;
    while (is_letter(*p) || is_digit(*p)) {
        if (is_letter(*p)) {
            int position = letter_position("bmcsev", *p++);
            if (position)
                display_letter = uint8_t(position > 4 ? 3 : position);
            continue;
        }
        for (int i = 0; i < 2 && *p; ++i, ++p)
            if (is_digit(*p))
                requested_lines = uint16_t(requested_lines * 10 + (*p - '0'));
    }
    return p;
}

// The run of -X and -M: the character after the letter, whatever it is, then
// everything up to the next "-", space or end.
char *run_end(char *p)
{
    if (*p)
        ++p;
    while (*p && *p != '-' && *p != ' ')
        ++p;
    return p;
}

char *extended_value(char *p)
{
    char *end = run_end(p);
    for (; p < end; ++p) {
        if (*p == 'a' || *p == 'A') {
            if (p + 1 < end && is_digit(p[1]))
                tone_mask = uint16_t(*++p - '0' + 8);
            else
                tone_mask = 15;
        } else if (*p == 'F') {
            flashing_allowed = 1;
        } else if (*p == 'f') {
            flashing_allowed = 0;
        }
    }
    return end;
}

// One option whose letter is at p; returns the next scan position, or null
// when the text became invalid.
char *option(char *p, int from_environment)
{
    char letter = *p;
    if (letter == 0)
        return nullptr; // a lone "-" or "/" at the end names no option
    ++p;
    switch (lower(letter)) {
    case '0': return *p ? file_name_word(p, from_environment) : p;
    case 'c':
        if (int position = letter_position("mcgu", *p)) {
            color_choice = uint8_t(position);
            ++p;
        }
        break;
    case 'v': p = video_value(p); break;
    case 'x': p = extended_value(p); break;
    case 'm': p = run_end(p); break;
    case 'f':
    case 's':
        if (*p)
            ++p;
        break;
    default: return nullptr;
    }
    return after_value(p);
}

} // namespace

int parse_options(char *text, int from_environment)
{
    char *p = text;
    while (p && *p) {
        if (*p == ' ')
            ++p;
        else if (*p == '@')
            p = file_name_word(p + 1, from_environment);
        else if (*p == '/' && names_existing_file(p))
            p = file_name_word(p, from_environment);
        else if (*p == '-' || *p == '/')
            p = option(p + 1, from_environment);
        else
            p = file_name_word(p, from_environment);
    }
    return p != nullptr;
}

int options_end(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "--") == 0)
            return i;
    return argc;
}

void parse_arguments(int argc, char **argv)
{
    int end = options_end(argc, argv);
    for (int i = 1; i < end; ++i) {
        if (strncmp(argv[i], "--", 2) == 0)
            continue; // a long option: the program has dealt with it already
        if (!parse_options(argv[i], 0))
            sound_alert(ALERT_BAD_OPTION);
    }
    for (int i = end + 1; i < argc; ++i)
        if (argv[i][0] && !load_file(argv[i]))
            sound_alert(ALERT_BAD_OPTION);
}
