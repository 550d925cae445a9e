#pragma once
// The grid's calendar: Gregorian days for the years its dates hold, shared by the writer and the
// reader of date texts.

#include <QDate>
#include <cstdint>

namespace grid_calendar {

// Gregorian calendar arithmetic for the years 1 to 9999 (the years the grid's dates hold):
// QDate gives the same days, through a calendar object per call.
inline constexpr std::int64_t first_julian_day = 1721426;  // 0001-01-01
inline constexpr std::int64_t last_julian_day = 5373484;   // 9999-12-31

inline bool leap_year(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

inline int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap_year(year) ? 29 : days[month - 1];
}

// The Julian day of a valid date of years 1 to 9999 (counted in 400-year cycles from March,
// so that the leap day ends a year).
inline std::int64_t julian_day_of(int year, int month, int day) {
    const int y = month <= 2 ? year - 1 : year;
    const int cycle = y / 400;
    const int year_of_cycle = y - cycle * 400;
    const int day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int day_of_cycle =
        year_of_cycle * 365 + year_of_cycle / 4 - year_of_cycle / 100 + day_of_year;
    return std::int64_t(cycle) * 146097 + day_of_cycle + 1721120;
}

inline void date_of(std::int64_t julian_day, int& year, int& month, int& day) {
    if (julian_day < first_julian_day || julian_day > last_julian_day) {
        QDate::fromJulianDay(julian_day).getDate(&year, &month, &day);
        return;
    }
    const int days = int(julian_day - 1721120);
    const int cycle = days / 146097;
    const int day_of_cycle = days - cycle * 146097;
    const int year_of_cycle =
        (day_of_cycle - day_of_cycle / 1460 + day_of_cycle / 36524 - day_of_cycle / 146096) / 365;
    const int day_of_year =
        day_of_cycle - (365 * year_of_cycle + year_of_cycle / 4 - year_of_cycle / 100);
    const int month_from_march = (5 * day_of_year + 2) / 153;
    day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
    month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
    year = year_of_cycle + cycle * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace grid_calendar
