// The DOS clock as whole seconds, and back: the status window and the title
// box count in seconds of local time.
#pragma once
#include <cstdint>

struct ClockReading {
    int year, month, day, weekday; // month 1..12, weekday 0 = Sunday
    int hour, minute, second;
};

// Seconds since 1 January 1970 of the local date and time that DOS reports.
int64_t clock_now_seconds(void);
ClockReading clock_from_seconds(int64_t seconds);
