// Day numbers and dates, exact over the whole proleptic Gregorian calendar.
#include "platform/calendar.h"

// Counts days in 400-year eras from 1 March of year 0, then shifts the count so that 1 January
// 1970 is day 0.
int64_t days_from_civil(int64_t y, int m, int d)
{
    // The year starts in March so the leap day falls last; January 2000 counts in year 1999.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the era is 4 and doe is 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

CivilDate civil_from_days(int64_t days)
{
    int64_t z = days + 719468;
    // Rounds toward minus infinity so days before year 0 land in the right era.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    CivilDate date;
    date.day = (int)(doy - (153 * mp + 2) / 5 + 1);
    date.month = (int)(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next civil year.
    date.year = (int)(yoe + era * 400 + (date.month <= 2));
    return date;
}
