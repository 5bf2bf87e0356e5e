// Bytes and CPU time per frame of our ANSI writer against ncurses drawing the
// same cells (TERM=xterm-256color, output to a file), over a scripted run:
// a bar moving through a 20-entry menu, windows opening and closing, and
// full repaints. The writer should send fewer bytes than ncurses on every
// kind of frame.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal_render.h"

namespace {

constexpr int ROWS = 25;
constexpr int REPEATS = 200;

enum Kind { FULL, OPEN, BAR, CLOSE, KINDS };
const char *const kind_names[KINDS] = {"full repaint", "window open", "bar move", "window close"};

struct Frame {
    Kind kind;
    std::vector<uint8_t> memory; // ROWS x 160
};

// ---- the scripted run ----------------------------------------------------------

struct Canvas {
    uint8_t memory[ROWS * 160];
    void put(int r, int c, uint8_t ch, uint8_t attr)
    {
        if (r >= 0 && r < ROWS && c >= 0 && c < 80) {
            memory[r * 160 + c * 2] = ch;
            memory[r * 160 + c * 2 + 1] = attr;
        }
    }
    void text(int r, int c, const char *s, uint8_t attr)
    {
        for (; *s; s++)
            put(r, c++, (uint8_t)*s, attr);
    }
    void fill(int top, int left, int h, int w, uint8_t ch, uint8_t attr)
    {
        for (int r = top; r < top + h; r++)
            for (int c = left; c < left + w; c++)
                put(r, c, ch, attr);
    }
    void box(int top, int left, int h, int w, uint8_t attr, int shadow)
    {
        fill(top, left, h, w, ' ', attr);
        for (int c = left + 1; c < left + w - 1; c++) {
            put(top, c, 0xC4, attr);
            put(top + h - 1, c, 0xC4, attr);
        }
        for (int r = top + 1; r < top + h - 1; r++) {
            put(r, left, 0xB3, attr);
            put(r, left + w - 1, 0xB3, attr);
        }
        put(top, left, 0xDA, attr);
        put(top, left + w - 1, 0xBF, attr);
        put(top + h - 1, left, 0xC0, attr);
        put(top + h - 1, left + w - 1, 0xD9, attr);
        if (shadow) {
            for (int r = top + 1; r <= top + h; r++)
                for (int c = left + w; c < left + w + 2; c++)
                    memory[r * 160 + c * 2 + 1] = 0x08;
            for (int c = left + 2; c < left + w + 2; c++)
                memory[(top + h) * 160 + c * 2 + 1] = 0x08;
        }
    }
};

void main_screen(Canvas *cv)
{
    cv->fill(0, 0, ROWS, 80, ' ', 0x17);
    cv->box(0, 0, ROWS - 1, 80, 0x1F, 0);
    cv->text(0, 30, " Configuration editor ", 0x1E);
    cv->box(ROWS - 7, 50, 6, 28, 0x70, 0);
    cv->text(ROWS - 6, 52, "File: DEFAULT.CFG", 0x70);
    cv->text(ROWS - 5, 52, "12-12-2026  14:02:11", 0x70);
    cv->fill(ROWS - 1, 0, 1, 80, ' ', 0x30);
    cv->text(ROWS - 1, 1, "F1 Help   Esc Back   Enter Choose", 0x30);
}

void help_screen(Canvas *cv)
{
    static const char *const words[] = {"the", "key", "binding", "list", "shows", "each",
                                        "keystroke", "with", "its", "matchlist", "and", "flags"};
    cv->box(0, 0, ROWS, 80, 0x6F, 0);
    for (int r = 1; r < ROWS - 1; r++) {
        int c = 2;
        for (int w = r; c < 70; w++) {
            cv->text(r, c, words[w % 12], 0x60);
            c += (int)std::strlen(words[w % 12]) + 1;
        }
    }
}

void menu_line(Canvas *cv, int entry, int selected)
{
    static const char *const labels[] = {"Load", "Save", "Colours", "Keys", "Overrides"};
    uint8_t attr = selected ? 0x70 : 0x1F;
    cv->fill(3 + entry, 11, 1, 24, ' ', attr);
    char label[32];
    std::snprintf(label, sizeof label, "%s entry %d", labels[entry % 5], entry + 1);
    cv->text(3 + entry, 12, label, attr);
    cv->put(3 + entry, 12, (uint8_t)label[0], selected ? 0x74 : 0x1E);
}

void push(std::vector<Frame> *frames, Kind kind, const Canvas &cv)
{
    frames->push_back({kind, std::vector<uint8_t>(cv.memory, cv.memory + sizeof cv.memory)});
}

// One cycle: it starts and ends on the help screen, so cycles repeat.
std::vector<Frame> script(void)
{
    std::vector<Frame> frames;
    Canvas cv;
    main_screen(&cv);
    push(&frames, FULL, cv);
    Canvas under = cv;
    cv.box(2, 10, 22, 26, 0x1B, 1);
    for (int i = 0; i < 20; i++)
        menu_line(&cv, i, i == 0);
    push(&frames, OPEN, cv);
    for (int i = 1; i < 20; i++) {
        menu_line(&cv, i - 1, 0);
        menu_line(&cv, i, 1);
        push(&frames, BAR, cv);
    }
    Canvas menu = cv;
    cv.box(8, 30, 7, 40, 0x4F, 1);
    cv.text(10, 33, "Memory shortage, update ignored", 0x4F);
    cv.text(12, 46, " Noted ", 0x70);
    push(&frames, OPEN, cv);
    cv = menu;
    push(&frames, CLOSE, cv);
    for (int i = 18; i >= 0; i--) {
        menu_line(&cv, i + 1, 0);
        menu_line(&cv, i, 1);
        push(&frames, BAR, cv);
    }
    cv = under;
    push(&frames, CLOSE, cv);
    help_screen(&cv);
    push(&frames, FULL, cv);
    return frames;
}

// ---- measuring -----------------------------------------------------------------

struct Totals {
    long bytes[KINDS];   // bytes of the measured cycle
    int frames[KINDS];   // frames of the measured cycle
    double cpu_ns[KINDS]; // CPU time over all cycles
};

double cpu_now_ns(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e9 + ts.tv_nsec;
}

long file_size(int fd) { return (long)lseek(fd, 0, SEEK_END); }

void count(Totals *t, Kind kind, int cycle, long bytes, double ns)
{
    t->cpu_ns[kind] += ns;
    if (cycle == 1) {
        t->bytes[kind] += bytes;
        t->frames[kind]++;
    }
}

Totals run_ours(const std::vector<Frame> &frames)
{
    Totals t = {};
    FILE *out = std::tmpfile();
    int fd = fileno(out);
    RenderState st;
    std::memset(&st, 0, sizeof st);
    render_invalidate(&st);
    RenderCaps caps = {0, 0, 1, 80, 0};
    std::string buf;
    // Start from a cleared screen, as ncurses does.
    std::vector<uint8_t> blank(ROWS * 160);
    for (int i = 0; i < ROWS * 80; i++)
        blank[2 * i] = ' ', blank[2 * i + 1] = 0x07;
    RenderFrame f = {blank.data(), ROWS, 0, ROWS, 0, 6, 7};
    render_frame(&st, &caps, &f, &buf);
    for (int cycle = 0; cycle < REPEATS; cycle++)
        for (const Frame &fr : frames) {
            double start = cpu_now_ns();
            long before = file_size(fd);
            buf.clear();
            f.memory = fr.memory.data();
            render_frame(&st, &caps, &f, &buf);
            render_guard(&buf);
            if (write(fd, buf.data(), buf.size()) < 0)
                std::perror("write");
            count(&t, fr.kind, cycle, file_size(fd) - before, cpu_now_ns() - start);
        }
    std::fclose(out);
    return t;
}

void curses_colours(void)
{
    static const short pc_to_curses[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                          COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    start_color();
    for (int fg = 0; fg < 16; fg++)
        for (int bg = 0; bg < 8; bg++)
            init_pair((short)(1 + fg * 8 + bg), (short)(pc_to_curses[fg & 7] + (fg & 8)),
                      pc_to_curses[bg]);
}

void curses_cell(int r, int c, uint8_t ch, uint8_t attr)
{
    wchar_t wch[2] = {(wchar_t)cp437_to_unicode[ch], 0};
    cchar_t cc;
    setcchar(&cc, wch, (attr & 0x80) ? A_BLINK : A_NORMAL,
             (short)(1 + (attr & 15) * 8 + ((attr >> 4) & 7)), nullptr);
    mvadd_wch(r, c, &cc);
}

// The application side of ncurses: only the cells that changed are put,
// then one doupdate, as a careful curses program would do.
void curses_frame(const Frame &fr, std::vector<uint8_t> *last)
{
    for (int i = 0; i < ROWS * 80; i++)
        if (std::memcmp(&fr.memory[2 * i], &(*last)[2 * i], 2) != 0)
            curses_cell(i / 80, i % 80, fr.memory[2 * i], fr.memory[2 * i + 1]);
    *last = fr.memory;
    wnoutrefresh(stdscr);
    doupdate();
}

Totals run_curses(const std::vector<Frame> &frames)
{
    Totals t = {};
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    FILE *out = std::tmpfile();
    FILE *in = std::fopen("/dev/null", "r");
    SCREEN *screen = newterm("xterm-256color", out, in);
    if (!screen) {
        std::fprintf(stderr, "ncurses: no xterm-256color terminal description\n");
        std::exit(1);
    }
    curses_colours();
    curs_set(0);
    std::vector<uint8_t> last(ROWS * 160, 0);
    for (int i = 0; i < ROWS * 80; i++)
        last[2 * i] = ' ', last[2 * i + 1] = 0x07;
    refresh();
    for (int cycle = 0; cycle < REPEATS; cycle++)
        for (const Frame &fr : frames) {
            double start = cpu_now_ns();
            std::fflush(out);
            long before = file_size(fileno(out));
            curses_frame(fr, &last);
            std::fflush(out);
            count(&t, fr.kind, cycle, file_size(fileno(out)) - before, cpu_now_ns() - start);
        }
    endwin();
    delscreen(screen);
    std::fclose(in);
    std::fclose(out);
    return t;
}

} // namespace

int main(void)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    std::vector<Frame> frames = script();
    Totals ours = run_ours(frames);
    Totals theirs = run_curses(frames);
    std::printf("%-14s %6s %12s %12s %12s %12s  %s\n", "frame kind", "frames", "bytes ours",
                "bytes curses", "us ours", "us curses", "fewer bytes");
    int all_fewer = 1;
    for (int k = 0; k < KINDS; k++) {
        double n = ours.frames[k];
        double per_cycle = REPEATS * n;
        int fewer = ours.bytes[k] < theirs.bytes[k];
        all_fewer &= fewer;
        std::printf("%-14s %6d %12.1f %12.1f %12.2f %12.2f  %s\n", kind_names[k], ours.frames[k],
                    ours.bytes[k] / n, theirs.bytes[k] / n, ours.cpu_ns[k] / per_cycle / 1000,
                    theirs.cpu_ns[k] / per_cycle / 1000, fewer ? "yes" : "NO");
    }
    std::printf("bytes and microseconds are per frame; synchronized output adds 16 bytes a frame\n"
                "where the terminal has it. Fewer bytes on every kind: %s\n",
                all_fewer ? "yes" : "NO");
    return 0;
}
