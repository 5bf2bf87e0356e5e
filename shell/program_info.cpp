// --help, --version and --keys.
#include "shell/program_info.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shell/key_diagnostic.h"

namespace {

const char PROGRAM_VERSION[] = "MRVNCFG 1.1\n";

const char USAGE_TEXT[] =
    "Usage: MRVNCFG [d:][path]cfgname[.cfg] -V[b m s c e v][25 43 50] -C[m c g] -X[a#][fF]\n"
    "Edit the configuration file (.CFG) of the Morvane shell. Saving keeps the\n"
    "previous file as .BAK.\n"
    "\n"
    "Options begin with \"-\" or \"/\"; several may follow each other without\n"
    "spaces when each begins with \"-\", as in -Vc43-Cm.\n"
    "  cfgname, @cfgname, -0cfgname\n"
    "                 load this configuration file (\".CFG\" is added when missing);\n"
    "                 the name must begin with a letter or a digit\n"
    "  -Vb            draw the screen through the BIOS\n"
    "  -Vm            monochrome display\n"
    "  -Vs            wait for the vertical retrace before drawing\n"
    "  -Vc, -Ve, -Vv  colour display\n"
    "  -V25, -V43, -V50\n"
    "                 number of screen lines (24 to 50; -V24 suits a 24-line terminal)\n"
    "  -Cm, -Cc, -Cg  colours for monochrome, colour or greyscale displays\n"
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
    "  --no-mouse     leave the mouse to the terminal (without it, hold Shift\n"
    "                 to select text with the mouse)\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n";

// Writes text to standard output; a write that fails is an error, as in
// any program whose output may go to a file or a pipe.
int print_text(const char *text)
{
    errno = 0;
    if (fputs(text, stdout) < 0 || fflush(stdout) != 0) {
        fprintf(stderr, "mrvncfg: write error: %s\n", strerror(errno ? errno : EIO));
        return 1;
    }
    return 0;
}

} // namespace

int handle_program_info(int argc, char **argv, int *exit_code)
{
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0) {
            *exit_code = print_text(USAGE_TEXT);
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
    return 0;
}
