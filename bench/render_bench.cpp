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
// written to a file, as the terminal front end does with what
// xterm-256color's description says (synchronized output on, REP on, 16
// colours, automatic margins on 80 columns, the line-drawing set through
// ESC ( 0 and ESC ( B in UTF-8 too). The frame shown when the program
// waits for the next key is kept, and the same frames are then drawn by
// ncurses (TERM=xterm-256color, its own row hashing and scrolling, output
// to a file) the way a careful curses program does it: only the cells
// whose look changed are put, then one doupdate. ncurses may send the
// single-line box pieces through the line-drawing set too: it draws the
// frames twice, the pieces as Unicode characters and as its alternate
// characters, and each frame counts the fewer bytes of the two. With
// 24-bit colour both sides draw the VGA palette: ncurses through a
// description of xterm-256color whose colours are RGB, compiled with tic
// for the run.
//
// The full repaint's floor is worked out from the cells of the real main
// screen. CPU per key is measured twice: our writer alone against ncurses
// alone on the same frames, and, on the keys of the main menu, help, the
// key-binding list, the keystroke picker and the colour editor, the real
// program against an ncurses program, each on a pseudo-terminal of its
// own, from the key written to the frame read. Every figure stands beside
// its ratio to ncurses in the same run; the goals are checked at the end.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/median.h"
#include "config/config.h"
#include "config/defaults.h"
#include "config/lists.h"
#include "platform/cp437.h"
#include "platform/frontend.h"
#include "platform/headless.h"
#include "platform/key_decoder.h"
#include "platform/pc.h"
#include "platform/terminal_render.h"
#include "platform/terminfo_caps.h"
#include "platform/vga_palette.h"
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
// clang-format off
const char *const kind_names[KINDS] = {
    "",            "main on title", "full repaint", "bar move",     "menu open",
    "menu close",  "help 1 line",   "help 1 page",  "list 1 line",  "typed char",
    "help open",   "help close",    "prompt open",  "prompt close", "box open",
    "box close",   "keys open",     "keys bar",     "keys scroll",  "picker open",
    "picker move", "picker jump",   "grid open",    "grid typed",   "grid scroll",
    "grid insert", "grid delete",   "clock tick",   "cursor move",  "flags open",
    "flags close", "quick open",    "quick edit",   "colour step",  "colour table",
};
// clang-format on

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
    long bytes; // our bytes, synchronized output included
    int frames; // frames we sent wrapped in 16 bytes of 2026h/l (those that change cells)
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
    render_guard(&run.out, nullptr, render_lines_in_utf8(&run.caps));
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
    return {pc_visible_page(), ROWS,         0, pc.cursor_row, pc.cursor_col,
            pc.cursor_start,   pc.cursor_end};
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
        if (step.bytes == TICK) {
            headless_advance_ms(1000);
            return 0;
        }
        if (!*step.bytes) {
            repaint_after_clear();
            continue;
        }
        DecodedKey keys[8];
        int n = key_decoder_feed(&run.decoder, (const uint8_t *)step.bytes, std::strlen(step.bytes),
                                 keys, 8);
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
        for (const char *jump : {"\x1bt", "\033d", "\x1bx", "\x1bm", "\x1bq"})
            add(K_PICKER_JUMP, jump);
        add(K_NONE, ESC);
    }
    for (int i = 0; i < 3; i++) {
        add(K_GRID_OPEN, "c");
        add_text(K_GRID_TYPED, "copy %file% a:\\backup /v /y && del %file% && echo done");
        // Every line filled, so that a scroll moves text.
        for (int line = 1; line < 40; line++) {
            char text[40];
            std::snprintf(text, sizeof text, "echo line %d of %s", line,
                          line % 2 ? "*.cfg" : "*.bak");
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

    add(K_NONE, "c");     // the colour editor's menu and sample
    add(K_NONE, "c");     // Change colors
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
    add(K_NONE, ESC);  // leaves the topic menu
    add(K_NONE, ESC);  // the colours were changed: the exit question
    add(K_NONE, DOWN); // "Ignore changes and exit"
    add(K_NONE, ENTER);
}

// The keys of the screens whose processor time per key is measured through
// a pseudo-terminal: the main menu's bar, a help text scrolling, the
// key-binding list (bar and scroll), the keystroke picker and a colour
// stepped in the colour editor. Few lone Esc keys: each waits out ESCDELAY.
void pty_session_steps(void)
{
    add(K_MAIN, SPACE);
    for (int i = 0; i < 10; i++) {
        add(K_BAR, DOWN, 3);
        add(K_BAR, UP, 3);
    }
    add(K_HELP_OPEN, F1);
    for (int i = 0; i < 6; i++) {
        add(K_HELP_LINE, DOWN, 4);
        add(K_HELP_LINE, UP, 4);
    }
    add(K_HELP_CLOSE, ESC);
    add(K_NONE, "c");
    add(K_KEYS_OPEN, "k");
    add(K_KEYS_BAR, DOWN, KEYS_VISIBLE - 1);
    add(K_KEYS_SCROLL, DOWN, DEFAULT_BINDING_COUNT - KEYS_VISIBLE);
    add(K_KEYS_BAR, UP, KEYS_VISIBLE - 1);
    add(K_KEYS_SCROLL, UP, DEFAULT_BINDING_COUNT - KEYS_VISIBLE);
    add(K_NONE, "1"); // the operations menu of the first binding
    add(K_NONE, "e"); // its entry editor
    add(K_PICKER_OPEN, "k");
    add(K_NONE, DOWN, PICKER_VISIBLE - 1);
    add(K_PICKER_MOVE, DOWN, 40);
    add(K_NONE, ESC); // the picker
    add(K_NONE, ESC); // the entry editor: nothing was changed
    add(K_NONE, ESC); // the list
    add(K_NONE, "c"); // the colour editor's menu and sample
    add(K_NONE, "c"); // Change colors
    add(K_NONE, DOWN, 2);
    for (int i = 0; i < 2; i++) {
        add(K_COLOR_STEP, CTRL_RIGHT, 8);
        add(K_COLOR_STEP, RIGHT, 16);
    }
    add(K_NONE, ENTER);
    add(K_NONE, "n");  // caNcel changes
    add(K_NONE, ESC);  // leaves the topic menu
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
    run.caps.line_set = LINE_SET_G0;
    run.caps.line_set_utf8 = 1;
    run.caps.auto_margins = 1;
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

// The program from its title box to its end, on the keys that `steps`
// adds; the samples go to run.samples.
void run_main_session(void (*steps)(void))
{
    fresh_program();
    steps();
    status_hold_count = 1;
    setup_screen();
    status_hold_count = 0;
    run_main_screen();
    close_window(main_window);
    close_window(status_window);
}

void run_program(int list_visible)
{
    run.file = std::tmpfile();
    run_main_session(main_session_steps);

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
    static const char *const commands[] = {"copy *.cfg a:\\backup",
                                           "edit %file%",
                                           "del *.bak /p",
                                           "dir /w /o:n",
                                           "cd ..",
                                           "type readme.txt | more",
                                           "print %file%",
                                           "xcopy src dst /s /e",
                                           "format a: /q",
                                           "chkdsk c: /f",
                                           "set path=%path%;c:\\tools"};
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
    static const short pc_to_curses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                          COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    // A colour number of the 24-bit description is 0xRRGGBB.
    auto vga = [](int c) { return vga_rgb[c][0] << 16 | vga_rgb[c][1] << 8 | vga_rgb[c][2]; };
    start_color();
    for (int fg = 0; fg < 16; fg++)
        for (int bg = 0; bg < 8; bg++) {
            int pair = 1 + fg * 8 + bg;
            if (exact)
                init_extended_pair(pair, vga(fg), vga(bg));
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

// How ncurses is handed the single-line box pieces: as their Unicode
// characters, or (curses_line_set) as the VT100 graphics characters of its
// alternate character set, which it sends through the terminal's
// line-drawing set as the description's acsc, smacs and rmacs say.
int curses_line_set;

void curses_cell(int r, int c, uint8_t ch, uint8_t attr)
{
    wchar_t wch[2] = {(wchar_t)cp437_to_unicode[ch], 0};
    attr_t look = (attr & 0x80) ? A_BLINK : A_NORMAL;
    if (curses_line_set && cp437_single_line[ch]) {
        wch[0] = (wchar_t)cp437_single_line[ch];
        look |= A_ALTCHARSET;
    }
    cchar_t cc;
    setcchar(&cc, wch, look, (short)(1 + (attr & 15) * 8 + ((attr >> 4) & 7)), nullptr);
    mvadd_wch(r, c, &cc);
}

// One frame: the cells whose look changed put, the cursor placed, one
// doupdate. A change no one can see (the foreground or blink of a blank)
// is skipped, as our writer skips it: the colour editor makes many. A
// repaint after a clear is ncurses' own: clearok, then everything again.
void curses_frame(const Sample &s, std::vector<uint8_t> *last, int *cursor_on)
{
    for (int i = 0; i < ROWS * 80; i++)
        if (render_cell_key(s.memory[2 * i], s.memory[2 * i + 1], 0) !=
            render_cell_key((*last)[2 * i], (*last)[2 * i + 1], 0))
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

// The start of every ncurses run: the colours (see curses_colours), the
// cursor hidden, the screen cleared. Returns what ncurses now shows, as
// video memory: light grey blanks.
std::vector<uint8_t> curses_begin(int exact)
{
    curses_colours(exact);
    curs_set(0);
    std::vector<uint8_t> last(ROWS * 160, 0);
    for (int i = 0; i < ROWS * 80; i++)
        last[2 * i] = ' ', last[2 * i + 1] = 0x07;
    refresh();
    return last;
}

struct Measured {
    std::vector<long> bytes;                 // per sample, the first replay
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
        std::vector<uint8_t> last = curses_begin(exact);
        int cursor_on = 0;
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
                        print_escaped(exact             ? "ncurses 24-bit: "
                                      : curses_line_set ? "ncurses, its set: "
                                                        : "ncurses: ",
                                      bytes);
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

// Each frame's fewer bytes of ncurses' two ways with the single lines.
std::vector<long> fewer_of(const std::vector<long> &a, const std::vector<long> &b)
{
    std::vector<long> fewer;
    for (size_t i = 0; i < a.size(); i++)
        fewer.push_back(std::min(a[i], b[i]));
    return fewer;
}

// ncurses' bytes for the frames on terminal `term`: each frame's fewer of
// the pieces as Unicode and through its line-drawing set (one replay of the
// latter); `replays` of the former for the CPU figures, in *unicode.
std::vector<long> curses_bytes(const std::vector<Sample> &samples, const char *term, int exact,
                               int replays, Measured *unicode, Measured *line_set)
{
    *unicode = run_curses(samples, term, exact, replays);
    curses_line_set = 1;
    *line_set = run_curses(samples, term, exact, 1);
    curses_line_set = 0;
    return fewer_of(unicode->bytes, line_set->bytes);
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
                             s.cursor_col,    6,    7};
            render_frame(&st, &caps, &f, &buf);
            render_guard(&buf, nullptr, render_lines_in_utf8(&caps));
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

// ---- through a pseudo-terminal: the real program, and ncurses --------------------
//
// Each side runs as a child on a pseudo-terminal of 80 x 25; this process
// is its terminal. A key's bytes are written, the frames read until the
// child sleeps again, and the child's processor time (kernel time, so its
// terminal read and write, included) is read from /proc before and after.

constexpr int PTY_RUNS = 9;            // sessions of each side; each key's median is taken
constexpr int SETTLE_GIVE_UP_MS = 300; // a key that brings no frame at all
const char PTY_ESCDELAY[] = "10";      // ms both sides wait after a lone Esc

double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Nanoseconds the process has run, in the kernel too; -1 where the kernel
// does not keep the figure.
double run_ns(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/schedstat", (int)pid);
    FILE *f = std::fopen(path, "r");
    if (!f)
        return -1;
    long long ns = -1;
    if (std::fscanf(f, "%lld", &ns) != 1)
        ns = -1;
    std::fclose(f);
    return (double)ns;
}

// The process is asleep (waiting for a key, or for the rest of one).
int sleeping(pid_t pid)
{
    char path[64], buf[512];
    std::snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE *f = std::fopen(path, "r");
    if (!f)
        return 1;
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char *paren = std::strrchr(buf, ')');
    return paren && paren[1] == ' ' && paren[2] == 'S';
}

// Reads what the child writes until it has written something and sleeps
// with nothing more to read; or until SETTLE_GIVE_UP_MS without output.
// Returns 0 once the child has gone.
int settle(pid_t pid, int fd)
{
    double give_up = now_ms() + SETTLE_GIVE_UP_MS;
    int got = 0;
    for (;;) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 1) > 0) {
            char buf[16384];
            if (read(fd, buf, sizeof buf) <= 0)
                return 0;
            got = 1;
            continue;
        }
        if ((got && sleeping(pid)) || (!got && now_ms() > give_up))
            return 1;
    }
}

// The ncurses side: reads each key with wgetch (the rest of a key's bytes
// too), then draws the frame the program showed after it.
[[noreturn]] void curses_pty_child(const std::vector<Sample> &samples)
{
    SCREEN *screen = newterm(nullptr, stdout, stdin);
    if (!screen)
        _exit(1);
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    std::vector<uint8_t> last = curses_begin(0);
    int cursor_on = 0;
    for (const Sample &s : samples) {
        if (wgetch(stdscr) == ERR)
            break;
        nodelay(stdscr, TRUE);
        while (wgetch(stdscr) != ERR) {
        }
        nodelay(stdscr, FALSE);
        curses_frame(s, &last, &cursor_on);
    }
    endwin();
    _exit(0);
}

struct PtyChild {
    pid_t pid;
    int fd; // the terminal's side: keys go in, frames come out
    int alive;
};

// A child on a new pseudo-terminal in `dir`: the program, or without one
// ncurses on the samples. Waits until it shows its first frame.
PtyChild pty_start(const char *program, const std::vector<Sample> &samples, const char *dir)
{
    struct winsize ws = {ROWS, 80, 0, 0};
    PtyChild c = {-1, -1, 0};
    c.pid = forkpty(&c.fd, nullptr, nullptr, &ws);
    if (c.pid < 0)
        return c;
    if (c.pid == 0) {
        if (chdir(dir) != 0)
            _exit(127);
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("ESCDELAY", PTY_ESCDELAY, 1);
        unsetenv("COLORTERM");
        unsetenv("NO_COLOR");
        if (!program)
            curses_pty_child(samples);
        execl(program, program, (char *)nullptr);
        _exit(127);
    }
    c.alive = settle(c.pid, c.fd);
    return c;
}

// The processor time in ns that one key costs the child, -1 when not known.
double pty_key(PtyChild *c, const char *bytes)
{
    if (!c->alive)
        return -1;
    double before = run_ns(c->pid);
    size_t len = std::strlen(bytes);
    if (write(c->fd, bytes, len) != (ssize_t)len) {
        c->alive = 0;
        return -1;
    }
    c->alive = settle(c->pid, c->fd);
    double after = run_ns(c->pid);
    return c->alive && before >= 0 && after >= 0 ? after - before : -1;
}

// Ends the child; 1 when it had ended by itself within a second.
int pty_stop(PtyChild *c)
{
    if (c->pid <= 0)
        return 0;
    int status, ended = 0;
    for (double give_up = now_ms() + 1000; !ended && now_ms() < give_up;) {
        char buf[4096];
        struct pollfd p = {c->fd, POLLIN, 0};
        if (poll(&p, 1, 10) > 0 && read(c->fd, buf, sizeof buf) <= 0)
            ended = 1;
        ended |= waitpid(c->pid, &status, WNOHANG) == c->pid;
    }
    close(c->fd);
    kill(c->pid, SIGTERM);
    while (waitpid(c->pid, &status, 0) < 0 && errno == EINTR) {
    }
    return ended;
}

// Per step, the processor time in ns of each of PTY_RUNS sessions, ours
// and ncurses'. The two run side by side, key by key, the one going first
// taking turns, so that the machine's other load falls on both alike.
void pty_sessions(const std::vector<Step> &steps, const char *program,
                  const std::vector<Sample> &samples, std::vector<std::vector<double>> *ours,
                  std::vector<std::vector<double>> *curses)
{
    ours->assign(steps.size(), {});
    curses->assign(steps.size(), {});
    char dir[] = "/tmp/render-bench-pty-XXXXXX";
    if (!mkdtemp(dir))
        return;
    for (int r = 0; r < PTY_RUNS; r++) {
        PtyChild sides[2] = {pty_start(program, samples, dir), pty_start(nullptr, samples, dir)};
        std::vector<std::vector<double>> *figures[2] = {ours, curses};
        size_t i = 0;
        for (; i < steps.size() && sides[0].alive; i++)
            for (int turn = 0; turn < 2; turn++) {
                int side = (int)(i + turn) % 2;
                double ns = pty_key(&sides[side], steps[i].bytes);
                if (ns >= 0)
                    (*figures[side])[i].push_back(ns);
            }
        // The program ends on the script's last key, not before, not after:
        // else the keys reached other screens than the frames ncurses draws.
        if (!pty_stop(&sides[0]) || i != steps.size())
            std::fprintf(stderr, "render_bench: %s did not end on the last key (step %zu of %zu)\n",
                         program, i, steps.size());
        pty_stop(&sides[1]);
    }
    std::string command = "rm -rf " + std::string(dir);
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", dir);
}

// ---- the full repaint's floor ------------------------------------------------------
//
// What no writer drawing row by row can send less of on the full repaint
// of the real main screen, from its cells: every cell's glyph, row by row;
// a run of one glyph that the terminal repeats (REP) as the glyph and a
// repeat where that is shorter; a run of blanks as an erase where that is
// shorter. Where the terminal has a line-drawing set that works in UTF-8,
// the single-line pieces between two other glyphs (blanks do not count:
// an erase needs no switch, and a space is a space in the set) go as the
// set's bytes, repeated where REP works, with the switch in and out,
// where that is shorter than their UTF-8. "+ colours" adds one SGR of the
// fewest parameters at each change of style along the rows (for a blank
// only its background counts). Cursor moves are left out: a terminal 80
// columns wide needs none between rows.

struct FloorTerminal {
    int repeat;      // REP, for ASCII and the line-drawing set's bytes
    int repeat_wide; // REP also after a multi-byte character
    int switches;    // bytes of the line-drawing set's switch in and out; 0: no set in UTF-8
};

int digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }
int counted(int n) { return 3 + (n == 1 ? 0 : digits(n)); } // CSI n X / CSI n b

int glyph_bytes(uint8_t ch)
{
    char utf8[4];
    return (int)cp437_utf8(ch, utf8);
}

long run_floor(const FloorTerminal &t, uint8_t ch, int n)
{
    int g = glyph_bytes(ch);
    long bytes = (long)n * g;
    if (ch == ' ' || ch == 0)
        bytes = std::min(bytes, (long)counted(n));
    if (n > 1 && t.repeat && (g == 1 || t.repeat_wide))
        bytes = std::min(bytes, (long)(g + counted(n - 1)));
    return bytes;
}

// Bytes of the SGR that goes from style `from` to `to` (16 colours).
long sgr_floor(uint32_t from, uint32_t to)
{
    uint32_t changed = (from ^ to) >> 8;
    int parts = 0, bytes = 3; // ESC [ ... m
    if (changed & 0x0F)
        parts++, bytes += 2;
    if (changed & 0x70)
        parts++, bytes += 2;
    if (changed & 0x80)
        parts++, bytes += (to & 0x8000) ? 1 : 2;
    return parts ? bytes + parts - 1 : 0;
}

struct Floor {
    long glyphs, with_colour;
};

Floor repaint_floor(const Sample &s, const FloorTerminal &t)
{
    Floor f = {0, 0};
    uint32_t style = RENDER_UNKNOWN;
    long pieces_utf8 = 0, pieces_set = 0; // the pieces since the last other glyph, both ways
    auto end_pieces = [&] {
        long bytes = t.switches ? std::min(pieces_utf8, pieces_set + t.switches) : pieces_utf8;
        f.glyphs += bytes;
        f.with_colour += bytes;
        pieces_utf8 = pieces_set = 0;
    };
    for (int r = 0; r < ROWS; r++)
        for (int c = 0; c < 80;) {
            const uint8_t *cell = &s.memory[r * 160 + c * 2];
            uint32_t key = render_cell_key(cell[0], cell[1], 0);
            int n = 1;
            while (c + n < 80 && render_cell_key(cell[2 * n], cell[2 * n + 1], 0) == key)
                n++;
            long glyphs = run_floor(t, (uint8_t)key, n);
            if (cp437_single_line[(uint8_t)key]) {
                pieces_utf8 += glyphs;
                pieces_set +=
                    1 + (n > 1 && t.repeat ? std::min((long)n - 1, (long)counted(n - 1)) : n - 1);
                glyphs = 0;
            } else if ((uint8_t)key != ' ') {
                end_pieces();
            }
            f.glyphs += glyphs;
            f.with_colour += glyphs;
            int blank = (uint8_t)key == ' ' && !(key & 0x8F00);
            uint32_t want =
                blank && style != RENDER_UNKNOWN ? (style & 0x8F00) | (key & 0x7000) : key & 0xFF00;
            if (style == RENDER_UNKNOWN)
                f.with_colour += 8; // the first style: foreground and background
            else
                f.with_colour += sgr_floor(style, want);
            style = want;
            c += n;
        }
    end_pieces();
    return f;
}

// ---- printing ------------------------------------------------------------------------

struct Column {
    const char *name;
    std::vector<long> bytes; // per sample
    int counted = 1;         // its kinds not below ncurses count against the goal
};

// Bytes of the kind's frames on one column, and their number.
long kind_bytes(const std::vector<Sample> &samples, const std::vector<long> &bytes, int kind,
                int *n)
{
    long sum = 0;
    *n = 0;
    for (size_t i = 0; i < samples.size(); i++)
        if (samples[i].kind == kind) {
            sum += bytes[i];
            ++*n;
        }
    return sum;
}

// The bytes table: each column's mean per frame and its ratio to ncurses.
// Returns the number of kinds where a column other than `except` is not
// below ncurses, the full repaint's kind left out when `but_repaint`.
int print_bytes_table(const std::vector<Sample> &samples, const std::vector<long> &curses,
                      const std::vector<Column> &columns, int but_repaint)
{
    std::printf("%-13s %6s %9s", "frame kind", "frames", "ncurses");
    for (const Column &c : columns)
        std::printf(" %16s", c.name);
    std::printf("\n");
    int above = 0;
    for (int k = 1; k < KINDS; k++) {
        int n;
        long theirs = kind_bytes(samples, curses, k, &n);
        if (n == 0)
            continue;
        std::printf("%-13s %6d %9.1f", kind_names[k], n, (double)theirs / n);
        for (const Column &c : columns) {
            long ours = kind_bytes(samples, c.bytes, k, &n);
            std::printf(" %10.1f %5.2f", (double)ours / n, (double)ours / theirs);
            above +=
                c.counted && ours >= theirs && !(but_repaint && (k == K_REPAINT || k == K_MAIN));
        }
        std::printf("\n");
    }
    return above;
}

const Sample *first_of(const std::vector<Sample> &samples, Kind kind, size_t *at)
{
    for (size_t i = 0; i < samples.size(); i++)
        if (samples[i].kind == kind) {
            *at = i;
            return &samples[i];
        }
    return nullptr;
}

// Per kind: the median over its keys of each key's own median.
struct CpuRow {
    Kind kind;
    size_t keys;
    double ours_us, curses_us;
};

CpuRow cpu_row(const std::vector<Sample> &samples, Kind kind, const std::vector<double> &ours,
               const std::vector<double> &theirs)
{
    std::vector<double> a, b;
    for (size_t i = 0; i < samples.size(); i++)
        if (samples[i].kind == kind && ours[i] >= 0 && theirs[i] >= 0) {
            a.push_back(ours[i]);
            b.push_back(theirs[i]);
        }
    return {kind, a.size(), median(a) / 1000, median(b) / 1000};
}

// Each sample's median, -1 where there is no figure.
std::vector<double> medians_of(const std::vector<std::vector<double>> &runs)
{
    std::vector<double> m;
    for (const std::vector<double> &r : runs)
        m.push_back(r.empty() ? -1 : median(r));
    return m;
}

std::string program_path(void)
{
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "";
    self[n] = 0;
    std::string path = std::string(self, std::strrchr(self, '/')) + "/mrvncfg";
    return access(path.c_str(), X_OK) == 0 ? path : "";
}

int goals_met = 1; // every goal printed so far was met

// One goal's line: the figure, the limit, and whether it was met.
void goal(const char *what, double value, double limit, int strictly)
{
    int met = strictly ? value < limit : value <= limit;
    goals_met &= met;
    std::printf("  %-52s %6.3f, %s %.2f: %s\n", what, value, strictly ? "below" : "at most", limit,
                met ? "met" : "NOT MET");
}

void goal_none(const char *what, int count)
{
    goals_met &= count == 0;
    std::printf("  %-52s %5d, none: %s\n", what, count, count == 0 ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    int list_visible = argc > 1 ? std::atoi(argv[1]) : ROWS - 6;
    run_program(list_visible);
    const std::vector<Sample> samples = std::move(run.samples);
    Measured theirs, theirs_set;
    std::vector<long> anchor =
        curses_bytes(samples, "xterm-256color", 0, CURSES_REPEATS, &theirs, &theirs_set);
    Replayed ours_render = run_ours_render_only(samples, run.caps, CURSES_REPEATS);
    RenderCaps no_rep = run.caps;
    no_rep.repeat = 0;
    Replayed ours_no_rep = run_ours_render_only(samples, no_rep, 1);
    RenderCaps any_rep = run.caps;
    any_rep.repeat_wide = 1;
    Replayed ours_any_rep = run_ours_render_only(samples, any_rep, 1);
    RenderCaps u8 = no_rep; // a description that says the set is ignored in UTF-8, without rep
    u8.line_set_utf8 = 0;
    Replayed ours_u8 = run_ours_render_only(samples, u8, 1);
    RenderCaps rgb = run.caps;
    rgb.truecolor = 1;
    Replayed ours_rgb = run_ours_render_only(samples, rgb, 1);

    std::vector<long> sent, sent_no_sync;
    for (const Sample &s : samples) {
        sent.push_back(s.bytes);
        sent_no_sync.push_back(s.bytes - 16L * s.frames);
    }
    std::printf("Bytes per frame, 80 x 25, frames of the real program (mean over the frames of a\n"
                "kind; each column's ratio to ncurses beside it)\n");
    int above = print_bytes_table(samples, anchor,
                                  {{"ncurses, set", theirs_set.bytes, 0},
                                   {"ours+sync", sent},
                                   {"ours", sent_no_sync},
                                   {"no REP", ours_no_rep.bytes},
                                   {"REP any", ours_any_rep.bytes},
                                   {"U8, no REP", ours_u8.bytes}},
                                  0);
    std::printf(
        "Both sides have what xterm-256color's description gives: 16 colours, REP, ECH, EL,\n"
        "scroll regions, insert and delete line, automatic margins, the line-drawing set\n"
        "through ESC ( 0 and ESC ( B with no U8 (so it works in UTF-8 mode too). ncurses\n"
        "draws the single-line box pieces either as Unicode characters or through its\n"
        "line-drawing set (acsc); the ncurses column is each frame's fewer bytes of the two,\n"
        "\"ncurses, set\" the second way alone. Ours sends runs of single lines through the set\n"
        "where that is shorter than their UTF-8, and wraps from the last column of a row to\n"
        "the next on 80 columns. ours+sync: every frame the program sent for the key, as sent\n"
        "where the terminal has synchronized output (16 bytes a frame that changes cells,\n"
        "which ncurses does not send); ours: the same without. REP repeats ASCII and the\n"
        "set's bytes only, as tmux does. \"no REP\": a terminal that has no REP, or does not\n"
        "answer the probe for it, against ncurses with REP; \"REP any\": one that showed at\n"
        "start-up that it repeats any character; \"U8, no REP\": a description that says the\n"
        "set is ignored in UTF-8 (tmux-256color, screen, linux) and has no REP. These three\n"
        "with sync, the frame shown at the next key only, as ncurses. ncurses is told only of\n"
        "the cells whose look changed (the foreground of a blank changing is not drawn by\n"
        "either side).\n\n");

    // 24-bit colour (COLORTERM=truecolor, often inherited inside tmux): our
    // writer then draws the exact VGA palette. Like with like is ncurses
    // drawing the same palette as 24-bit colours.
    const char *direct = direct_colour_terminal();
    int rgb_above = -1;
    if (direct) {
        Measured theirs_rgb, theirs_rgb_set;
        std::vector<long> rgb_anchor =
            curses_bytes(samples, direct, 1, 1, &theirs_rgb, &theirs_rgb_set);
        remove_direct_colour_terminal();
        std::printf("With 24-bit colour (the exact VGA palette on both sides, 38;2;r;g;b), bytes "
                    "per frame:\n");
        rgb_above = print_bytes_table(samples, rgb_anchor, {{"ours+sync", ours_rgb.bytes}}, 0);
        std::printf("\n");
    } else {
        std::printf("(no 24-bit terminal description for ncurses: tic failed; the 24-bit table is "
                    "left out)\n\n");
    }

    size_t repaint_at = 0;
    const Sample *repaint = first_of(samples, K_REPAINT, &repaint_at);
    double curses_repaint = (double)anchor[repaint_at];
    const int switches = 6; // ESC ( 0 and ESC ( B, as xterm-256color's description has them
    struct {
        const char *name;
        FloorTerminal t;
        const Replayed *ours;
    } floors[] = {
        {"REP for ASCII", {1, 0, switches}, &ours_render},
        {"no REP", {0, 0, switches}, &ours_no_rep},
        {"REP for every glyph", {1, 1, switches}, &ours_any_rep},
        {"U8, no REP", {0, 0, 0}, &ours_u8},
    };
    std::printf(
        "Full repaint of the real main screen: ncurses sends %.0f bytes (%ld through its\n"
        "line-drawing set). The floor, from its cells (glyphs, repeats and erases where\n"
        "shorter, single lines through the set with its switches where shorter; then + the\n"
        "SGR at each change of style along the rows; no cursor moves), and ours, each with\n"
        "its ratio to ncurses:\n",
        curses_repaint, theirs_set.bytes[repaint_at]);
    std::printf("%-20s %14s %14s %14s\n", "terminal", "glyphs", "+ colours", "ours+sync");
    double rep_repaint = ours_render.bytes[repaint_at] / curses_repaint;
    double no_rep_repaint = ours_no_rep.bytes[repaint_at] / curses_repaint;
    for (const auto &f : floors) {
        Floor fl = repaint_floor(*repaint, f.t);
        long ours = f.ours->bytes[repaint_at];
        std::printf("%-20s %8ld %5.2f %8ld %5.2f %8ld %5.2f\n", f.name, fl.glyphs,
                    fl.glyphs / curses_repaint, fl.with_colour, fl.with_colour / curses_repaint,
                    ours, ours / curses_repaint);
    }
    std::printf("\n");

    // Processor time per key: the writer alone on the same frames, then
    // the whole program through a pseudo-terminal.
    std::printf(
        "CPU per key, microseconds: each key's median of %d replays, then the median of the\n"
        "keys of a kind. A. The writer alone on the same frames, output to a file (ours:\n"
        "render_frame + the guard + write; ncurses: the changed cells put + doupdate):\n",
        CURSES_REPEATS);
    std::printf("%-13s %6s %10s %10s %7s\n", "key kind", "keys", "ours", "ncurses", "ratio");
    std::vector<double> ours_cpu = medians_of(ours_render.cpu_ns),
                        their_cpu = medians_of(theirs.cpu_ns);
    double help_ratio = 0;
    for (Kind k :
         {K_BAR, K_HELP_LINE, K_HELP_PAGE, K_TYPED, K_KEYS_SCROLL, K_PICKER_MOVE, K_COLOR_STEP}) {
        CpuRow r = cpu_row(samples, k, ours_cpu, their_cpu);
        std::printf("%-13s %6zu %10.2f %10.2f %7.2f\n", kind_names[k], r.keys, r.ours_us,
                    r.curses_us, r.ours_us / r.curses_us);
        if (k == K_HELP_LINE)
            help_ratio = r.ours_us / r.curses_us;
    }

    std::string program = program_path();
    if (program.empty()) {
        std::printf("B. (no program mrvncfg beside this benchmark: the pseudo-terminal table is "
                    "left out)\n");
    } else if (run_ns(getpid()) < 0) {
        std::printf("B. (/proc/PID/schedstat is missing: the pseudo-terminal table is left out)\n");
    } else {
        run.samples.clear();
        run.file = std::tmpfile();
        run_main_session(pty_session_steps);
        end_step(); // the frame after the last key, the program gone
        std::fclose(run.file);
        if (run.next != run.steps.size())
            std::fprintf(stderr, "render_bench: the session ended before its last key\n");
        std::vector<Step> steps = run.steps;
        std::vector<Sample> keyed = std::move(run.samples);
        std::vector<std::vector<double>> ours_runs, curses_runs;
        pty_sessions(steps, program.c_str(), keyed, &ours_runs, &curses_runs);
        std::vector<double> ours = medians_of(ours_runs), curses = medians_of(curses_runs);
        std::printf(
            "B. Through a pseudo-terminal of 80 x 25 (TERM=xterm-256color, a terminal that\n"
            "answers no query), the child's own time, kernel included, from the key written\n"
            "to the frame read; ours: %s itself; ncurses: wgetch, then the\n"
            "frame's changed cells put + doupdate. %d sessions of each, side by side:\n",
            program.c_str(), PTY_RUNS);
        std::printf("%-14s %-13s %6s %10s %10s %7s\n", "screen", "key kind", "keys", "ours",
                    "ncurses", "ratio");
        const struct {
            const char *screen;
            Kind kind;
        } rows[] = {{"main menu", K_BAR},         {"help", K_HELP_LINE},
                    {"key bindings", K_KEYS_BAR}, {"key bindings", K_KEYS_SCROLL},
                    {"picker", K_PICKER_MOVE},    {"colour editor", K_COLOR_STEP}};
        for (const auto &row : rows) {
            CpuRow r = cpu_row(keyed, row.kind, ours, curses);
            std::printf("%-14s %-13s %6zu %10.2f %10.2f %7.2f\n", row.screen, kind_names[row.kind],
                        r.keys, r.ours_us, r.curses_us, r.ours_us / r.curses_us);
        }
    }

    std::printf("\nGoals, each against ncurses in this run:\n");
    goal_none("bytes, 16 colours: kinds not below ncurses", above);
    if (rgb_above >= 0)
        goal_none("bytes, 24-bit colour: kinds not below ncurses", rgb_above);
    goal("full repaint, bytes, a terminal without REP", no_rep_repaint, 0.92, 0);
    goal("full repaint, bytes, REP for ASCII", rep_repaint, 0.88, 1);
    goal("CPU per help line, the writer alone (table A)", help_ratio, 0.35, 0);

    std::printf(
        "\nWhat this leaves out:\n"
        "- Table A compares the writers alone: no program, no key decoding, no terminal. Table B\n"
        "  has ours do more than ncurses: the program's own work for the key (the selector, the\n"
        "  windows drawn into the shadow screen) and our key decoder; ncurses only reads the key\n"
        "  and draws the frame it is handed.\n"
        "- ncurses is told TERM=xterm-256color (its terminfo: bce, csr, il/dl, indn/rin, rep, am,\n"
        "  acsc with smacs/rmacs; no synchronized output). Its CPU figures are of the pieces "
        "drawn\n"
        "  as Unicode, the way that sends fewer bytes on nearly every frame. The Linux console is\n"
        "  not measured. The 24-bit table is one replay of each side, bytes only.\n"
        "- In the bytes table, ncurses and the \"no REP\", \"REP any\" and \"U8, no REP\" columns "
        "draw\n"
        "  only the frame shown when the next key is awaited; ours+sync sends every frame the\n"
        "  program presents on the way (all counted).\n"
        "- Whether a terminal shows the set's pieces as the same glyphs is not measured here (the\n"
        "  tests compare the cells, tests/e2e/line_drawing.sh in tmux). Where TERM's description\n"
        "  says U8 (tmux-256color, screen, linux), no set is used in UTF-8: see \"U8, no REP\".\n"
        "- The virtual clock moves only where the script says so (\"clock tick\"): the\n"
        "  status clock's frame is counted on the main menu alone. In table B the real clock\n"
        "  runs: a key that meets the second's repaint costs more (the medians keep it out).\n"
        "- Output in table A goes to a file: no terminal parses it, no network carries it. CPU\n"
        "  is one core's, and varies with the machine's other load.\n");
    std::printf("\nEvery goal met: %s\n", goals_met ? "yes" : "NO");
    return 0;
}
