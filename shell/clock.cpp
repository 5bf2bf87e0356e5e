// Local calendar arithmetic on whole seconds, so that a difference of two
// readings is right across midnight and month ends.
#include "shell/clock.h"

#include "platform/calendar.h"
#include "platform/pc.h"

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
    CivilDate date = civil_from_days(days);
    r.year = date.year;
    r.month = date.month;
    r.day = date.day;
    return r;
}
