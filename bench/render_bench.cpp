// Bytes and CPU per key of our terminal output against ncurses, on screens
// of the real program: the main screen with its bullet background, the
// topic menu opening and closing, the main-menu bar moving, the status
// clock's second, the help window opening, scrolling a line and a page and
// closing, the Save prompt opening, typing and closing, a refused Load's
// message box, a long list scrolling, the key-binding list, the keystroke
// picker, the command-line editor (typing, inserting, deleting, scrolling),
// a binding's flag menus, the quick-line list and editor, the colour editor
// stepping a colour and picking another table, and a full repaint after a
// clear. RENDER_BENCH_SCREENS=1 prints the screen after every key of the
// script.
//
// The program runs on the headless machine with a front end of this file:
// its keys are terminal bytes that go through our key decoder, and each
// time it waits for a key the visible page is drawn by our ANSI writer and
// written to a file, as the terminal front end does (synchronized output
// on, REP on, 16 colours). The frame shown when the program waits for the
// next key is kept, and the same frames are then drawn by ncurses
// (TERM=xterm-256color, its own row hashing and scrolling, output to a
// file) the way a careful curses program does it: only the changed cells
// are put, then one doupdate. With 24-bit colour both sides draw the VGA
// palette: ncurses through a description of xterm-256color whose colours
// are RGB, compiled with tic for the run.
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/defaults.h"
#include "config/lists.h"
#include "platform/cp437.h"
#include "platform/frontend.h"
#include "platform/headless.h"
#include "platform/key_decoder.h"
#include "platform/pc.h"
#include "platform/terminal_render.h"
#include "shell/keyboard.h"
#include "shell/main_screen.h"
#include "shell/options.h"
#include "shell/status.h"
#include "shell/video.h"
#include "toolkit/alerts.h"
#include "toolkit/selector.h"
#include "toolkit/window.h"

// Last: its macros (KEY_*, move, refresh) would clash with the program's names.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace {

constexpr int ROWS = 25;
constexpr int CURSES_REPEATS = 25; // replays of the frames for the CPU medians

enum Kind {
    K_NONE, // a step that sets the scene; not counted
    K_MAIN, // the main screen drawn over the title box (once)
    K_REPAINT,
    K_BAR,
    K_MENU_OPEN,
    K_MENU_CLOSE,
    K_HELP_LINE,
    K_HELP_PAGE,
    K_LIST,
    K_TYPED,
    K_HELP_OPEN,   // F1 on the main menu
    K_HELP_CLOSE,  // Esc on the help window
    K_PROMPT_OPEN, // the Save prompt over the main menu
    K_PROMPT_CLOSE,
    K_BOX_OPEN,    // a refused Load: "Unable to open ..."
    K_BOX_CLOSE,   // the box acknowledged, the prompt back
    K_KEYS_OPEN,   // the key-binding list over the topic menu
    K_KEYS_BAR,    // its bar moving within the view
    K_KEYS_SCROLL, // Down past its last visible entry
    K_PICKER_OPEN, // the keystroke picker
    K_PICKER_MOVE, // Down: the picker's list scrolls by one
    K_PICKER_JUMP, // Alt+letter: the diamond and the view jump
    K_GRID_OPEN,   // the command lines' editor
    K_GRID_TYPED,  // a character typed into a command line
    K_GRID_SCROLL, // Up or Down past the first or last visible line
    K_GRID_INSERT, // a character inserted into a long line (insert mode)
    K_GRID_DELETE, // Del in a long line
    K_CLOCK,       // the status clock's second
    K_CURSOR,      // only the cursor moves: in the Save prompt, in the command lines
    K_FLAGS_OPEN,  // a binding's flag menu or one of its value menus opening
    K_FLAGS_CLOSE, // and closing
    K_QUICK_OPEN,  // the quick-line list over the topic menu
    K_QUICK_EDIT,  // a quick line's two-line editor opening
    K_COLOR_STEP,  // a region's colour stepped on the change screen
    K_COLOR_TABLE, // another colour table picked: the whole sample anew
    KINDS
};
const char *const kind_names[KINDS] = {
    "",            "main on title", "full repaint", "bar move",     "menu open",
    "menu close",  "help 1 line",   "help 1 page",  "list 1 line",  "typed char",
    "help open",   "help close",    "prompt open",  "prompt close", "box open",
    "box close",   "keys open",     "keys bar",     "keys scroll",  "picker open",
    "picker move", "picker jump",   "grid open",    "grid typed",   "grid scroll",
    "grid insert", "grid delete",   "clock tick",   "cursor move",  "flags open",
    "flags close", "quick open",    "quick edit",   "colour step",  "colour table",
};
// The kinds whose CPU per key is the goal's: end to end, decode to write.
const int cpu_kinds[] = {K_BAR, K_HELP_LINE, K_TYPED};

