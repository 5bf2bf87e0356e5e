// The virtual PC: machine state and the BIOS, DOS and port services.
#include "platform/pc.h"

#include <cstring>
#include <ctime>

#include "platform/forced_end.h"
#include "platform/frontend.h"
#include "platform/mouse.h"

VirtualPc pc; // the one machine the program runs on

// ---- clock -------------------------------------------------------------

// The local clock in milliseconds is the front end's local seconds plus the
// milliseconds of its steady clock since that second was first seen, so the
// seconds always agree with the date and the ticks never run backwards.
static struct {
    int seen;                 // a second has been observed
    int64_t second;           // last local second observed
    uint64_t second_start_ms; // steady clock at which it is taken to begin
} local_clock;

static uint32_t last_ticks;   // last value bios_ticks returned
static int tick_wait;         // bios_ticks called with nothing else in between
static int64_t last_day = -1; // day number of the last bios_ticks call
static int key_wait_idle;     // bios_key_ready said "no key" since the last key

constexpr int64_t MS_PER_DAY = 86400000;

static void observe_second(int64_t second, uint64_t now)
{
    if (!local_clock.seen) {
        local_clock.seen = 1;
        local_clock.second_start_ms = now;
    } else if (local_clock.second_start_ms + 1000 <= now &&
               local_clock.second_start_ms + 2000 > now && second == local_clock.second + 1) {
        // The predicted boundary had passed when the change showed: keep it.
        local_clock.second_start_ms += 1000;
    } else {
        local_clock.second_start_ms = now;
    }
    local_clock.second = second;
}

static int64_t local_ms(void)
{
    uint64_t now = frontend.now_ms();
    int64_t second = frontend.local_epoch_seconds();
    if (!local_clock.seen || second != local_clock.second)
        observe_second(second, now);
    uint64_t sub = now - local_clock.second_start_ms;
    return second * 1000 + (int64_t)(sub > 999 ? 999 : sub);
}

