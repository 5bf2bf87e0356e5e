// The key diagnostic: a scrolling list of the keys pressed, drawn into video
// memory like every other screen of the program.
#include "shell/key_diagnostic.h"

#include <cstdio>
#include <cstring>

#include "platform/frontend.h"
#include "platform/key_decoder.h"
#include "platform/mouse.h"
#include "platform/pc.h"
#include "platform/terminal.h"

namespace {

constexpr int COLS = 80;
constexpr int FIRST_LOG_ROW = 3;
constexpr int BYTES_SHOWN = 64;         // raw bytes kept for one line
constexpr uint8_t TEXT_ATTR = 0x07;     // light grey on black
constexpr uint8_t HEADER_ATTR = 0x0F;   // bright white
constexpr uint64_t LONE_BYTES_MS = 600; // bytes with no key after this long get a line of their own

int next_log_row = FIRST_LOG_ROW; // row the next line of the list goes to

// Bytes read from the terminal since the last line was shown.
struct {
    uint8_t bytes[BYTES_SHOWN];
    size_t count;      // bytes kept
    size_t dropped;    // bytes beyond what is kept
    uint64_t since_ms; // when the first of them came
} raw;

// KeyCodes with names of their own; the others are built from their parts.
// clang-format off
const struct {
    KeyCode code;
    const char *name;
} named_codes[] = {
    {KEY_BACKSPACE, "Backspace"},  {KEY_TAB, "Tab"},           {KEY_ENTER, "Enter"},
    {KEY_ESC, "Esc"},              {KEY_SPACE, "Space"},       {KEY_CTRL_ENTER, "Ctrl+Enter"},
    {KEY_CTRL_H, "Ctrl+H"},        {KEY_CTRL_I, "Ctrl+I"},     {KEY_CTRL_J, "Ctrl+J"},
    {KEY_CTRL_M, "Ctrl+M"},        {KEY_PAD_ENTER, "Keypad Enter"},
    {KEY_PAD_PLUS, "Keypad +"},    {KEY_PAD_MINUS, "Keypad -"}, {KEY_ALT_MINUS, "Alt+minus"},
    {KEY_PAD_5, "Keypad 5"},
};
// clang-format on

int screen_rows_now(void)
{
    int rows = bios_data_byte(0x0484) + 1;
    return rows > 50 ? 50 : rows;
}

uint8_t *screen_cell(int row, int col)
{
    uint8_t *mem = video_segment(bios_data_byte(0x0449) == 7 ? 0xB000 : 0xB800);
    return mem + (row * COLS + col) * 2;
}

void put_row(int row, const char *text, uint8_t attr)
{
    size_t len = strlen(text);
    for (int col = 0; col < COLS; col++) {
        uint8_t *cell = screen_cell(row, col);
        cell[0] = (size_t)col < len ? (uint8_t)text[col] : ' ';
        cell[1] = attr;
    }
}

// Adds a line at the bottom of the list, scrolling it up when full.
void add_line(const char *text)
{
    int rows = screen_rows_now();
    if (next_log_row >= rows) {
        for (int r = FIRST_LOG_ROW; r + 1 < rows; r++)
            memmove(screen_cell(r, 0), screen_cell(r + 1, 0), COLS * 2);
        next_log_row = rows - 1;
    }
    put_row(next_log_row++, text, TEXT_ATTR);
}

// The raw bytes, readable: ESC as ^[, control bytes as ^X, others as \xNN.
void format_bytes(char *out, size_t size)
{
    size_t used = 0;
    out[0] = '\0';
    for (size_t i = 0; i < raw.count && used + 5 < size; i++) {
        uint8_t b = raw.bytes[i];
        if (b < 0x20 || b == 0x7F)
            used += (size_t)snprintf(out + used, size - used, "^%c", b ^ 0x40);
        else if (b >= 0x80)
            used += (size_t)snprintf(out + used, size - used, "\\x%02X", b);
        else
            out[used++] = (char)b, out[used] = '\0';
    }
    if (raw.dropped || used + 5 >= size)
        snprintf(out + (used < size - 4 ? used : size - 4), 4, "...");
}

void clear_raw(void)
{
    raw.count = 0;
    raw.dropped = 0;
}

void format_flags(uint8_t flags, char *out, size_t size)
{
    snprintf(out, size, "%s%s%s%s", (flags & 0x03) ? "Shift " : "", (flags & 0x04) ? "Ctrl " : "",
             (flags & 0x08) ? "Alt " : "", flags ? "" : "-");
}

// A mouse event, short enough for the last column: the button ("up" when
// let go) or the wheel, and the cell counted from 1, as the terminal counts.
void mouse_event_name(char *out, size_t size)
{
    MouseEvent e;
    if (!mouse_next_event(&e)) {
        snprintf(out, size, "mouse");
        return;
    }
    const char *what = e.action == MOUSE_WHEEL_UP     ? "wheel up"
                       : e.action == MOUSE_WHEEL_DOWN ? "wheel down"
                       : e.button == MOUSE_LEFT       ? "left"
                       : e.button == MOUSE_RIGHT      ? "right"
                       : e.button == MOUSE_MIDDLE     ? "middle"
                                                      : "button";
    snprintf(out, size, "%s%s %u,%u", what, e.action == MOUSE_RELEASE ? " up" : "", e.col + 1u,
             e.row + 1u);
}

void show_key(uint16_t pair, uint8_t flags)
{
    KeyCode code = apply_wait_rules(translate_bios_key(pair), flags);
    char bytes[32], shift[20], name[32], line[COLS + 32];
    format_bytes(bytes, sizeof bytes);
    format_flags(flags, shift, sizeof shift);
    if (code == KEY_MOUSE)
        mouse_event_name(name, sizeof name);
    else
        key_code_name(code, name, sizeof name);
    snprintf(line, sizeof line, "%-26s %04X  %-15s 0x%04X %5u  %s", bytes, pair, shift, code, code,
             name);
    line[COLS] = '\0';
    add_line(line);
    clear_raw();
}

// Bytes that gave no key (an unknown sequence, dropped) get a line too.
void show_lone_bytes(void)
{
    char bytes[32], line[COLS + 1];
    format_bytes(bytes, sizeof bytes);
    snprintf(line, sizeof line, "%-26s (no key)", bytes);
    add_line(line);
    clear_raw();
}

void draw_header(void)
{
    next_log_row = FIRST_LOG_ROW;
    for (int r = 0; r < screen_rows_now(); r++)
        put_row(r, "", TEXT_ATTR);
    put_row(0, "MRVNCFG key test: press keys to see what the terminal sends. Esc twice ends.",
            HEADER_ATTR);
    put_row(1, "Bytes from the terminal    BIOS  Shift state     KeyCode (hex, dec)  Key",
            HEADER_ATTR);
}

// Name of a key that the BIOS reports with character 0, found in the key
// table by its pair.
void extended_key_name(uint8_t scan, const char *prefix, char *out, size_t size)
{
    const char *columns[] = {"", "Shift+", "Ctrl+", "Alt+"};
    uint16_t pair = (uint16_t)(scan << 8);
    for (int k = 1; k < PC_KEY_COUNT; k++) {
        const PcKeyRow &r = pc_key_rows[k];
        const uint16_t codes[] = {r.plain, r.shift, r.ctrl, r.alt};
        for (int c = 0; c < 4; c++)
            if (codes[c] == pair) {
                snprintf(out, size, "%s%s%s", prefix, columns[c], r.name);
                return;
            }
    }
    snprintf(out, size, "%sscan 0x%02X", prefix, scan);
}

} // namespace