const char *kind_label(Kind kind) { return kind == K_NONE ? "(scene)" : kind_names[kind]; }

// Terminal bytes of the keys the steps use (xterm).
const char DOWN[] = "\x1b[B", UP[] = "\x1b[A", RIGHT[] = "\x1b[C", LEFT[] = "\x1b[D",
           CTRL_RIGHT[] = "\x1b[1;5C", PGDN[] = "\x1b[6~", PGUP[] = "\x1b[5~", INS[] = "\x1b[2~",
           DEL[] = "\x1b[3~", F1[] = "\x1bOP", F10[] = "\x1b[21~", ESC[] = "\x1b", SPACE[] = " ",
           ENTER[] = "\r";
const char REPAINT[] = ""; // no key: the terminal was cleared, draw it all
const char TICK[] = "";    // no key: a second passes, the status clock moves

struct Step {
    Kind kind;
    const char *bytes;
};

// What one step cost and left on the screen.
struct Sample {
    Kind kind;
    long bytes;       // our bytes, synchronized output included
    int frames;       // frames we sent wrapped in 16 bytes of 2026h/l (those that change cells)
    double cpu_ns;    // our CPU from the key's bytes to the frame written
    std::vector<uint8_t> memory; // the frame when the next key was awaited
    int cursor_row, cursor_col, cursor_on;
};

// ---- our side: the program through a bench front end ------------------------------

struct {
    std::vector<Step> steps;     // keys to type, in order
    size_t next;                 // next step to type
    std::vector<Sample> samples; // one per step typed
    KeyDecoder decoder;
    RenderState shown;
    RenderCaps caps;
    std::string out;
    FILE *file; // where the frames go
    int frames; // frames wrapped in synchronized output since the step began
    double step_start_ns;
    long step_start_bytes;
} run;

double cpu_now_ns(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e9 + ts.tv_nsec;
}

long file_size(FILE *f) { return (long)lseek(fileno(f), 0, SEEK_END); }

// RENDER_BENCH_SHOW=<kind name or number> prints our bytes for the first
// key of that kind, then those of ncurses for the same frame, escaped, to
// see what a figure is made of.
int shown_kind(void)
{
    static const char *want = std::getenv("RENDER_BENCH_SHOW");
    if (!want)
        return -1;
    for (int k = 1; k < KINDS; k++)
        if (!std::strcmp(want, kind_names[k]))
            return k;
    int k = std::atoi(want);
    return k > 0 && k < KINDS ? k : -1;
}

void print_escaped(const char *who, const std::string &bytes)
{
    std::fprintf(stderr, "%s", who);
    for (unsigned char c : bytes)
        std::fprintf(stderr, c == 0x1b ? "\\e" : c < 0x20 ? "\\x%02x" : "%c", c);
    std::fprintf(stderr, "\n");
}

void show_bytes(const std::string &bytes)
{
    static int shown_step = -1;
    if (run.next == 0 || run.steps[run.next - 1].kind != shown_kind())
        return;
    if (shown_step >= 0 && shown_step != (int)run.next)
        return;
    shown_step = (int)run.next;
    print_escaped("ours:    ", bytes);
}

void write_out(void)
{
    if (run.out.empty())
        return;
    render_guard(&run.out);
    show_bytes(run.out);
    if (write(fileno(run.file), run.out.data(), run.out.size()) < 0)
        std::perror("write");
    for (size_t at = run.out.find("\x1b[?2026h"); at != std::string::npos;
         at = run.out.find("\x1b[?2026h", at + 1))
        run.frames++;
    run.out.clear();
}

RenderFrame visible_frame(void)
{
    return {pc_visible_page(), ROWS, 0, pc.cursor_row, pc.cursor_col, pc.cursor_start, pc.cursor_end};
}

void bench_present(void)
{
    RenderFrame f = visible_frame();
    render_frame(&run.shown, &run.caps, &f, &run.out);
    write_out();
}

