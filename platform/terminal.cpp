// The terminal front end: raw mode and the alternate screen on /dev/tty,
// frames through the ANSI writer, keys through the key decoder, the bell for
// tones, the real clock, and the signal handlers that give the terminal back.
#include "platform/terminal.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>

#include "platform/cp437.h"
#include "platform/forced_end.h"
#include "platform/frontend.h"
#include "platform/key_decoder.h"
#include "platform/locale_charset.h"
#include "platform/mouse.h"
#include "platform/pc.h"
#include "platform/terminal_answers.h"
#include "platform/terminal_render.h"
#include "platform/terminfo_caps.h"

void (*terminal_raw_bytes_hook)(const uint8_t *bytes, size_t n); // the key diagnostic's view
int terminal_no_mouse; // --no-mouse: the terminal keeps the mouse for itself

namespace {

constexpr int ESC_TIMEOUT_MS = 100;    // a lone ESC is the Esc key after this (ESCDELAY overrides)
constexpr int ANSWER_TIMEOUT_MS = 200; // longest wait for the terminal to answer a query
// A forced end not finished this long after the signal is done at once.
constexpr unsigned END_WATCHDOG_S = 10;

// Shared with the signal handlers; everything they need is prepared here.
int tty_fd = -1;                       // /dev/tty, open for the whole run
struct termios saved_termios;          // the settings found, given back at the end
struct termios raw_termios;            // ours, taken again after a stop
volatile sig_atomic_t terminal_active; // set up and not yet given back
volatile sig_atomic_t stopped_by_us;   // SIGTSTP gave it back; SIGCONT takes it again
volatile sig_atomic_t resized;         // SIGWINCH came: the main flow reads the size
volatile sig_atomic_t repaint_all;     // the screen was set up again: draw every cell
volatile sig_atomic_t end_signal;      // SIGTERM or SIGHUP that asked for the forced end

struct Bytes {
    char data[160];
    size_t len;
};
Bytes setup_bytes;      // alternate screen, keypad, key and mouse reporting, hidden cursor, clear
Bytes keys_off_bytes;   // first part of the give-back: the key- and mouse-reporting modes
Bytes screen_off_bytes; // second part: attributes, cursor, normal screen

// The main flow's own state.
int linux_console;                   // no queries; console tones and cursor shapes
int mouse_reports;                   // the terminal is asked for mouse reports
int term_rows = 25, term_cols = 80;  // terminal size as last read
RenderState shown;                   // what the terminal shows
RenderCaps caps;                     // what the terminal can do
std::string frame_bytes;             // one frame's output, kept to reuse its room
KeyDecoder decoder;                  // terminal bytes to PC key strokes
uint64_t pending_since;              // when the decoder began holding an unfinished sequence
int esc_timeout_ms = ESC_TIMEOUT_MS; // how long an unfinished sequence may wait for its rest
// Rows needed, terminal width and height of the size notice; [0] = 0: none.
int notice_for[3];
int speaker_on;             // the bell rings only on the way to on
AnswerScan answers;         // the terminal's answers, taken out of the input
TerminfoCaps terminfo;      // what the terminfo database says about TERM
LocaleCharset charset;      // the locale's character set
RenderCharset glyphs;       // screen characters in it, where it is not UTF-8
InputCharset typed_charset; // keys typed in it, to UTF-8 for the decoder
char refusal[200];          // why the terminal cannot be drawn on, "" if it can

// ---- signal-safe pieces ----------------------------------------------------

void add(Bytes *b, const char *s)
{
    size_t n = std::strlen(s);
    if (b->len + n <= sizeof b->data) {
        std::memcpy(b->data + b->len, s, n);
        b->len += n;
    }
}

// Short writes and interrupted writes are carried on; a dead terminal ends it.
void write_raw(const char *data, size_t len)
{
    while (len > 0) {
        ssize_t n = write(tty_fd, data, len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        len -= (size_t)n;
    }
}

void write_bytes(const Bytes &b) { write_raw(b.data, b.len); }

// The give-back a signal handler can do: only write, ioctl and tcsetattr.
// TCSAFLUSH throws away input that arrived, which stands in for the drain.
void give_back_now(void)
{
    if (!terminal_active)
        return;
    terminal_active = 0;
    write_bytes(keys_off_bytes);
    write_bytes(screen_off_bytes);
    if (linux_console)
        ioctl(tty_fd, KIOCSOUND, 0);
    tcsetattr(tty_fd, TCSAFLUSH, &saved_termios);
}

// Taken again after a stop, the size is read anew: a resize while the shell
// had the terminal sent its SIGWINCH to the shell, not to us.
void take_terminal(void)
{
    tcsetattr(tty_fd, TCSADRAIN, &raw_termios);
    write_bytes(setup_bytes);
    terminal_active = 1;
    resized = 1;
    repaint_all = 1;
}

// SIGQUIT and the crash signals: installed with
// SA_RESETHAND and SA_NODEFER, so raising the signal again gets the default
// action at once (and a core dump where that is the default).
void on_fatal_signal(int sig)
{
    give_back_now();
    raise(sig);
}

// A forced end that cannot wait for the main flow: the terminal is given
// back here and the signal ends the program with its default action.
[[noreturn]] void end_now(int sig)
{
    give_back_now();
    end_by_signal(sig);
}

// SIGTERM and SIGHUP: the main flow, woken through the pipe, keeps the
// unsaved work and ends. Should it not be done within END_WATCHDOG_S (stuck
// in a call that does not come back), the end is done here, as for the
// other fatal signals. A hang-up often comes twice (from the kernel and
// from the terminal program): a repeat changes nothing, so that it cannot
// cut the copy short.
void on_end_signal(int sig)
{
    if (forced_end_pending())
        return;
    end_signal = sig;
    forced_end_request(sig == SIGHUP ? FORCED_HANGUP : FORCED_TERMINATE);
    alarm(END_WATCHDOG_S);
}

void on_watchdog(int) { end_now(end_signal ? (int)end_signal : SIGTERM); }

void on_stop(int sig)
{
    int saved_errno = errno;
    if (terminal_active) {
        give_back_now();
        stopped_by_us = 1;
    }
    struct sigaction dfl = {}, ours = {};
    dfl.sa_handler = SIG_DFL;
    sigaction(sig, &dfl, &ours);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig); // stops here until SIGCONT
    // The kernel does not stop an orphaned process group (a program that a
    // terminal runs without a job-control shell): carry on where we were.
    if (stopped_by_us) {
        stopped_by_us = 0;
        take_terminal();
    }
    sigaction(sig, &ours, nullptr);
    errno = saved_errno;
}

// A continue that no stop of ours came before (SIGSTOP cannot be caught)
// finds the key-reporting modes still on: they are undone before the set-up,
// since the kitty flags are a stack and the end pops them only once.
void on_continue(int)
{
    int saved_errno = errno;
    if (terminal_active && !stopped_by_us)
        write_bytes(keys_off_bytes);
    if (stopped_by_us || terminal_active) {
        stopped_by_us = 0;
        take_terminal();
    }
    errno = saved_errno;
}

void on_resize(int) { resized = 1; }

void handle(int sig, void (*handler)(int), int flags)
{
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sa.sa_flags = flags;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

void install_signal_handlers(void)
{
    static char alt_stack[64 * 1024]; // lets the crash handler run after a stack overflow
    stack_t ss = {};
    ss.ss_sp = alt_stack;
    ss.ss_size = sizeof alt_stack;
    sigaltstack(&ss, nullptr);
    static const int fatal[] = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
    for (int sig : fatal)
        handle(sig, on_fatal_signal, SA_RESETHAND | SA_NODEFER | SA_ONSTACK);
    handle(SIGTERM, on_end_signal, 0); // no SA_RESTART: the wait wakes up
    handle(SIGHUP, on_end_signal, 0);
    handle(SIGALRM, on_watchdog, 0);
    handle(SIGTSTP, on_stop, 0);
    handle(SIGCONT, on_continue, SA_RESTART);
    handle(SIGWINCH, on_resize, 0); // no SA_RESTART: a waiting poll wakes up
    handle(SIGINT, SIG_IGN, 0);     // Ctrl+C is a key; from outside it is ignored
}

// ---- set-up ----------------------------------------------------------------

// Whether the terminal can report the mouse (its description has kmous; the
// Linux console's reports come through its mouse daemon, in the older form),
// and the user lets it.
int terminal_reports_mouse(void) { return terminfo.mouse && !terminal_no_mouse; }

void prepare_bytes(void)
{
    add(&setup_bytes, "\x1b[?1049h\x1b=");
    if (!linux_console)
        add(&setup_bytes, KEY_REPORTING_ON);
    if (mouse_reports)
        add(&setup_bytes, MOUSE_REPORTING_ON);
    add(&setup_bytes, "\x1b[?25l\x1b[0m\x1b[H\x1b[2J");
    // Frames may switch the line-drawing set in and out (outside UTF-8, and
    // in UTF-8 for runs of single lines): it is made ready (G1) and each
    // end puts the plain set back.
    int line_set_used = caps.charset || render_lines_in_utf8(&caps);
    if (line_set_used) {
        add(&setup_bytes, "\x0f\x1b(B");
        if (caps.line_set == LINE_SET_SHIFT)
            add(&setup_bytes, "\x1b)0");
    }

    // CAN first: it cuts off a sequence that a signal interrupted. The
    // mouse goes quiet before the drain, so no report reaches the shell.
    add(&keys_off_bytes, "\x18\x1b[?2026l");
    if (!linux_console)
        add(&keys_off_bytes, KEY_REPORTING_OFF);
    if (mouse_reports)
        add(&keys_off_bytes, MOUSE_REPORTING_OFF);
    add(&keys_off_bytes, "\x1b>");

    // A frame cut off by a signal may have left a scroll region set, or
    // the line-drawing set switched in.
    add(&screen_off_bytes, "\x1b[r\x1b[0m");
    if (line_set_used)
        add(&screen_off_bytes, "\x0f\x1b(B");
    // The console has no alternate screen: leave it clean at least.
    add(&screen_off_bytes,
        linux_console ? "\x1b[?0c\x1b[?25h\x1b[H\x1b[2J" : "\x1b[0 q\x1b[?25h\x1b[?1049l");
}

void make_raw(void)
{
    raw_termios = saved_termios;
    raw_termios.c_iflag &=
        ~(tcflag_t)(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP | INPCK | PARMRK);
    raw_termios.c_oflag &= ~(tcflag_t)OPOST;
    raw_termios.c_lflag &= ~(tcflag_t)(ECHO | ICANON | ISIG | IEXTEN);
    raw_termios.c_cflag |= CS8;
    raw_termios.c_cc[VMIN] = 1;
    raw_termios.c_cc[VTIME] = 0;
}

void read_size(void)
{
    struct winsize ws;
    if (ioctl(tty_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        term_cols = ws.ws_col;
        term_rows = ws.ws_row;
    }
}

// Slow links split escape sequences more widely: ESCDELAY (milliseconds,
// the variable curses programs read too) sets the wait for a lone ESC.
void choose_esc_timeout(void)
{
    const char *value = std::getenv("ESCDELAY");
    long ms = value && *value ? std::strtol(value, nullptr, 10) : ESC_TIMEOUT_MS;
    esc_timeout_ms = ms < 1 ? 1 : ms > 2000 ? 2000 : (int)ms;
}

// The terminal's line-drawing set has the single-line pieces at the VT100
// bytes: UTF-8 frames send those bytes for them, whatever else acsc holds.
int single_lines_as_vt100(void)
{
    for (char vt : cp437_single_line)
        if (vt && terminfo_acs_char(&terminfo, vt) != vt)
            return 0;
    return 1;
}

// What terminfo says about TERM, COLORTERM, NO_COLOR (set and not empty:
// no colours, the convention many programs follow) and the locale.
// REP only where terminfo has it until the start-up probe answers; the
// Linux console is not probed, and its REP is not relied on.
void choose_caps(void)
{
    const char *colorterm = std::getenv("COLORTERM");
    const char *no_color = std::getenv("NO_COLOR");
    caps.truecolor =
        terminfo.rgb ||
        (colorterm && (!std::strcmp(colorterm, "truecolor") || !std::strcmp(colorterm, "24bit")));
    caps.no_colour = terminfo.colors == 0 || (no_color && *no_color);
    caps.repeat = !linux_console && terminfo.rep;
    caps.sync_output = 0; // until the terminal says it has it
    caps.console_cursor = linux_console;
    caps.line_set = terminfo_line_set(&terminfo);
    caps.line_set_utf8 = caps.line_set != LINE_SET_NONE && !terminfo.u8 && single_lines_as_vt100();
    caps.auto_margins = terminfo.am;
    caps.charset = nullptr;
    if (!charset.utf8) {
        locale_glyphs_build(charset.name, &terminfo, &glyphs);
        caps.charset = &glyphs;
    }
    input_charset_open(&typed_charset, charset.name);
}

// TERM's value as it may be printed: no control character of its own
// reaches the terminal through the message.
void printable_term(const char *term, char *out, size_t size)
{
    size_t n = 0;
    for (; *term && n + 1 < size; term++)
        out[n++] = *term > 0x20 && *term < 0x7F ? *term : '?';
    out[n] = '\0';
}

// A terminal that cannot place the cursor or clear the screen shows the
// editor as garbage: it is refused before anything is sent to it. Returns
// 1 when it may be used, else fills `refusal`.
int terminal_type_usable(void)
{
    const char *term = std::getenv("TERM");
    if (terminfo_read(term, &terminfo) && terminfo_can_draw(&terminfo))
        return 1;
    char name[48];
    printable_term(term ? term : "", name, sizeof name);
    const char *advice = "set TERM to your terminal's type (for example xterm-256color)";
    if (!term || !*term)
        std::snprintf(refusal, sizeof refusal, "mrvncfg: TERM is not set; %s", advice);
    else if (!terminfo.found)
        std::snprintf(refusal, sizeof refusal,
                      "mrvncfg: TERM=%s is not in the terminfo database; %s", name, advice);
    else
        std::snprintf(refusal, sizeof refusal,
                      "mrvncfg: TERM=%s cannot place the cursor or clear the screen; %s", name,
                      advice);
    return 0;
}

// The terminal's size goes into the BIOS data area, so that only a 43- or
// 50-row terminal starts in those line counts (with the 8-line font they
// need and, for 43 rows, 350 scan lines).
void report_size_to_bios(void)
{
    int rows = term_rows > 255 ? 255 : term_rows;
    pc.rows_minus_one = (uint8_t)(rows - 1);
    if (rows == 43 || rows == 50) {
        pc.char_height = 8;
        pc.pending_scan_lines = rows == 43 ? 1 : 2;
        pc.video_flags = (uint8_t)((pc.video_flags & ~0x90) | (rows == 43 ? 0x00 : 0x10));
    }
}

uint64_t clock_ms(clockid_t clock)
{
    struct timespec ts;
    clock_gettime(clock, &ts);
    return (uint64_t)ts.tv_sec * 1000 + (uint64_t)ts.tv_nsec / 1000000;
}

// ---- input -------------------------------------------------------------------

// Keys the terminal has sent and the program has not yet asked for. A paste,
// fast typing or a script arrives in one burst; handed to the BIOS buffer
// all at once, everything after the first key would be dropped as typed
// ahead (or lost past the 16 places of the buffer). They go over one at a
// time, when the program really waits for a key, as typed at that moment.
std::deque<DecodedKey> typed_keys;
constexpr size_t TYPED_KEYS_MAX = 65536; // a runaway paste is cut here

constexpr uint16_t CTRL_C_PAIR = 0x2E03;

void deliver(const DecodedKey *keys, int n)
{
    // Keys typed while the size notice hides the picture would act blind;
    // only Ctrl+C, which the notice offers as the way out, is heard: the
    // wait that read it ends the program, keeping unsaved work.
    if (notice_for[0]) {
        for (int i = 0; i < n; i++)
            if (keys[i].bios == CTRL_C_PAIR)
                forced_end_request(FORCED_SIZE_NOTICE);
        return;
    }
    for (int i = 0; i < n && typed_keys.size() < TYPED_KEYS_MAX; i++)
        typed_keys.push_back(keys[i]);
}

// One typed key, or one mouse event, into the empty BIOS buffer.
void hand_over_key(void)
{
    if (pc.key_count > 0 || typed_keys.empty())
        return;
    const DecodedKey &key = typed_keys.front();
    if (key.bios == MOUSE_KEY_PAIR)
        pc_push_mouse_event(key.mouse);
    else
        pc_push_key(key.bios, key.shift);
    typed_keys.pop_front();
}

void feed(const uint8_t *bytes, size_t n)
{
    if (terminal_raw_bytes_hook)
        terminal_raw_bytes_hook(bytes, n);
    if (linux_console) {
        int shift = console_shift_flags(tty_fd);
        decoder.console_shift = (uint8_t)(shift < 0 ? 0 : shift);
        // the keypad's sequences are ESC O and a letter: NumLock only
        // matters when an O came (an unknown state keeps the digits)
        if (memchr(bytes, 'O', n))
            decoder.console_numlock = (uint8_t)(console_numlock_state(tty_fd) != 0);
    }
    DecodedKey keys[257];
    while (n > 0) {
        size_t chunk = n > 256 ? 256 : n;
        deliver(keys, key_decoder_feed(&decoder, bytes, chunk, keys, (int)chunk + 1));
        bytes += chunk;
        n -= chunk;
    }
    if (key_decoder_pending(&decoder))
        pending_since = clock_ms(CLOCK_MONOTONIC);
}

// The terminal went away: end as on a hang-up.
void terminal_lost(void) { raise(SIGHUP); }

void read_input(void)
{
    uint8_t buf[INPUT_CHARSET_CHUNK];
    ssize_t n = read(tty_fd, buf, sizeof buf);
    if (n > 0) {
        size_t keys = answer_scan_feed(&answers, buf, (size_t)n, buf);
        if (answers.sync_output >= 0)
            caps.sync_output = answers.sync_output;
        if (answers.repeat >= 0)
            caps.repeat = !linux_console && answers.repeat;
        if (answers.repeat_wide >= 0)
            caps.repeat_wide = answers.repeat_wide;
        if (keys > 0 && typed_charset.cd) {
            uint8_t utf8[4 * (INPUT_CHARSET_CHUNK + 8)];
            feed(utf8, input_charset_convert(&typed_charset, buf, keys, utf8, sizeof utf8));
        } else if (keys > 0) {
            feed(buf, keys);
        }
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        terminal_lost();
}

int ms_until_flush(void)
{
    int64_t left = (int64_t)(pending_since + esc_timeout_ms) - (int64_t)clock_ms(CLOCK_MONOTONIC);
    return left < 0 ? 0 : (int)left;
}

void flush_if_stale(void)
{
    if (key_decoder_pending(&decoder) && ms_until_flush() == 0) {
        DecodedKey keys[4];
        deliver(keys, key_decoder_flush(&decoder, keys, 4));
    }
}

// ---- answers to queries ----------------------------------------------------------

// Finds an answer that starts with prefix, goes on with digits, ';' and '$'
// and ends with final. Returns its position (npos when absent) and length.
size_t find_answer(const std::string &s, const char *prefix, char final, size_t *len)
{
    for (size_t at = s.find(prefix); at != std::string::npos; at = s.find(prefix, at + 1)) {
        size_t j = at + std::strlen(prefix);
        while (j < s.size() && (std::strchr("0123456789;$", s[j]) && s[j] != '\0'))
            j++;
        if (j < s.size() && s[j] == final) {
            *len = j + 1 - at;
            return at;
        }
    }
    return std::string::npos;
}

// Reads until the answer ending in final arrives or the time is up; what
// was read comes back in got.
void collect_answer(std::string *got, const char *prefix, char final)
{
    uint64_t deadline = clock_ms(CLOCK_MONOTONIC) + ANSWER_TIMEOUT_MS;
    size_t len;
    while (find_answer(*got, prefix, final, &len) == std::string::npos) {
        int64_t left = (int64_t)deadline - (int64_t)clock_ms(CLOCK_MONOTONIC);
        struct pollfd p = {tty_fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, (int)left) <= 0)
            break;
        char buf[256];
        ssize_t n = read(tty_fd, buf, sizeof buf);
        if (n <= 0)
            break;
        got->append(buf, (size_t)n);
    }
}

// Asks whether synchronized output exists, without waiting: frames go out
// without it until the answer comes in with the keys (read_input). A
// terminal that does not know the question stays silent, and so the mode
// stays off.
void probe_terminal(void)
{
    answer_scan_start(&answers);
    if (linux_console)
        return;
    // A character repeated three times, then where the cursor stands: on
    // column 5 the terminal repeats it. On row 2 a hyphen: whether REP
    // works at all. On row 3, in a UTF-8 locale, a bullet: whether it
    // repeats multi-byte characters too (a terminal that draws the bullet
    // two columns wide stands elsewhere, with or without the repeat). The
    // answers are read with the keys, like the one about synchronized
    // output. They come in the plain form, which on row 1 would read as
    // Ctrl+F3 (ESC [ 1 ; 5 R), while ESC [ 2 ; 5 R and ESC [ 3 ; 5 R are
    // no keys. Until the answer comes, REP is used only where terminfo
    // says the terminal has it.
    static const char rep_query[] = "\x1b[2H-\x1b[3b\x1b[6n";
    static const char wide_query[] = "\x1b[3H\xe2\x80\xa2\x1b[3b\x1b[6n";
    static const char wipe[] = "\x1b[2H\x1b[K\x1b[3H\x1b[K\x1b[H";
    write_raw(rep_query, sizeof rep_query - 1);
    if (charset.utf8)
        write_raw(wide_query, sizeof wide_query - 1);
    write_raw(wipe, sizeof wipe - 1);
    write_raw(SYNC_OUTPUT_QUERY, std::strlen(SYNC_OUTPUT_QUERY));
}

// A status request answered, or the time up: what the terminal still had
// to say must not reach the shell.
void drain_input(void)
{
    static const char status_request[] = "\x1b[5n";
    write_raw(status_request, sizeof status_request - 1);
    std::string got;
    collect_answer(&got, "\x1b[", 'n');
}

// ---- output --------------------------------------------------------------------

void send_frame(void)
{
    if (frame_bytes.empty())
        return;
    render_guard(&frame_bytes, caps.charset, render_lines_in_utf8(&caps));
    write_raw(frame_bytes.data(), frame_bytes.size());
    frame_bytes.clear();
}

void start_over(void)
{
    render_invalidate(&shown);
    frame_bytes.append("\x1b[0m\x1b[H\x1b[2J");
    notice_for[0] = 0;
}

void take_flags(void)
{
    if (resized) {
        resized = 0;
        read_size();
        start_over();
    }
    if (repaint_all) {
        repaint_all = 0;
        start_over();
    }
}

int presented_rows(void)
{
    int rows = pc_text_rows();
    return rows < 1 ? 1 : rows > RENDER_ROWS ? RENDER_ROWS : rows;
}

void show_size_notice(int rows)
{
    if (notice_for[0] == rows && notice_for[1] == term_cols && notice_for[2] == term_rows)
        return;
    render_invalidate(&shown);
    frame_bytes.append("\x1b[0m\x1b[?25l\x1b[H\x1b[2J");
    render_size_notice(rows, term_cols, term_rows, &frame_bytes);
    typed_keys.clear(); // typed for a picture that is no longer shown
    notice_for[0] = rows;
    notice_for[1] = term_cols;
    notice_for[2] = term_rows;
}

// What the last frame showed besides video memory; with video memory not
// written since, the same values mean the frame would send nothing.
struct {
    int rows;
    uint8_t mode, cursor_row, cursor_col, cursor_start, cursor_end;
} presented;

int nothing_to_present(void)
{
    int written = pc_take_video_written();
    int same = presented.rows == presented_rows() && presented.mode == pc.video_mode &&
               presented.cursor_row == pc.cursor_row && presented.cursor_col == pc.cursor_col &&
               presented.cursor_start == pc.cursor_start && presented.cursor_end == pc.cursor_end;
    presented = {presented_rows(), pc.video_mode,   pc.cursor_row,
                 pc.cursor_col,    pc.cursor_start, pc.cursor_end};
    return !written && same && !resized && !repaint_all;
}

void terminal_present(void)
{
    if (!terminal_active || nothing_to_present())
        return;
    take_flags();
    int rows = presented_rows();
    if (term_cols < RENDER_COLS || term_rows < rows) {
        show_size_notice(rows);
    } else {
        if (notice_for[0])
            start_over();
        RenderFrame f = {pc_visible_page(), rows,          pc.video_mode == 7,
                         pc.cursor_row,     pc.cursor_col, pc.cursor_start,
                         pc.cursor_end};
        caps.term_cols = term_cols;
        render_frame(&shown, &caps, &f, &frame_bytes);
    }
    send_frame();
}

int terminal_poll_input(int timeout_ms)
{
    if (!terminal_active) {
        poll(nullptr, 0, timeout_ms);
        return pc.key_count > 0;
    }
    // A key already typed is answered at once; only a wait with a time-out
    // (the program really waiting) takes one.
    int wait = timeout_ms > 0 && !typed_keys.empty() ? 0 : timeout_ms;
    if (key_decoder_pending(&decoder) && ms_until_flush() < wait)
        wait = ms_until_flush();
    struct pollfd p[2] = {{tty_fd, POLLIN, 0}, {forced_end_wake_fd(), POLLIN, 0}};
    if (forced_end_pending())
        wait = 0;
    if (poll(p, 2, wait) > 0) {
        if (p[0].revents & POLLIN)
            read_input();
        else if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL))
            terminal_lost();
    }
    flush_if_stale();
    if (timeout_ms > 0)
        hand_over_key();
    return pc.key_count > 0;
}

// Reads what the terminal has sent, so that a key typed during a tone is
// seen, but leaves every key where it is.
int terminal_keys_typed_ahead(void)
{
    terminal_poll_input(0);
    return !typed_keys.empty();
}

uint64_t terminal_now_ms(void) { return clock_ms(CLOCK_MONOTONIC); }

// The exact second: time() may still give the last one for a few
// milliseconds after the boundary, which would wake the idle wait again.
int64_t terminal_local_epoch_seconds(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    time_t now = ts.tv_sec;
    struct tm local;
    localtime_r(&now, &local);
    return (int64_t)now + local.tm_gmtoff;
}

// The console can play the real frequency; elsewhere the bell rings once
// for an alert: the tones of one sequence follow each other closely, and a
// bell for each would ring two to six times for one refused key.
constexpr uint64_t BELL_GAP_MS = 400;

void terminal_speaker(unsigned frequency)
{
    static uint64_t last_bell_ms; // when the bell last rang
    int played =
        linux_console && ioctl(tty_fd, KIOCSOUND, frequency ? 1193180 / frequency : 0) == 0;
    if (!played && frequency && !speaker_on) {
        uint64_t now = clock_ms(CLOCK_MONOTONIC);
        if (last_bell_ms == 0 || now - last_bell_ms >= BELL_GAP_MS)
            write_raw("\a", 1);
        last_bell_ms = now;
    }
    speaker_on = frequency != 0;
}

void terminal_sleep_ms(int ms)
{
    struct timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR && !forced_end_pending()) {
    }
}

