// A time point broken down in UTC, and the ranges of a broken-down time.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/nmea/utc_time.hpp"

namespace {

using namespace platform::nmea;
using namespace std::chrono;

// A time point and the broken-down UTC fields it must give: year, month, day, hour, minute,
// second, hundredths.
struct BreakDownCase {
    system_clock::time_point when;
    UtcTime expected;
};

// Hundredths are cut, not rounded: 999 ms gives 99 and 509 ms gives 50, not 51.
TEST(UtcTime, BreaksATimePointDownTruncatingToHundredths) {
    const std::vector<BreakDownCase> cases = {
        {sys_days{1970y / 1 / 1}, {1970, 1, 1, 0, 0, 0, 0}},
        {sys_days{2024y / 12 / 31} + 23h + 59min + 59s + 999ms, {2024, 12, 31, 23, 59, 59, 99}},
        {sys_days{2025y / 1 / 1}, {2025, 1, 1, 0, 0, 0, 0}},
        {sys_days{2024y / 2 / 29} + 12h + 34min + 56s + 780ms, {2024, 2, 29, 12, 34, 56, 78}},
        {sys_days{2026y / 6 / 15} + 8h + 30min + 15s + 509ms, {2026, 6, 15, 8, 30, 15, 50}},
        // Before 1970 the hundredths still count forward from the second.
        {sys_days{1969y / 12 / 31} + 23h + 59min + 59s + 500ms, {1969, 12, 31, 23, 59, 59, 50}},
        {sys_days{2099y / 12 / 31} + 23h, {2099, 12, 31, 23, 0, 0, 0}},
    };
    // Every broken-down result must also pass check_utc_time.
    for (const BreakDownCase& c : cases) {
        const UtcTime got = utc_time_of(c.when);
        EXPECT_EQ(got, c.expected) << c.when.time_since_epoch().count();
        EXPECT_TRUE(check_utc_time(got).ok());
    }
}

struct SecondCase {
    sys_seconds when;
    UtcTime expected;
};

// The whole-second overload covers years 0 to 9999; 1600 is a leap year because it divides by 400,
// so 29 February exists.
TEST(UtcTime, BreaksAWholeSecondDownOverTheYearsASentenceCarries) {
    const std::vector<SecondCase> cases = {
        {sys_days{2024y / 12 / 31} + 23h + 59min + 59s, {2024, 12, 31, 23, 59, 59, 0}},
        {sys_days{2262y / 4 / 12}, {2262, 4, 12, 0, 0, 0, 0}},  // past a system-clock time point
        {sys_days{9999y / 12 / 31} + 23h + 59min + 59s, {9999, 12, 31, 23, 59, 59, 0}},
        {sys_days{0y / 1 / 1}, {0, 1, 1, 0, 0, 0, 0}},
        {sys_days{1600y / 2 / 29} + 12h, {1600, 2, 29, 12, 0, 0, 0}},
    };
    for (const SecondCase& c : cases) {
        const UtcTime got = utc_time_of(c.when);
        EXPECT_EQ(got, c.expected) << c.when.time_since_epoch().count();
        EXPECT_TRUE(check_utc_time(got).ok());
    }
}

struct RangeCase {
    UtcTime time;
    bool ok;
};

// The limits are second 0 to 60 (60 for a leap second), hour 0 to 23, minute 0 to 59, hundredths 0
// to 99, year 0 to 9999, and the day must exist in that month and year.
TEST(UtcTime, RefusesFieldsOutOfTheirRanges) {
    const std::vector<RangeCase> cases = {
        {{2024, 2, 29, 23, 59, 59, 99}, true},
        {{2024, 12, 31, 23, 59, 60, 0}, true},  // a leap second
        {{2023, 2, 29, 0, 0, 0, 0}, false},     // a common year
        {{2024, 4, 31, 0, 0, 0, 0}, false},
        {{2024, 0, 1, 0, 0, 0, 0}, false},
        {{2024, 13, 1, 0, 0, 0, 0}, false},
        {{2024, 1, 0, 0, 0, 0, 0}, false},
        {{2024, 1, 300, 0, 0, 0, 0}, false},
        {{2024, 1, 1, 24, 0, 0, 0}, false},
        {{2024, 1, 1, -1, 0, 0, 0}, false},
        {{2024, 1, 1, 0, 60, 0, 0}, false},
        {{2024, 1, 1, 0, 0, 61, 0}, false},
        {{2024, 1, 1, 0, 0, 0, 100}, false},
        {{2024, 1, 1, 0, 0, 0, -1}, false},
        {{-1, 1, 1, 0, 0, 0, 0}, false},
        {{10000, 1, 1, 0, 0, 0, 0}, false},
    };
    for (const RangeCase& c : cases) {
        const platform::Status status = check_utc_time(c.time);
        // The message spells out each field, so a failing case can be found by its values.
        EXPECT_EQ(status.ok(), c.ok) << c.time.year << "-" << c.time.month << "-" << c.time.day
                                     << " " << c.time.hour << ":" << c.time.minute << ":"
                                     << c.time.second << "." << c.time.centisecond;
        if (!c.ok) {
            EXPECT_EQ(status.code(), platform::Errc::invalid_argument);
        }
    }
}

}  // namespace
