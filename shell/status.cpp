// The status window in the top right-hand corner of the main screen: the
// date, a running clock and the name of the configuration file.
#include "shell/status.h"

#include <cstring>

#include "config/config.h"
#include "platform/pc.h"
#include "shell/clock.h"
#include "shell/critical.h"
#include "shell/format_text.h"
#include "shell/video.h"
#include "toolkit/window.h"

Window *status_window = nullptr; // opened by the main screen, never closed
uint16_t status_hold_count = 0;  // raised while windows cover the status window
int64_t last_time = 0;           // seconds: the moment the status window last showed

static const char *const day_names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
static const char *const month_names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jly", "Aug", "Sep", "Oct", "Nov", "Dec"};

static void write_at(int16_t row, int16_t col, const char *text)
{
    set_cursor(status_window, row, col);
    put_string(status_window, text);
}

// The year shows as two digits with a zero ("12/05"): counted from 1900 it
// would be "126" from 2000 on, one column too many for the window.
static void show_date(void)
{
    ClockReading when = clock_from_seconds(last_time);
    char line[40];
    format_text(line, " %s %s %d/%02d ", day_names[when.weekday], month_names[when.month - 1],
                when.day, when.year % 100);
    write_at(1, 2, line);
}

static int64_t day_of(int64_t seconds)
{
    return seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
}

static void show_time(void)
{
    ClockReading when = clock_from_seconds(last_time);
    char line[16];
    format_text(line, "%02d:%02d:%02d", when.hour, when.minute, when.second);
    write_at(2, 5, line);
}

// The name is upper-cased where it is stored, then centred in 16 columns;
// a longer name loses characters at both ends. The directories are left out:
// a backslash ends them as on DOS, a slash as Linux writes paths.
static void show_file_name(void)
{
    for (char *p = current_file_name; *p; p++)
        if (*p >= 'a' && *p <= 'z')
            *p = (char)(*p - 'a' + 'A');
    const char *name = "   ----------   ";
    if (current_file_name[0]) {
        name = current_file_name;
        for (const char *p = current_file_name; *p; p++)
            if (*p == '\\' || *p == '/')
                name = p + 1;
    }
    char line[8 + FILE_NAME_SIZE + 8];
    format_text(line, "        %s       ", name);
    char field[17];
    memcpy(field, line + strlen(name) / 2, 16);
    field[16] = 0;
    write_at(3, 1, field);
}

void status_refresh(uint16_t parts)
{
    if (status_hold_count != 0 || in_critical_box || !status_window)
        return;
    uint16_t asked = parts; // a time-only call refreshes the screen itself
    if (parts & (STATUS_DATE | STATUS_TIME)) {
        int64_t now = clock_now_seconds();
        // The clock passing midnight brings the date along with it.
        if ((parts & STATUS_TIME) && day_of(now) != day_of(last_time))
            parts |= STATUS_DATE;
        if (now != last_time)
            last_time = now;
        else
            parts &= ~STATUS_TIME;
    }
    if (parts & STATUS_DATE) {
        show_date();
        parts |= STATUS_TIME;
    }
    if (parts & STATUS_FILE)
        show_file_name();
    if (parts & STATUS_TIME) {
        show_time();
        if (asked == STATUS_TIME) {
            // The tick comes while something else waits for a key: output
            // through the BIOS moves the cursor to each cell it writes, and
            // a text editor's cursor (or a parked one) must stay put.
            uint16_t row = 0, col = 0;
            read_cursor_position(0, &row, &col);
            refresh_screen();
            place_cursor(row, col, 0);
        }
    }
}

void status_hold(int opening, int16_t top_row, int16_t right_col)
{
    if (top_row <= 5 && right_col >= 61)
        status_hold_count += opening ? 1 : -1;
}