void terminal_shutdown(void) { terminal_restore(); }

const FrontEnd terminal_front_end = {
    .present = terminal_present,
    .poll_input = terminal_poll_input,
    .now_ms = terminal_now_ms,
    .local_epoch_seconds = terminal_local_epoch_seconds,
    .speaker = terminal_speaker,
    .shutdown = terminal_shutdown,
    .sleep_ms = terminal_sleep_ms,
    .keys_typed_ahead = terminal_keys_typed_ahead,
};

} // namespace

void terminal_restore(void)
{
    if (!terminal_active)
        return;
    // A signal in the middle would find half a give-back: hold them.
    sigset_t hold, old;
    sigemptyset(&hold);
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH})
        sigaddset(&hold, sig);
    sigprocmask(SIG_BLOCK, &hold, &old);
    write_bytes(keys_off_bytes);
    drain_input();
    terminal_active = 0;
    write_bytes(screen_off_bytes);
    if (linux_console && speaker_on)
        ioctl(tty_fd, KIOCSOUND, 0);
    tcsetattr(tty_fd, TCSADRAIN, &saved_termios);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

const char *frontend_terminal_refusal(const char *otherwise)
{
    return refusal[0] ? refusal : otherwise;
}

TerminalFindings terminal_findings(void)
{
    const char *no_color = std::getenv("NO_COLOR");
    TerminalFindings f = {};
    f.term = std::getenv("TERM");
    f.colors = terminfo.colors;
    f.no_color = no_color && *no_color;
    f.truecolor = caps.truecolor && !caps.no_colour;
    f.rep = caps.repeat;
    f.rep_answered = answers.repeat >= 0;
    f.line_set = caps.line_set;
    f.line_set_used = caps.charset ? 1 : render_lines_in_utf8(&caps) ? 2 : 0;
    f.u8 = terminfo.u8;
    f.charset = charset.name;
    return f;
}