static int64_t floor_div(int64_t a, int64_t b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// 1193180 / 65536 ticks per second, 0x1800B0 ticks per day.
static uint32_t ticks_of_day_ms(int64_t ms_of_day)
{
    return (uint32_t)(ms_of_day * 1193180 / 65536000);
}

static int64_t ms_of_day(int64_t ms) { return ms - floor_div(ms, MS_PER_DAY) * MS_PER_DAY; }

void pc_sync_clock(int ms_into_second)
{
    local_clock.seen = 0;
    local_ms();
    local_clock.second_start_ms -= (uint64_t)ms_into_second;
    int64_t now = local_ms();
    last_day = floor_div(now, MS_PER_DAY);
    last_ticks = 0xFFFFFFFF;
}

uint32_t pc_tick_count(void) { return ticks_of_day_ms(ms_of_day(local_ms())); }

// Every wait of the machine ends here: a forced end asked for meanwhile
// (a hang-up, SIGTERM, leaving the size notice) is carried out at once,
// unless the program takes it as a key and ends by itself; the wait then
// only stops waiting.
static void end_if_forced(void)
{
    if (!forced_end_deferred)
        forced_end_check();
}

static int poll_then_check(int timeout_ms)
{
    int ready = frontend.poll_input(timeout_ms);
    end_if_forced();
    return ready;
}

static void idle_ms(int ms)
{
    frontend.present();
    if (frontend.sleep_ms) {
        frontend.sleep_ms(ms);
        end_if_forced();
    } else {
        poll_then_check(ms);
    }
}

// Reading the same tick twice in a row means the caller is waiting for the
// next one: let the time pass instead of spinning.
uint32_t bios_ticks(uint8_t *midnight)
{
    int64_t now = local_ms();
    uint32_t ticks = ticks_of_day_ms(ms_of_day(now));
    if (tick_wait && ticks == last_ticks) {
        int64_t next_ms = ((int64_t)ticks + 1) * 65536000 / 1193180 + 1;
        int wait = (int)(next_ms - ms_of_day(now));
        idle_ms(wait > 0 ? wait : 1);
        now = local_ms();
        ticks = ticks_of_day_ms(ms_of_day(now));
    }
    int64_t day = floor_div(now, MS_PER_DAY);
    *midnight = (last_day >= 0 && day != last_day) ? 1 : 0;
    last_day = day;
    last_ticks = ticks;
    tick_wait = 1;
    return ticks;
}

static void local_tm(struct tm *out, int64_t *ms)
{
    int64_t now = local_ms();
    time_t seconds = (time_t)floor_div(now, 1000);
    gmtime_r(&seconds, out);
    *ms = now - (int64_t)seconds * 1000;
}

void dos_get_date(DosDate *date)
{
    struct tm t;
    int64_t ms;
    local_tm(&t, &ms);
    date->year = (uint16_t)(t.tm_year + 1900);
    date->month = (uint8_t)(t.tm_mon + 1);
    date->day = (uint8_t)t.tm_mday;
    date->weekday = (uint8_t)t.tm_wday;
}

void dos_get_time(DosTime *time)
{
    struct tm t;
    int64_t ms;
    local_tm(&t, &ms);
    time->hour = (uint8_t)t.tm_hour;
    time->minute = (uint8_t)t.tm_min;
    time->second = (uint8_t)t.tm_sec;
    time->hundredths = (uint8_t)(ms / 10);
}

// ---- video -------------------------------------------------------------

constexpr uint16_t MONO_SEGMENT = 0xB000;
constexpr uint16_t COLOR_SEGMENT = 0xB800;

static int video_written = 1; // video memory may have changed since the front end last took it

static uint8_t *segment_memory(uint16_t segment)
{
    return segment == MONO_SEGMENT ? pc.mono_memory : pc.color_memory;
}

// Whoever asks for video memory to write in marks it written.
uint8_t *video_segment(uint16_t segment)
{
    video_written = 1;
    return segment_memory(segment);
}

// The segment the current video mode shows.
static uint16_t visible_segment(void) { return pc.video_mode == 7 ? MONO_SEGMENT : COLOR_SEGMENT; }

// The page to write in, marked written.
static uint8_t *active_page(void) { return video_segment(visible_segment()); }

// The page to show: looking does not mark it written.
const uint8_t *pc_visible_page(void) { return segment_memory(visible_segment()); }

int pc_take_video_written(void)
{
    int written = video_written;
    video_written = 0;
    return written;
}

int pc_text_rows(void) { return pc.shown_rows ? pc.shown_rows : pc.rows_minus_one + 1; }

void pc_show_rows(int rows) { pc.shown_rows = (uint8_t)(rows > 0 && rows <= 50 ? rows : 0); }

uint8_t bios_data_byte(uint16_t offset)
{
    switch (offset) {
    case 0x0449: return pc.video_mode;
    case 0x0484: return pc.rows_minus_one;
    case 0x0485: return pc.char_height;
    case 0x0489: return pc.video_flags;
    default: return 0;
    }
}

// Scan lines of the current text mode, from the flags of byte 0x0489.
static int current_scan_lines(void)
{
    if (pc.video_mode == 7)
        return 350;
    switch (pc.video_flags & 0x90) {
    case 0x00: return 350;
    case 0x10: return 400;
    default: return 200;
    }
}

// A mode set takes the scan lines chosen beforehand with service 12h/30h and
// loads the font that fits them: 25 rows in every case.
void bios_set_mode(uint8_t mode)
{
    static const uint8_t flag_bits[3] = {0x80, 0x00, 0x10}; // 200, 350, 400 lines
    static const uint8_t heights[3] = {8, 14, 16};
    int code = pc.pending_scan_lines <= 2 ? pc.pending_scan_lines : 2;
    pc.video_mode = mode & 0x7F;
    pc.video_flags = (uint8_t)((pc.video_flags & ~0x90) | flag_bits[code]);
    pc.char_height = pc.video_mode == 7 ? 14 : heights[code];
    pc.rows_minus_one = 24;
    uint8_t *page = active_page();
    for (int i = 0; i < 0x8000; i += 2) {
        page[i] = 0x20;
        page[i + 1] = 0x07;
    }
    pc.cursor_row = pc.cursor_col = 0;
}

// Only the text-mode ROM fonts matter: 8x14, 8x8 and 8x16, each loaded with
// (0x1x) or without (0x0x) the recalculation of the row count.
void bios_load_rom_font(uint8_t function, uint8_t block)
{
    (void)block;
    switch (function & 0x0F) {
    case 0x01:
        pc.char_height = 14;
        pc.rows_minus_one = 24;
        break;
    case 0x04:
        pc.char_height = 16;
        pc.rows_minus_one = 24;
        break;
    case 0x02:
        pc.char_height = 8;
        pc.rows_minus_one =
            (uint8_t)(current_scan_lines() == 200 ? 24 : current_scan_lines() / 8 - 1);
        break;
    default: break;
    }
}

void bios_select_scan_lines(uint8_t code) { pc.pending_scan_lines = code; }

void bios_set_cursor_shape(uint8_t start, uint8_t end)
{
    pc.cursor_start = start;
    pc.cursor_end = end;
}

// Only display page 0 exists: the program never shows another.
void bios_set_cursor_position(uint8_t page, uint8_t row, uint8_t col)
{
    if (page != 0)
        return;
    pc.cursor_row = row;
    pc.cursor_col = col;
}

void bios_read_cursor(uint8_t page, uint8_t *row, uint8_t *col, uint8_t *start, uint8_t *end)
{
    (void)page;
    *row = pc.cursor_row;
    *col = pc.cursor_col;
    *start = pc.cursor_start;
    *end = pc.cursor_end;
}

// Writes count copies at the cursor, which does not move; a run past the
// end of the page is cut off.
void bios_write_char_attr(uint8_t page, uint8_t ch, uint8_t attr, uint16_t count)
{
    if (page != 0)
        return;
    uint8_t *memory = active_page();
    long offset = ((long)pc.cursor_row * 80 + pc.cursor_col) * 2;
    for (uint16_t i = 0; i < count && offset + 1 < 0x8000; i++, offset += 2) {
        memory[offset] = ch;
        memory[offset + 1] = attr;
    }
}

// ---- keyboard ----------------------------------------------------------

int pc_push_key(uint16_t bios_pair, uint8_t shift)
{
    if (pc.key_count >= KEY_BUFFER_SIZE)
        return 0;
    int slot = (pc.key_head + pc.key_count) % KEY_BUFFER_SIZE;
    pc.keys[slot] = bios_pair;
    pc.key_shift[slot] = shift;
    pc.key_count++;
    return 1;
}

// With a forced end waiting and no key in the buffer there is nothing to
// wait for: 0 comes back, a pair that no key makes.
uint16_t bios_read_key(void)
{
    while (pc.key_count == 0) {
        frontend.present();
        poll_then_check(1000);
        if (forced_end_pending())
            return 0;
    }
    uint16_t key = pc.keys[pc.key_head];
    pc.shift_flags = pc.key_shift[pc.key_head];
    pc.key_head = (pc.key_head + 1) % KEY_BUFFER_SIZE;
    pc.key_count--;
    key_wait_idle = 0;
    if (key == MOUSE_KEY_PAIR)
        mouse_pair_taken();
    return key;
}

// Milliseconds to wait in a key poll: just past the next whole second of
// the clock, so that a clock on the screen changes every second and an idle
// program wakes once a second, not more.
static int poll_timeout(void)
{
    int64_t now = local_ms();
    int64_t to_next = 1000 - (now - floor_div(now, 1000) * 1000);
    return (int)to_next + 1;
}

// The program asks in a busy loop; the first "no key" answers at once, the
// following ones show the screen and sleep in the front end until a key
// comes or the clock moves on.
int bios_key_ready(void)
{
    tick_wait = 0;
    if (pc.key_count > 0 || poll_then_check(0)) {
        key_wait_idle = 0;
        return pc.key_count > 0;
    }
    if (!key_wait_idle) {
        key_wait_idle = 1;
        return 0;
    }
    frontend.present();
    poll_then_check(poll_timeout());
    return pc.key_count > 0;
}

int pc_key_typed_ahead(void)
{
    return pc.key_count > 0 || forced_end_pending() ||
           (frontend.keys_typed_ahead && frontend.keys_typed_ahead());
}

uint8_t bios_shift_flags(void) { return pc.shift_flags; }

// ---- ports -------------------------------------------------------------

static unsigned speaker_frequency(void)
{
    unsigned divisor = pc.timer_divisor ? pc.timer_divisor : 65536;
    return 1193180 / divisor;
}

static int speaker_on(uint8_t port_61) { return (port_61 & 3) == 3; }

uint8_t port_in(uint16_t port)
{
    switch (port) {
    case 0x3DA: {
        // Alternates on every read, so that both halves of a retrace wait end.
        uint8_t in_retrace = (pc.retrace_phase++ & 1) ? 0x09 : 0x00;
        return in_retrace;
    }
    case 0x61: return pc.speaker_port;
    default: return 0xFF;
    }
}

static void timer_write(uint8_t value)
{
    if (!pc.timer_low_pending) {
        pc.timer_divisor = (uint16_t)((pc.timer_divisor & 0xFF00) | value);
        pc.timer_low_pending = 1;
        return;
    }
    pc.timer_divisor = (uint16_t)((pc.timer_divisor & 0x00FF) | (value << 8));
    pc.timer_low_pending = 0;
    if (speaker_on(pc.speaker_port))
        frontend.speaker(speaker_frequency());
}

void port_out(uint16_t port, uint8_t value)
{
    tick_wait = 0;
    switch (port) {
    case 0x43:
        pc.timer_control = value;
        pc.timer_low_pending = 0;
        break;
    case 0x42: timer_write(value); break;
    case 0x61: {
        int was_on = speaker_on(pc.speaker_port);
        pc.speaker_port = value;
        if (speaker_on(value) != was_on)
            frontend.speaker(was_on ? 0 : speaker_frequency());
        break;
    }
    default: break;
    }
}

// ---- machine -----------------------------------------------------------

void pc_reset(void)
{
    memset(&pc, 0, sizeof pc);
    pc.pending_scan_lines = 2;
    bios_set_mode(3);
    pc.cursor_start = 6;
    pc.cursor_end = 7;
    local_clock.seen = 0;
    video_written = 1;
    last_day = -1;
    last_ticks = 0xFFFFFFFF;
    tick_wait = 0;
    key_wait_idle = 0;
    mouse_reset();
}

// The vectors belong to the terminal front end, which connects the signal
// handlers; the headless machine has nothing to connect.
void platform_install_vectors(void) {}
void platform_remove_vectors(void) {}