// RENDER_BENCH_SCREENS=1 prints the text of the screen after every step,
// to see that the key script reaches the screens it means to.
void show_screen(const Sample &s)
{
    static const char *want = std::getenv("RENDER_BENCH_SCREENS");
    if (!want || !*want)
        return;
    std::fprintf(stderr, "---- step %zu: %s\n", run.next - 1, kind_label(s.kind));
    for (int r = 0; r < ROWS; r++) {
        std::string line;
        for (int c = 0; c < 80; c++) {
            char utf8[4];
            line.append(utf8, cp437_utf8(s.memory[r * 160 + c * 2], utf8));
        }
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void end_step(void)
{
    if (run.next == 0)
        return;
    Sample s;
    s.kind = run.steps[run.next - 1].kind;
    s.cpu_ns = cpu_now_ns() - run.step_start_ns;
    s.bytes = file_size(run.file) - run.step_start_bytes;
    s.frames = run.frames;
    s.memory.assign(pc_visible_page(), pc_visible_page() + ROWS * 160);
    s.cursor_row = pc.cursor_row;
    s.cursor_col = pc.cursor_col;
    s.cursor_on = !(pc.cursor_start & 0x20) && pc.cursor_row < ROWS;
    show_screen(s);
    run.samples.push_back(std::move(s));
}

// The terminal was cleared (a resize, a continue after a stop): everything
// is drawn again, as the terminal front end does it.
void repaint_after_clear(void)
{
    render_invalidate(&run.shown);
    run.out.append("\x1b[0m\x1b[H\x1b[2J");
    bench_present();
}

// The program waits for a key: the step before it is over; the next one's
// bytes go through the key decoder into the BIOS buffer.
int bench_poll_input(int timeout_ms)
{
    if (pc.key_count > 0)
        return 1;
    if (timeout_ms == 0)
        return 0;
    for (;;) {
        end_step();
        if (run.next == run.steps.size()) {
            std::fprintf(stderr, "render_bench: the program wants more keys than the script has\n");
            std::exit(1);
        }
        const Step &step = run.steps[run.next++];
        run.frames = 0;
        run.step_start_bytes = file_size(run.file);
        run.step_start_ns = cpu_now_ns();
        if (step.bytes == TICK) {
            headless_advance_ms(1000);
            return 0;
        }
        if (!*step.bytes) {
            repaint_after_clear();
            continue;
        }
        DecodedKey keys[8];
        int n = key_decoder_feed(&run.decoder, (const uint8_t *)step.bytes, std::strlen(step.bytes), keys, 8);
        if (key_decoder_pending(&run.decoder)) // a lone Esc, after its time-out
            n += key_decoder_flush(&run.decoder, keys + n, 8 - n);
        for (int i = 0; i < n; i++)
            pc_push_key(keys[i].bios, keys[i].shift);
        return pc.key_count > 0;
    }
}

void add(Kind kind, const char *bytes, int times = 1)
{
    for (int i = 0; i < times; i++)
        run.steps.push_back({kind, bytes});
}

// One step per character of an ASCII text.
void add_text(Kind kind, const char *text)
{
    static char ascii[128][2];
    for (const char *c = text; *c; c++) {
        char *one = ascii[*c & 0x7F];
        one[0] = *c;
        add(kind, one);
    }
}

// Rows in view of the key-binding list, the keystroke picker and the
// command lines on 25 rows. The picker opens with the binding's key on its
// top row.
const int KEYS_VISIBLE = 16, PICKER_VISIBLE = 13, GRID_VISIBLE = 10;

// From the topic menu: the key-binding list, the keystroke picker and the
// command lines of the first binding, the colour editor.
void topic_steps(void)
{
    for (int i = 0; i < 4; i++) {
        add(K_KEYS_OPEN, "k");
        add(K_KEYS_BAR, DOWN, KEYS_VISIBLE - 1);
        add(K_KEYS_SCROLL, DOWN, DEFAULT_BINDING_COUNT - KEYS_VISIBLE);
        add(K_NONE, ESC);
    }
    add(K_NONE, "k");
    add(K_NONE, "1"); // the operations menu of the first binding
    add(K_NONE, "e"); // its entry editor
    for (int i = 0; i < 3; i++) {
        add(K_PICKER_OPEN, "k");
        add(K_NONE, DOWN, PICKER_VISIBLE - 1);
        add(K_PICKER_MOVE, DOWN, 30);
        for (const char *jump : {"\x1bt", "\x1b" "d", "\x1bx", "\x1bm", "\x1bq"})
            add(K_PICKER_JUMP, jump);
        add(K_NONE, ESC);
    }
    for (int i = 0; i < 3; i++) {
        add(K_GRID_OPEN, "c");
        add_text(K_GRID_TYPED, "copy %file% a:\\backup /v /y && del %file% && echo done");
        // Every line filled, so that a scroll moves text.
        for (int line = 1; line < 40; line++) {
            char text[40];
            std::snprintf(text, sizeof text, "echo line %d of %s", line, line % 2 ? "*.cfg" : "*.bak");
            add(K_NONE, DOWN); // to the start of the empty line below
            add_text(K_NONE, text);
        }
        add(K_CURSOR, UP, GRID_VISIBLE - 1);
        add(K_GRID_SCROLL, UP, 40 - GRID_VISIBLE);
        add(K_NONE, INS);
        add_text(K_GRID_INSERT, "rem ");
        add(K_GRID_DELETE, DEL, 4);
        add(K_NONE, INS);
        add(K_CURSOR, DOWN, GRID_VISIBLE - 1);
        add(K_GRID_SCROLL, DOWN, 40 - GRID_VISIBLE);
        add(K_NONE, ESC); // abandons the lines
    }
    for (int i = 0; i < 3; i++) {
        add(K_FLAGS_OPEN, "f");
        for (const char *flag : {"1", "2", "3", "4", "5", "6", "7", "8"}) {
            add(K_FLAGS_OPEN, flag);
            add(K_FLAGS_CLOSE, ESC);
        }
        add(K_FLAGS_CLOSE, ESC);
    }
    add(K_NONE, ESC); // leaves the entry editor: nothing was changed
    add(K_NONE, ESC); // leaves the list

    // No quick lines by default: the first "q" opens the editor at once.
    add(K_QUICK_EDIT, "q");
    add_text(K_NONE, "A");
    add(K_NONE, DOWN);
    add_text(K_NONE, "dir /w /o:n");
    add(K_NONE, F10);
    for (int i = 0; i < 4; i++) {
        add(K_QUICK_OPEN, "q");
        add(K_NONE, ENTER); // the operations menu of the first quick line
        add(K_QUICK_EDIT, "e");
        add(K_NONE, ESC); // the list again
        add(K_NONE, ESC);
    }

    add(K_NONE, "c"); // the colour editor's menu and sample
    add(K_NONE, "c"); // Change colors
    add(K_NONE, DOWN, 2); // region C, the directory's background
    for (int i = 0; i < 2; i++) {
        add(K_COLOR_STEP, CTRL_RIGHT, 8);
        add(K_COLOR_STEP, RIGHT, 16);
    }
    add(K_NONE, ENTER);
    for (int i = 0; i < 4; i++)
        for (const char *table : {"b", "g", "c"}) {
            add(K_NONE, "p");
            add(K_COLOR_TABLE, table);
        }
    add(K_NONE, "n"); // caNcel changes
}

// The main menu session: title, main screen, repaint, bar, topic menu, help,
// Save prompt, and Esc to leave.
void main_session_steps(void)
{
    add(K_MAIN, SPACE);
    for (int i = 0; i < 20; i++)
        add(K_REPAINT, REPAINT);
    add(K_CLOCK, TICK, 70);
    for (int i = 0; i < 30; i++) {
        add(K_BAR, DOWN, 3);
        add(K_BAR, UP, 3);
    }
    for (int i = 0; i < 30; i++) {
        add(K_MENU_OPEN, "c");
        add(K_MENU_CLOSE, ESC);
    }
    for (int i = 0; i < 10; i++) {
        add(K_HELP_OPEN, F1);
        add(K_HELP_LINE, DOWN, 3);
        add(K_HELP_LINE, UP, 3);
        add(K_HELP_PAGE, PGDN);
        add(K_HELP_PAGE, PGUP);
        add(K_HELP_CLOSE, ESC);
    }
    for (int i = 0; i < 6; i++) {
        add(K_PROMPT_OPEN, "s");
        add_text(K_TYPED, "bench0123456789abcdefgh");
        add(K_CURSOR, LEFT, 5);
        add(K_PROMPT_CLOSE, ESC);
    }
    // A Load of a file that is not there: the box, then the prompt again.
    for (int i = 0; i < 10; i++) {
        add(K_NONE, "l");
        add_text(K_NONE, "nofile");
        add(K_BOX_OPEN, ENTER);
        add(K_BOX_CLOSE, ENTER);
        add(K_NONE, ESC);
    }
    add(K_NONE, "c"); // the topic menu
    topic_steps();
    add(K_NONE, ESC); // leaves the topic menu
    add(K_NONE, ESC);  // the colours were changed: the exit question
    add(K_NONE, DOWN); // "Ignore changes and exit"
    add(K_NONE, ENTER);
}

// A long list (the bindings and quick lines are such lists) over the main
// screen, through the program's own selector: the bar runs down to the
// last visible entry, then each Down scrolls the list by one.
const int LIST_ENTRIES = 120;
void list_session_steps(int visible)
{
    add(K_NONE, DOWN, visible - 1);
    add(K_LIST, DOWN, LIST_ENTRIES - visible);
    add(K_NONE, ESC);
}

void fresh_program(void)
{
    frontend_use_headless();
    pc.rows_minus_one = ROWS - 1;
    pc.char_height = 16;
    pc.video_flags = 0x10;
    screen_ready = 0;
    requested_lines = 0;
    tone_mask = 0; // a tone would only move the virtual clock
    discard_type_ahead = 0;
    free_lists();
    set_defaults();
    changes_made = 0;
    current_file_name[0] = 0;
    FrontEnd fe = frontend;
    fe.present = bench_present;
    fe.poll_input = bench_poll_input;
    frontend = fe;
    run.steps.clear();
    run.next = 0;
    key_decoder_init(&run.decoder, 100);
    std::memset(&run.shown, 0, sizeof run.shown);
    render_invalidate(&run.shown);
    run.caps = {0, 1, 1, 80, 0, 0, 0, nullptr};
    run.out = "\x1b[0m\x1b[H\x1b[2J";
}

// The look of the main screen (frame and bullets), drawn with the same
// window calls, for the list to open over.
Window *main_backdrop(void)
{
    Window *w = nullptr;
    open_window(w, 0, 0, ROWS, 80, 0);
    set_region(w, 1, 1, ROWS - 1, 79);
    fill_region(w, 0x07, 0x1F);
    draw_frame(w, STYLE_SINGLE, 0x1F);
    return w;
}

void run_program(int list_visible)
{
    run.file = std::tmpfile();
    fresh_program();
    main_session_steps();
    status_hold_count = 1;
    setup_screen();
    status_hold_count = 0;
    run_main_screen();
    close_window(main_window);
    close_window(status_window);

    fresh_program();
    add(K_NONE, SPACE);
    list_session_steps(list_visible);
    status_hold_count = 1;
    setup_screen();
    status_hold_count = 0;
    Window *backdrop = main_backdrop();
    static std::vector<std::string> texts;
    static std::vector<const char *> entries;
    texts.clear();
    entries.clear();
    // Entries like a list of key bindings: neighbours differ in most cells.
    static const char *const keys[] = {"Alt+F", "Ctrl+F", "Shift+F", "F"};
    static const char *const commands[] = {
        "copy *.cfg a:\\backup", "edit %file%", "del *.bak /p", "dir /w /o:n",
        "cd ..", "type readme.txt | more", "print %file%", "xcopy src dst /s /e",
        "format a: /q", "chkdsk c: /f", "set path=%path%;c:\\tools"};
    for (int i = 0; i < LIST_ENTRIES; i++)
        texts.push_back(std::string(keys[i % 4]) + std::to_string(1 + i / 4 % 12) + "  " +
                        commands[(i * 7) % 11]);
    for (const std::string &t : texts)
        entries.push_back(t.c_str());
    Window *list = nullptr;
    int16_t selected = 0, row_out = 0;
    select_entry(SEL_DIGITS, 2, 10, LIST_ENTRIES, entries.data(), list, selected, row_out, 0);
    end_step();
    close_window(list);
    close_window(backdrop);
    std::fclose(run.file);
}

// ---- ncurses: the same frames ----------------------------------------------------

// ncurses' colour pairs for the 16 x 8 PC attributes: the terminal's 16
// colours, or with `exact` the VGA palette as 24-bit colours (what our
// writer draws where the terminal announces 24-bit colour).
void curses_colours(int exact)
{
    static const short pc_to_curses[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                          COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    static const int vga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    start_color();
    for (int fg = 0; fg < 16; fg++)
        for (int bg = 0; bg < 8; bg++) {
            int pair = 1 + fg * 8 + bg;
            if (exact)
                init_extended_pair(pair, vga[fg], vga[bg]);
            else
                init_pair((short)pair, (short)(pc_to_curses[fg & 7] + (fg & 8)), pc_to_curses[bg]);
        }
}

// A terminal description for ncurses with 24-bit colour: xterm-256color
// with every colour number taken as RGB and sent in the same form as ours
// (38;2;r;g;b), compiled by tic into a private directory. Null when tic
// is missing or fails.
const char *direct_colour_terminal(void)
{
    static char dir[] = "/tmp/render-bench-XXXXXX";
    if (!mkdtemp(dir))
        return nullptr;
    std::string source = std::string(dir) + "/direct.src";
    FILE *f = std::fopen(source.c_str(), "w");
    if (!f)
        return nullptr;
    std::fputs("xterm-bench-direct|xterm with 24-bit colour for the render bench,\n"
               "\tcolors#0x1000000, pairs#0x10000, RGB,\n"
               "\tsetaf=\\E[38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%dm,\n"
               "\tsetab=\\E[48;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%dm,\n"
               "\tuse=xterm-256color,\n",
               f);
    std::fclose(f);
    std::string command = "tic -x -o " + std::string(dir) + " " + source + " 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return nullptr;
    setenv("TERMINFO", dir, 1);
    return "xterm-bench-direct";
}

// The private directory goes once ncurses has read its description.
void remove_direct_colour_terminal(void)
{
    const char *dir = std::getenv("TERMINFO");
    if (!dir || std::strncmp(dir, "/tmp/render-bench-", 18) != 0)
        return;
    std::string command = "rm -rf " + std::string(dir);
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", dir);
    unsetenv("TERMINFO");
}

void curses_cell(int r, int c, uint8_t ch, uint8_t attr)
{
    wchar_t wch[2] = {(wchar_t)cp437_to_unicode[ch], 0};
    cchar_t cc;
    setcchar(&cc, wch, (attr & 0x80) ? A_BLINK : A_NORMAL,
             (short)(1 + (attr & 15) * 8 + ((attr >> 4) & 7)), nullptr);
    mvadd_wch(r, c, &cc);
}

// One frame: the changed cells put, the cursor placed, one doupdate. A
// repaint after a clear is ncurses' own: clearok, then everything again.
void curses_frame(const Sample &s, std::vector<uint8_t> *last, int *cursor_on)
{
    for (int i = 0; i < ROWS * 80; i++)
        if (std::memcmp(&s.memory[2 * i], &(*last)[2 * i], 2) != 0)
            curses_cell(i / 80, i % 80, s.memory[2 * i], s.memory[2 * i + 1]);
    *last = s.memory;
    if (s.kind == K_REPAINT)
        clearok(curscr, TRUE);
    if (s.cursor_on != *cursor_on) {
        curs_set(s.cursor_on);
        *cursor_on = s.cursor_on;
    }
    if (s.cursor_on)
        move(s.cursor_row, s.cursor_col);
    wnoutrefresh(stdscr);
    doupdate();
}

struct Measured {
    std::vector<long> bytes;                // per sample, the first replay
    std::vector<std::vector<double>> cpu_ns; // per sample, one per replay
};

Measured run_curses(const std::vector<Sample> &samples, const char *term, int exact, int replays)
{
    Measured m;
    m.cpu_ns.resize(samples.size());
    int shown = 0;
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    for (int replay = 0; replay < replays; replay++) {
        FILE *out = std::tmpfile();
        FILE *in = std::fopen("/dev/null", "r");
        SCREEN *screen = newterm(term, out, in);
        if (!screen) {
            std::fprintf(stderr, "ncurses: no %s terminal description\n", term);
            std::exit(1);
        }
        curses_colours(exact);
        curs_set(0);
        int cursor_on = 0;
        std::vector<uint8_t> last(ROWS * 160, 0);
        for (int i = 0; i < ROWS * 80; i++)
            last[2 * i] = ' ', last[2 * i + 1] = 0x07;
        refresh();
        for (size_t i = 0; i < samples.size(); i++) {
            std::fflush(out);
            long before = file_size(out);
            double start = cpu_now_ns();
            curses_frame(samples[i], &last, &cursor_on);
            std::fflush(out);
            m.cpu_ns[i].push_back(cpu_now_ns() - start);
            if (replay == 0) {
                long after = file_size(out);
                m.bytes.push_back(after - before);
                if (samples[i].kind == shown_kind() && !shown) {
                    std::string bytes((size_t)(after - before), '\0');
                    if (pread(fileno(out), bytes.data(), bytes.size(), before) >= 0)
                        print_escaped(exact ? "ncurses 24-bit: " : "ncurses: ", bytes);
                    shown = 1;
                }
            }
        }
        endwin();
        delscreen(screen);
        std::fclose(in);
        std::fclose(out);
    }
    return m;
}

// Our writer alone on the same frames: for CPU like with like, and for the
// bytes on a terminal with other capabilities.
struct Replayed {
    std::vector<long> bytes;                 // per sample, the first replay
    std::vector<std::vector<double>> cpu_ns; // per sample, one per replay
};

Replayed run_ours_render_only(const std::vector<Sample> &samples, RenderCaps caps, int replays)
{
    Replayed r;
    r.cpu_ns.resize(samples.size());
    for (int replay = 0; replay < replays; replay++) {
        FILE *out = std::tmpfile();
        RenderState st;
        std::memset(&st, 0, sizeof st);
        render_invalidate(&st);
        std::string buf = "\x1b[0m\x1b[H\x1b[2J";
        for (size_t i = 0; i < samples.size(); i++) {
            const Sample &s = samples[i];
            double start = cpu_now_ns();
            if (s.kind == K_REPAINT) {
                render_invalidate(&st);
                buf.append("\x1b[0m\x1b[H\x1b[2J");
            }
            RenderFrame f = {s.memory.data(), ROWS, 0, s.cursor_on ? s.cursor_row : ROWS,
                             s.cursor_col, 6, 7};
            render_frame(&st, &caps, &f, &buf);
            render_guard(&buf);
            if (!buf.empty() && write(fileno(out), buf.data(), buf.size()) < 0)
                std::perror("write");
            r.cpu_ns[i].push_back(cpu_now_ns() - start);
            if (replay == 0)
                r.bytes.push_back((long)buf.size());
            buf.clear();
        }
        std::fclose(out);
    }
    return r;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    int list_visible = argc > 1 ? std::atoi(argv[1]) : ROWS - 6;
    run_program(list_visible);
    const std::vector<Sample> &samples = run.samples;
    Measured theirs = run_curses(samples, "xterm-256color", 0, CURSES_REPEATS);
    Replayed ours_render = run_ours_render_only(samples, run.caps, CURSES_REPEATS);
    RenderCaps any_rep = run.caps;
    any_rep.repeat_wide = 1;
    Replayed ours_any_rep = run_ours_render_only(samples, any_rep, 1);
    RenderCaps rgb = run.caps;
    rgb.truecolor = 1;
    Replayed ours_rgb = run_ours_render_only(samples, rgb, 1);

    std::printf("Bytes per frame, 80 x 25, frames of the real program (mean over the frames of a kind)\n");
    std::printf("%-13s %6s %10s %10s %10s %7s %12s %7s\n", "frame kind", "frames", "ours+sync",
                "ours", "ncurses", "ratio", "ours REP-any", "ratio");
    int all_fewer = 1;
    for (int k = 1; k < KINDS; k++) {
        long ours = 0, ours_frames = 0, curses = 0, any = 0;
        int n = 0;
        for (size_t i = 0; i < samples.size(); i++)
            if (samples[i].kind == k) {
                any += ours_any_rep.bytes[i];
                ours += samples[i].bytes;
                ours_frames += samples[i].frames;
                curses += theirs.bytes[i];
                n++;
            }
        if (n == 0)
            continue;
        double with_sync = (double)ours / n, without = (double)(ours - 16 * ours_frames) / n;
        double ratio = with_sync / ((double)curses / n);
        all_fewer &= with_sync < (double)curses / n;
        std::printf("%-13s %6d %10.1f %10.1f %10.1f %7.2f %12.1f %7.2f\n", kind_names[k], n,
                    with_sync, without, (double)curses / n, ratio, (double)any / n,
                    (double)any / curses);
    }
    std::printf("ours+sync: as sent where the terminal has synchronized output (16 bytes a frame\n"
                "that changes cells; a frame that only moves the cursor has none); ours: without.\n"
                "ratio = ours+sync / ncurses. REP repeats ASCII only, as tmux does; \"ours REP-any\"\n"
                "(with sync) is a terminal that showed at start-up that it repeats any character.\n"
                "Fewer bytes than ncurses on every kind: %s\n",
                all_fewer ? "yes" : "NO");

    // 24-bit colour (COLORTERM=truecolor, often inherited inside tmux): our
    // writer then draws the exact VGA palette. Like with like is ncurses
    // drawing the same palette as 24-bit colours; against its 16 colours
    // only the count is given, since those are other screens.
    const char *direct = direct_colour_terminal();
    Measured theirs_rgb;
    if (direct) {
        theirs_rgb = run_curses(samples, direct, 1, 1);
        remove_direct_colour_terminal();
    }
    int rgb_above = 0, rgb_above_16 = 0, kinds = 0;
    double rgb_worst = 0;
    const char *worst_kind = "";
    std::printf("With 24-bit colour (the exact VGA palette), bytes per frame:\n");
    std::printf("%-13s %10s %10s %7s\n", "frame kind", "ours+sync", "ncurses", "ratio");
    for (int k = 1; k < KINDS; k++) {
        long rgb_bytes = 0, curses = 0, curses_rgb = 0;
        int n = 0;
        for (size_t i = 0; i < samples.size(); i++)
            if (samples[i].kind == k) {
                rgb_bytes += ours_rgb.bytes[i];
                curses += theirs.bytes[i];
                if (direct)
                    curses_rgb += theirs_rgb.bytes[i];
                n++;
            }
        if (n == 0)
            continue;
        kinds++;
        rgb_above_16 += rgb_bytes > curses;
        if (!direct)
            continue;
        double ratio = (double)rgb_bytes / (double)curses_rgb;
        std::printf("%-13s %10.1f %10.1f %7.2f\n", kind_names[k], (double)rgb_bytes / n,
                    (double)curses_rgb / n, ratio);
        rgb_above += ratio >= 1.0;
        if (ratio > rgb_worst) {
            rgb_worst = ratio;
            worst_kind = kind_names[k];
        }
    }
    if (direct)
        std::printf("ncurses with the same 24-bit colours (38;2;r;g;b, as ours): %d of %d kinds\n"
                    "at or above it, the most %s at %.2f. ",
                    rgb_above, kinds, worst_kind, rgb_worst);
    else
        std::printf("(no 24-bit terminal description for ncurses: tic failed) ");
    std::printf("Against ncurses' 16 colours, which are\nnot the same screens: %d of %d kinds above.\n\n",
                rgb_above_16, kinds);

    // What no writer can save on a full repaint where only ASCII repeats:
    // every cell with a multi-byte glyph goes out as its whole UTF-8 form.
    for (size_t i = 0; i < samples.size(); i++)
        if (samples[i].kind == K_REPAINT) {
            long cells = 0, glyph_bytes = 0;
            for (int c = 0; c < ROWS * 80; c++) {
                char utf8[3];
                size_t n = cp437_utf8(samples[i].memory[2 * c], utf8);
                if (n > 1) {
                    cells++;
                    glyph_bytes += (long)n;
                }
            }
            std::printf("Full repaint floor where only ASCII repeats: %ld of its cells have "
                        "multi-byte glyphs,\n%ld bytes that every writer must send one cell at a "
                        "time: %.2f of ncurses before any\ncolour or cursor movement.\n\n",
                        cells, glyph_bytes, (double)glyph_bytes / theirs.bytes[i]);
            break;
        }

    std::printf("CPU per key, microseconds, median of the keys of a kind (ncurses: of %d replays each)\n",
                CURSES_REPEATS);
    std::printf("%-13s %6s %14s %14s %14s\n", "key kind", "keys", "ours end2end", "ours render",
                "ncurses render");
    for (int k : cpu_kinds) {
        std::vector<double> e2e, render, curses;
        for (size_t i = 0; i < samples.size(); i++)
            if (samples[i].kind == k) {
                e2e.push_back(samples[i].cpu_ns);
                render.push_back(median(ours_render.cpu_ns[i]));
                curses.push_back(median(theirs.cpu_ns[i]));
            }
        std::printf("%-13s %6zu %14.2f %14.2f %14.2f\n", kind_names[k], e2e.size(),
                    median(e2e) / 1000, median(render) / 1000, median(curses) / 1000);
    }
    std::printf(
        "\nWhat this leaves out:\n"
        "- ours end2end is decode + the program's action + render + write; the ncurses column\n"
        "  is only putting the changed cells + doupdate + write, with no program and no key\n"
        "  decoding behind it: compare it with \"ours render\", the same work on the same frames.\n"
        "- ncurses is told TERM=xterm-256color (its terminfo: bce, csr, il/dl, indn/rin, rep;\n"
        "  no synchronized output); ours assumes a terminal that has synchronized output and REP.\n"
        "  Without REP our bytes differ; the Linux console is not measured. The 24-bit table\n"
        "  is one replay of each side, bytes only.\n"
        "- ncurses draws only the frame shown when the next key is awaited; ours sends every\n"
        "  frame the program presents on the way (all counted above).\n"
        "- The virtual clock moves only where the script says so (\"clock tick\"): the\n"
        "  status clock's frame is counted on the main menu alone.\n"
        "- Output goes to a file: no terminal parses it, no network carries it; CPU is this\n"
        "  process's time, one core, and varies with the machine's other load.\n");
    return 0;
}
