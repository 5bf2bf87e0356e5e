// The virtual PC: the machine state that the program above reads and writes
// as it would on real hardware, and the BIOS, DOS and port services it calls.
// Nothing above platform/ knows whether a terminal or a test stands behind it.
#pragma once
#include <cstdint>

// Number of key strokes the BIOS type-ahead buffer holds.
constexpr int KEY_BUFFER_SIZE = 16;

struct VirtualPc {
    uint8_t mono_memory[0x8000];  // video memory at segment 0xB000
    uint8_t color_memory[0x8000]; // video memory at segment 0xB800

    // BIOS data area bytes the program reads.
    uint8_t video_mode;     // 0x0449: current video mode (3 or 7)
    uint8_t rows_minus_one; // 0x0484: text rows - 1
    uint8_t char_height;    // 0x0485: character height in scan lines
    uint8_t video_flags;    // 0x0489: bit 4 = 400 lines, bit 7 = 200 lines

    uint8_t pending_scan_lines; // code chosen by service 12h/30h for the next mode set

    // Cursor of display page 0 and its shape (CH, CL of service 01h).
    uint8_t cursor_row, cursor_col;
    uint8_t cursor_start, cursor_end; // bit 5 of cursor_start set = cursor off

    // Keyboard: BIOS pairs (scan << 8 | char) with the shift flags that
    // stood when each key was pressed.
    uint16_t keys[KEY_BUFFER_SIZE];
    uint8_t key_shift[KEY_BUFFER_SIZE];
    int key_head, key_count;
    uint8_t shift_flags; // service 02h: shift flags of the last key taken

    // Timer channel 2 and the speaker gate.
    uint8_t timer_control;  // last byte written to port 0x43
    uint16_t timer_divisor; // divisor loaded through port 0x42
    int timer_low_pending;  // 1 after the low byte of the divisor
    uint8_t speaker_port;   // port 0x61

    uint32_t retrace_phase; // drives the simulated bit 3 of port 0x3DA

    uint8_t shown_rows; // rows the program lays out (0 = as byte 0x0484 says)
};

extern VirtualPc pc;

// Resets the machine to a colour VGA in 80x25 text mode (mode 3, 400 lines,
// 16-line font), empty keyboard, cursor at (0, 0) with shape 6..7.
void pc_reset(void);

uint8_t bios_data_byte(uint16_t offset);
// Start of video memory for segment 0xB000 or 0xB800 (32 KiB each).
uint8_t *video_segment(uint16_t segment);

// For the front ends: the page the display shows (0xB000 in mode 7, else
// 0xB800) and its number of text rows: those the program said it lays out,
// else byte 0x0484 + 1. A BIOS has no mode for every count the program can
// be asked to use (24 rows, for an 80 x 24 terminal), hence pc_show_rows.
const uint8_t *pc_visible_page(void);
int pc_text_rows(void);
// 1 when video memory may have changed since the last call: a pointer to it
// was handed out (video_segment) or a BIOS service wrote it. A front end
// takes it at each present, so that a wake-up that drew nothing compares
// nothing.
int pc_take_video_written(void);
void pc_show_rows(int rows);
// Puts a key stroke into the BIOS type-ahead buffer with the shift flags that
// stood for it; 0 when the buffer is full (the key is lost, as on a PC).
int pc_push_key(uint16_t bios_pair, uint8_t shift);
// The front end's clock was set or jumped: read it afresh, knowing that the
// current local second began ms_into_second milliseconds ago.
void pc_sync_clock(int ms_into_second);
// Ticks since midnight without the side effects of bios_ticks (no midnight
// flag taken, no idling): for the front ends' own bookkeeping of tones.
uint32_t pc_tick_count(void);

// INT 10h video services.
void bios_set_mode(uint8_t mode);                                      // AH=00h
void bios_set_cursor_shape(uint8_t start, uint8_t end);                // AH=01h
void bios_set_cursor_position(uint8_t page, uint8_t row, uint8_t col); // AH=02h
void bios_read_cursor(uint8_t page, uint8_t *row, uint8_t *col, uint8_t *start,
                      uint8_t *end);                                               // AH=03h
void bios_write_char_attr(uint8_t page, uint8_t ch, uint8_t attr, uint16_t count); // AH=09h
void bios_load_rom_font(uint8_t function, uint8_t block);                          // AH=11h
void bios_select_scan_lines(uint8_t code);                                         // AH=12h BL=30h

// INT 16h keyboard services.
// AH=00h: waits; scan code high, character low. 0 when a forced end waits
// and no key is in the buffer (platform/forced_end.h).
uint16_t bios_read_key(void);
int bios_key_ready(void);       // AH=01h: 1 when a key waits
uint8_t bios_shift_flags(void); // AH=02h
// A key stroke waits, in the BIOS buffer or typed ahead at the terminal, or
// a forced end does. Unlike AH=01h it never idles, never waits and moves no
// key: the tone waits ask it, so that a key the user has already typed (or
// the end of the program) cuts them short.
int pc_key_typed_ahead(void);

// INT 1Ah AH=00h: ticks since midnight (18.2 per second); *midnight is set
// to 1 once after midnight passed, as the BIOS reports it.
uint32_t bios_ticks(uint8_t *midnight);

// INT 21h date and time (local time).
struct DosDate {
    uint16_t year;
    uint8_t month, day, weekday; // weekday 0 = Sunday
};
struct DosTime {
    uint8_t hour, minute, second, hundredths;
};
void dos_get_date(DosDate *date);
void dos_get_time(DosTime *time);

// I/O ports: 0x3DA (retrace status), 0x42/0x43 (timer), 0x61 (speaker).
uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);

// The program's "interrupt vectors": break handler, critical-error handler.
// install makes SIGINT from outside harmless and connects the signal
// handlers that give the terminal back; remove puts everything back.
void platform_install_vectors(void);
void platform_remove_vectors(void);
