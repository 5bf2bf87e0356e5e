// Pictures of the program's screens, drawn by the program itself: each key
// script runs a whole session on the headless machine, and the screen it
// reaches is written as an SVG.
//
//   screen_pictures DIR          writes every picture into DIR
//   screen_pictures --check DIR  says which pictures in DIR differ from what
//                                the program draws now; status 1 if any does
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/headless.h"
#include "platform/pc.h"
#include "shell/main_screen.h"
#include "shell/status.h"
#include "shell/video.h"
#include "tests/fresh_machine.h"
#include "toolkit/window.h"
#include "tools/svg_screen.h"

namespace {

struct Picture {
    const char *file;  // its name in the pictures' folder
    const char *title; // what it shows, the SVG's title
    const char *keys;  // from the main menu to the screen pictured
    const char *leave; // from there out of the program
};

// The screens a new user meets first. Keys as in the headless scripts:
// characters are typed, <Name> is a named key.
const Picture pictures[] = {
    {"main_menu.svg", "The main menu and the status window", "", "<Esc>"},
    {"topic_menu.svg", "The menu of configuration topics", "C", "<Esc><Esc>"},
    {"key_bindings.svg", "The list of key bindings and the operations of one entry", "CK<Enter>",
     "<Esc><Esc><Esc><Esc>"},
    {"color_editor.svg",
     "The colour editor: the regions, and the shell's screen in their colours with the "
     "blinking mark on the region chosen",
     "CCC<Down><Down><Down>", "<Esc><Esc><Esc><Esc><Down><Enter>"},
    {"help.svg", "Help on the main menu", "<F1>", "<Esc><Esc>"},
};

void read_screen(TextScreen *screen)
{
    screen->rows = pc_text_rows();
    for (int row = 0; row < screen->rows; row++)
        for (int col = 0; col < SVG_COLS; col++) {
            screen->ch[row][col] = headless_char_at(row, col);
            screen->attr[row][col] = headless_attr_at(row, col);
        }
}

// A session from a fresh start on 25 lines, the title box dismissed; the
// screen is read when the program waits for the first key of p.leave.
// Returns 0 when the keys did not run as written.
int draw_picture(const Picture &p, std::string *svg)
{
    session::start_fresh_program(25);
    TextScreen screen{};
    int taken = 0;
    if (!headless_push_keys(p.keys))
        return 0;
    headless_push_check([&] {
        read_screen(&screen);
        taken = 1;
    });
    if (!headless_push_keys(p.leave))
        return 0;
    run_main_screen();
    session::close_main_windows();
    if (!taken || headless_script_left() != 0)
        return 0;
    *svg = svg_from_screen(screen, p.title);
    return 1;
}

std::string path_in(const char *dir, const char *file) { return std::string(dir) + "/" + file; }

int read_file(const std::string &path, std::string *text)
{
    FILE *in = std::fopen(path.c_str(), "rb");
    if (!in)
        return 0;
    char buf[8192];
    size_t n;
    text->clear();
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
        text->append(buf, n);
    int ok = !std::ferror(in);
    std::fclose(in);
    return ok;
}

int write_file(const std::string &path, const std::string &text)
{
    FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    int ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && ok;
}

// The first line where two texts part, counted from 1.
int first_differing_line(const std::string &a, const std::string &b)
{
    int line = 1;
    for (size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; i++)
        if (a[i] == '\n')
            line++;
    return line;
}

int run(const char *dir, int check)
{
    int failures = 0;
    for (const Picture &p : pictures) {
        std::string svg, path = path_in(dir, p.file);
        if (!draw_picture(p, &svg)) {
            std::fprintf(stderr,
                         "screen_pictures: %s: the keys \"%s\" then \"%s\" did not lead "
                         "through the program and out\n",
                         p.file, p.keys, p.leave);
            failures++;
            continue;
        }
        if (!check) {
            if (!write_file(path, svg)) {
                std::fprintf(stderr, "screen_pictures: cannot write %s\n", path.c_str());
                failures++;
            }
            continue;
        }
        std::string kept;
        if (!read_file(path, &kept)) {
            std::fprintf(stderr, "screen_pictures: %s is missing\n", path.c_str());
            failures++;
        } else if (kept != svg) {
            std::fprintf(stderr,
                         "screen_pictures: %s differs from what the program draws now "
                         "(from line %d)\n",
                         path.c_str(), first_differing_line(kept, svg));
            failures++;
        }
    }
    if (check && failures)
        std::fprintf(stderr, "screen_pictures: \"make pictures\" draws them again; look at "
                             "them before committing them\n");
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    int check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 + check || (argv[1][0] == '-' && !check)) {
        std::fprintf(stderr, "usage: screen_pictures [--check] DIR\n");
        return 2;
    }
    return run(argv[1 + check], check);
}
