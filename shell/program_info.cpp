// --help, --version and --keys, and the usage error for a long option that
// the program does not know.
#include "shell/program_info.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shell/key_diagnostic.h"
#include "shell/options.h"

namespace {

// Printed as it stands by --version; it carries its own newline, so print_text adds none.
const char PROGRAM_VERSION[] = "MRVNCFG 1.1\n";

// The forms of the command line: the first lines of --help, and what a
// usage error shows.
const char USAGE_LINES[] =
    "Usage: MRVNCFG [d:][path]cfgname[.cfg] -V[b m s c e v][25 43 50] -C[m c g u]\n"
    "               -X[a#][fF] [--no-mouse] [-- cfgname ...]\n"
    "       MRVNCFG --dump FILE | --build TEXT OUT | --check FILE\n"
    "       MRVNCFG --keys | --screen-test | --help | --version\n";

// The rest of --help, below the usage lines.
const char HELP_TEXT[] =
    "Edit the configuration file (.CFG) of the Morvane shell. Saving keeps the\n"
    "previous file as .BAK.\n"
    "\n"
    "Options begin with \"-\" or \"/\"; several may follow each other without\n"
    "spaces when each begins with \"-\", as in -Vc43-Cm.\n"
    "  cfgname, @cfgname, -0cfgname\n"
    "                 load this configuration file (\".CFG\" is added when missing);\n"
    "                 the name begins with a letter or a digit, or is a path\n"
    "                 beginning with ./, ../, ~/ (the home directory) or /; a\n"
    "                 word beginning with / that names no file is read as options\n"
    "  --             end of the options: every later argument is a file name\n"
    "  -Vb            draw the screen through the BIOS\n"
    "  -Vm            monochrome display\n"
    "  -Vs            wait for the vertical retrace before drawing\n"
    "  -Vc, -Ve, -Vv  colour display\n"
    "  -V25, -V43, -V50\n"
    "                 number of screen lines (24 to 50); without it, 24, 43 or 50\n"
    "                 on a terminal of exactly that many lines, else 25\n"
    "  -Cm, -Cc, -Cg  colours for monochrome, colour or greyscale displays\n"
    "  -Cu            keep the program's own start-up colours\n"
    "  -Xa#           sound only these alerts: # adds up 1 (refused moves),\n"
    "                 2 (refused keys) and 4 (errors); bad options and fatal\n"
    "                 errors always sound then. -Xa alone sounds every alert\n"
    "  -XF, -Xf       allow or forbid flashing colours\n"
    "  -F, -S, -M and the other -X letters belong to the shell and are ignored.\n"
    "\n"
    "The environment variable KQW may hold options in the same form; they are\n"
    "read before the command line, and file names in it are ignored.\n"
    "\n"
    "  --dump FILE    write the configuration file FILE as text to standard output\n"
    "  --build TEXT OUT\n"
    "                 read such a text (\"-\" for standard input) and save it as the\n"
    "                 configuration file OUT, keeping the previous one as .BAK;\n"
    "                 nothing is written when the text has a fault\n"
    "  --check FILE   name every record of FILE that the editor would have to\n"
    "                 mend or refuse; exit status 0 only for a clean file\n"
    "  --keys         show what the terminal sends for each key pressed and the\n"
    "                 key the program sees (Esc twice ends)\n"
    "  --screen-test  draw a test picture of frames and colours and show each key\n"
    "                 pressed (Esc ends); only as the first argument\n"
    "  --no-mouse     leave the mouse to the terminal (without it, hold Shift\n"
    "                 to select text with the mouse)\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "A long option the program does not know is refused with exit status 2.\n";

// The long options. --dump, --build and --check take the arguments after
// them as their operands, whatever those look like; --screen-test counts
// only as the first argument.
struct LongOption {
    const char *name;
    // When set, refuse_unknown_long_options stops at this option, so every later argument, even
    // one beginning with "--", is taken as its operand and never checked.
    int takes_the_rest;
    int first_only; // known only as the first argument
};
// Matching is exact, so "--help=x" or "--HELP" finds no entry and is refused as unknown.
const LongOption long_options[] = {
    {"--help", 0, 0}, {"--version", 0, 0}, {"--keys", 0, 0},  {"--no-mouse", 0, 0},
    {"--dump", 1, 0}, {"--build", 1, 0},   {"--check", 1, 0}, {"--screen-test", 0, 1},
};

// Kept apart from the status 1 that print_text returns for a failed write, so a caller can tell a
// bad command line from an output failure.
constexpr int EXIT_USAGE = 2;

// A linear scan with strcmp; returns null when no entry matches.
const LongOption *find_long_option(const char *arg)
{
    for (const LongOption &option : long_options)
        if (strcmp(arg, option.name) == 0)
            return &option;
    return nullptr;
}

// `format` holds one %s, the argument at fault.
int usage_error(const char *format, const char *arg)
{
    // The message is one line, "mrvncfg: " plus the filled-in format, followed by the full usage
    // lines so the user sees the accepted forms.
    fputs("mrvncfg: ", stderr);
    fprintf(stderr, format, arg);
    fputc('\n', stderr);
    fputs(USAGE_LINES, stderr);
    // Returned so a caller can store it straight into *exit_code.
    return EXIT_USAGE;
}

// Writes text to standard output; a write that fails is an error, as in
// any program whose output may go to a file or a pipe.
int print_text(const char *text)
{
    // Cleared first so a stale errno from an earlier call is not reported; when the failing call
    // sets none, EIO stands in as the reason.
    errno = 0;
    // The flush is checked too: stdout is buffered, so a full disk or a closed pipe may surface
    // only when the buffer is written out.
    if (fputs(text, stdout) < 0 || fflush(stdout) != 0) {
        fprintf(stderr, "mrvncfg: write error: %s\n", strerror(errno ? errno : EIO));
        return 1;
    }
    return 0;
}

} // namespace

int refuse_unknown_long_options(int argc, char **argv, int *exit_code)
{
    int end = options_end(argc, argv);
    // Only arguments before the "--" found by options_end are examined; everything after it is a
    // file name.
    for (int i = 1; i < end; i++) {
        if (strncmp(argv[i], "--", 2) != 0)
            continue;
        const LongOption *option = find_long_option(argv[i]);
        if (!option) {
            *exit_code = usage_error("unknown option %s", argv[i]);
            return 1;
        }
        // Returning here, rather than continuing, leaves the operands unexamined: in "--build a
        // --x" the "--x" is a file name, not an unknown option.
        if (option->takes_the_rest)
            return 0;
        // Index 1 is the first argument after the program name: "mrvncfg --screen-test" passes,
        // while "mrvncfg x --screen-test" is refused.
        if (option->first_only && i != 1) {
            *exit_code = usage_error("%s must be the first argument", argv[i]);
            return 1;
        }
    }
    return 0;
}

int handle_program_info(int argc, char **argv, int *exit_code)
{
    int end = options_end(argc, argv);
    // Arguments are tried left to right and the first match ends the loop: "--version --help"
    // prints only the version.
    for (int i = 1; i < end; i++) {
        if (strcmp(argv[i], "--help") == 0) {
            *exit_code = print_text(USAGE_LINES) || print_text(HELP_TEXT);
            return 1;
        }
        if (strcmp(argv[i], "--version") == 0) {
            *exit_code = print_text(PROGRAM_VERSION);
            return 1;
        }
        if (strcmp(argv[i], "--keys") == 0) {
            *exit_code = run_key_diagnostic();
            return 1;
        }
    }
    // No informational option was found, so the caller carries on with the normal start-up.
    return 0;
}
