// Civil-calendar arithmetic on day numbers (days since 1 January 1970,
// proleptic Gregorian), for the virtual clock and the program's clock.
#pragma once
#include <cstdint>

struct CivilDate {
    int year, month, day; // month 1..12
};

int64_t days_from_civil(int64_t year, int month, int day);
CivilDate civil_from_days(int64_t days);