void key_diagnostic_note_bytes(const uint8_t *bytes, size_t n)
{
    if (raw.count == 0 && raw.dropped == 0)
        raw.since_ms = frontend.now_ms();
    for (size_t i = 0; i < n; i++) {
        if (raw.count < BYTES_SHOWN)
            raw.bytes[raw.count++] = bytes[i];
        else
            raw.dropped++;
    }
}

void key_code_name(KeyCode code, char *out, size_t size)
{
    const char *mods[] = {"",     "Shift+",     "Ctrl+",     "Shift+Ctrl+",
                          "Alt+", "Shift+Alt+", "Ctrl+Alt+", "Shift+Ctrl+Alt+"};
    const char *prefix = mods[(code >> 9) & 7];
    KeyCode base = code & ~0x0E00;
    for (const auto &n : named_codes)
        if (n.code == base) {
            snprintf(out, size, "%s%s", prefix, n.name);
            return;
        }
    if (base >= 1 && base <= 26)
        snprintf(out, size, "%sCtrl+%c", prefix, '@' + base);
    else if (base < 0x80)
        snprintf(out, size, base > 0x20 && base < 0x7F ? "%s'%c'" : "%schar %u", prefix, base);
    else if (base < 0x100)
        snprintf(out, size, "%schar 0x%02X", prefix, base);
    else
        extended_key_name((uint8_t)(base - 0x100), prefix, out, size);
}

void key_diagnostic_loop(void)
{
    draw_header();
    int escapes = 0;
    while (escapes < 2) {
        if (!bios_key_ready()) {
            if ((raw.count || raw.dropped) && frontend.now_ms() - raw.since_ms > LONE_BYTES_MS)
                show_lone_bytes();
            continue;
        }
        uint16_t pair = bios_read_key();
        uint8_t flags = bios_shift_flags();
        show_key(pair, flags);
        escapes = pair == 0x011B ? escapes + 1 : 0;
    }
    frontend.present();
}

int run_key_diagnostic(void)
{
    if (!frontend_use_terminal()) {
        fprintf(stderr, "%s\n",
                frontend_terminal_refusal(
                    "mrvncfg: --keys needs a terminal, and /dev/tty could not be opened"));
        return 1;
    }
    terminal_raw_bytes_hook = key_diagnostic_note_bytes;
    key_diagnostic_loop();
    terminal_raw_bytes_hook = nullptr;
    frontend.shutdown();
    return 0;
}
