/*
 * Converts system-clock time points to UTC fields through centisecond time points and checks
 * hand-filled UtcTime values. Both utc_time_of overloads end in break_down, which splits a
 * centisecond count into a calendar day and a time of day. check_utc_time names the first bad
 * field, checking from year down to centisecond.
 */
#include "platform/nmea/utc_time.hpp"

#include <cstdint>
#include <ratio>
#include <string>

namespace platform::nmea {
namespace {

using Centiseconds = std::chrono::duration<std::int64_t, std::centi>;

Status out_of_range(const char* field, int value) {
    return Status(Errc::invalid_argument,
                  std::string("UTC time: ") + field + " " + std::to_string(value) + " is out of range");
}

// `centis` broken down; hh_mm_ss gives the hundredths of a centisecond duration.
UtcTime break_down(std::chrono::sys_time<Centiseconds> centis) {
    using namespace std::chrono;
    // floor, not truncation, so a time before 1970 lands on its own day with a non-negative time
    // of day: one centisecond before the epoch is 1969-12-31 23:59:59.99.
    const auto midnight = floor<days>(centis);
    const year_month_day date{midnight};
    const hh_mm_ss<Centiseconds> clock{centis - midnight};
    UtcTime time;
    time.year = static_cast<int>(date.year());
    time.month = static_cast<int>(static_cast<unsigned>(date.month()));
    time.day = static_cast<int>(static_cast<unsigned>(date.day()));
    time.hour = static_cast<int>(clock.hours().count());
    time.minute = static_cast<int>(clock.minutes().count());
    time.second = static_cast<int>(clock.seconds().count());
    time.centisecond = static_cast<int>(clock.subseconds().count());
    return time;
}

}  // namespace

UtcTime utc_time_of(std::chrono::system_clock::time_point when) {
    return break_down(std::chrono::floor<Centiseconds>(when));
}

UtcTime utc_time_of(std::chrono::sys_seconds when) {
    // Whole seconds convert exactly, each being 100 centiseconds.
    return break_down(std::chrono::time_point_cast<Centiseconds>(when));
}

Status check_utc_time(const UtcTime& time) {
    using namespace std::chrono;
    if (time.year < 0 || time.year > 9999) return out_of_range("year", time.year);
    if (time.month < 1 || time.month > 12) return out_of_range("month", time.month);
    if (time.day < 1 || time.day > 31) return out_of_range("day", time.day);
    // The range checks come first, so no negative value reaches the unsigned casts. ok() then
    // catches days the month lacks, such as February 30 or 2023-02-29.
    const year_month_day date{year{time.year}, month{static_cast<unsigned>(time.month)},
                              day{static_cast<unsigned>(time.day)}};
    if (!date.ok()) return out_of_range("day", time.day);
    if (time.hour < 0 || time.hour > 23) return out_of_range("hour", time.hour);
    if (time.minute < 0 || time.minute > 59) return out_of_range("minute", time.minute);
    if (time.second < 0 || time.second > 60) return out_of_range("second", time.second);
    if (time.centisecond < 0 || time.centisecond > 99) {
        return out_of_range("centisecond", time.centisecond);
    }
    return {};
}

}  // namespace platform::nmea
