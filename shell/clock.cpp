// Local calendar arithmetic on whole seconds, so that a difference of two
// readings is right across midnight and month ends.
#include "shell/clock.h"

#include "platform/pc.h"

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
static int64_t days_from_civil(int64_t y, int m, int d)
{
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int64_t clock_now_seconds(void)
{
    DosDate date;
    DosTime time;
    dos_get_date(&date);
    dos_get_time(&time);
    int64_t days = days_from_civil(date.year, date.month, date.day);
    return days * 86400 + time.hour * 3600 + time.minute * 60 + time.second;
}

ClockReading clock_from_seconds(int64_t seconds)
{
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    int64_t rest = seconds - days * 86400;
    ClockReading r;
    r.hour = (int)(rest / 3600);
    r.minute = (int)(rest / 60 % 60);
    r.second = (int)(rest % 60);
    r.weekday = (int)((days % 7 + 11) % 7); // 1970-01-01 was a Thursday
    int64_t z = days + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    r.day = (int)(doy - (153 * mp + 2) / 5 + 1);
    r.month = (int)(mp < 10 ? mp + 3 : mp - 9);
    r.year = (int)(yoe + era * 400 + (r.month <= 2));
    return r;
}