int frontend_use_terminal(void)
{
    refusal[0] = '\0';
    if (!terminal_type_usable())
        return 0;
    tty_fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty_fd < 0)
        return 0;
    if (tcgetattr(tty_fd, &saved_termios) != 0) {
        close(tty_fd);
        tty_fd = -1;
        return 0;
    }
    linux_console = console_shift_flags(tty_fd) >= 0;
    locale_charset_read(&charset);
    choose_caps();
    mouse_reports = terminal_reports_mouse();
    make_raw();
    prepare_bytes();
    read_size();
    choose_esc_timeout();
    key_decoder_init(&decoder, esc_timeout_ms);
    key_decoder_set_linux_console(&decoder, linux_console);
    // Shift+Tab and keypad 5 as the terminal's description gives them (kcbt
    // and kb2): the console's ESC TAB and CSI G; the usual forms elsewhere.
    key_decoder_set_terminal_keys(&decoder, terminfo.kcbt[0] ? terminfo.kcbt : nullptr,
                                  terminfo.kb2[0] ? terminfo.kb2 : nullptr);
    render_invalidate(&shown);
    frontend = terminal_front_end;
    pc_reset();
    mouse_set_present(mouse_reports);
    report_size_to_bios();
    pc_sync_clock((int)(clock_ms(CLOCK_REALTIME) % 1000));
    forced_end_setup();
    install_signal_handlers();
    std::atexit(terminal_restore);
    take_terminal();
    probe_terminal();
    return 1;
}
