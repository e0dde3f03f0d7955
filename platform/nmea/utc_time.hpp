#pragma once
// A UTC time broken down as an NMEA sentence writes it: date, time of day and hundredths of a
// second. The system clock counts UTC (leap seconds aside), so a time point converts without the
// process's time zone.
//
// Pure functions; any thread.

#include <chrono>

#include "platform/status.hpp"

namespace platform::nmea {

struct UtcTime {
    int year = 1970;
    int month = 1;        // 1..12
    int day = 1;          // 1..31, within the month
    int hour = 0;         // 0..23
    int minute = 0;       // 0..59
    int second = 0;       // 0..60 (60: a leap second)
    int centisecond = 0;  // 0..99

    friend bool operator==(const UtcTime&, const UtcTime&) = default;
};

// `when` in UTC, the hundredths truncated (never rounded up into the next second).
UtcTime utc_time_of(std::chrono::system_clock::time_point when);
// A whole second in UTC, hundredths 0; any second of the years 0 to 9999 (a system-clock time
// point reaches only the years 1678 to 2261).
UtcTime utc_time_of(std::chrono::sys_seconds when);

// ok, or invalid_argument naming the first field out of its range (a day the month does not
// have, February 29 of a common year included).
Status check_utc_time(const UtcTime& time);

}  // namespace platform::nmea
