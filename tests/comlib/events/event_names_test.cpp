// The event recorder's names: made from a local time, recognised among foreign files, given
// another extension; and the local time a number of seconds after a start, which names every
// recording after the first.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "comlib/events/event_names.hpp"
#include "platform/sys/time.hpp"
#include "platform/text/utf.hpp"

namespace {

using comlib::event_time_name;
using comlib::is_event_time_name;
using comlib::with_extension;
using platform::LocalTime;

// Checks how the event recorder makes names from a local time, which names it takes as its own,
// and how with_extension swaps an extension. It also checks platform::local_time_after, which adds
// seconds to a local time and is used here to name later recordings. A name is an eight-digit
// date, an underscore and a six-digit time, then an optional underscore and suffix up to
// kMaxNameSuffix, then the extension; every name the recorder makes must also be recognised as its
// own. The time tests set TZ to pin the zone, using UTC for carries and a zone with daylight
// saving for the clock changes, and they restore the process's zone after each test.
LocalTime at(int year, int month, int day, int hour, int minute, int second) {
    // Only the calendar and clock fields are set; the rest keep LocalTime's defaults.
    LocalTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

// ---- Making names.

struct NameCase {
    LocalTime time;
    const char16_t* extension;
    unsigned suffix;
    const char16_t* expected;
};

class EventTimeNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(EventTimeNameTest, FormatsTheTimeWithZeroPaddedFields) {
    const NameCase& c = GetParam();
    // A suffix of 0 adds nothing; any other suffix follows an underscore in plain decimal.
    const std::u16string name = event_time_name(c.time, c.extension, c.suffix);
    EXPECT_EQ(name, std::u16string(c.expected));
    // Every name that is made must also pass recognition with the same extension.
    EXPECT_TRUE(is_event_time_name(name, c.extension)) << platform::to_utf8(name);
}

// The year 999 row shows that the year is padded to four digits.
INSTANTIATE_TEST_SUITE_P(
    Times, EventTimeNameTest,
    ::testing::Values(NameCase{at(2026, 3, 7, 9, 5, 2), u"iqw", 0, u"20260307_090502.iqw"},
                      NameCase{at(2026, 3, 7, 9, 5, 2), u"wpj", 0, u"20260307_090502.wpj"},
                      NameCase{at(2026, 3, 7, 9, 5, 2), u"wev", 0, u"20260307_090502.wev"},
                      NameCase{at(2026, 3, 7, 9, 5, 2), u"iqw", 1, u"20260307_090502_1.iqw"},
                      NameCase{at(2026, 3, 7, 9, 5, 2), u"wpj", 42, u"20260307_090502_42.wpj"},
                      NameCase{at(2026, 3, 7, 9, 5, 2), u"iqw", 9999, u"20260307_090502_9999.iqw"},
                      NameCase{at(2025, 12, 31, 23, 59, 59), u"iqw", 0, u"20251231_235959.iqw"},
                      NameCase{at(2026, 1, 1, 0, 0, 0), u"wev", 0, u"20260101_000000.wev"},
                      NameCase{at(999, 1, 2, 3, 4, 5), u"iqw", 0, u"09990102_030405.iqw"}));

// ---- Recognising names.

struct RecogniseCase {
    const char16_t* name;
    const char16_t* extension;
    bool own;
};

class IsEventTimeNameTest : public ::testing::TestWithParam<RecogniseCase> {};

TEST_P(IsEventTimeNameTest, AcceptsOnlyTheRecordersOwnForm) {
    const RecogniseCase& c = GetParam();
    EXPECT_EQ(is_event_time_name(c.name, c.extension), c.own) << platform::to_utf8(c.name);
}

// The extension is matched without regard to case, and suffixes of one to four digits are
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Accepted, IsEventTimeNameTest,
    ::testing::Values(RecogniseCase{u"20260307_090502.iqw", u"iqw", true},
                      RecogniseCase{u"20260307_090502.wpj", u"wpj", true},
                      RecogniseCase{u"20260307_090502.wev", u"wev", true},
                      RecogniseCase{u"20260307_090502.IQW", u"iqw", true},
                      RecogniseCase{u"20260307_090502.Wev", u"wev", true},
                      RecogniseCase{u"20260307_090502_1.iqw", u"iqw", true},
                      RecogniseCase{u"20260307_090502_10.iqw", u"iqw", true},
                      RecogniseCase{u"20260307_090502_9999.iqw", u"iqw", true}));

// A suffix of 0 or one with leading zeros is rejected, matching the fact that event_time_name
// never writes one. Any separator, drive prefix or blank also rejects the name, so an accepted
// name cannot point outside its folder.
INSTANTIATE_TEST_SUITE_P(
    Rejected, IsEventTimeNameTest,
    ::testing::Values(RecogniseCase{u"20260307_090502.iqw", u"wpj", false},      // another extension
                      RecogniseCase{u"20260307_090502.iqwx", u"iqw", false},
                      RecogniseCase{u"20260307_090502.iq", u"iqw", false},
                      RecogniseCase{u"20260307_090502", u"iqw", false},          // no extension
                      RecogniseCase{u"20260307_090502.", u"iqw", false},
                      RecogniseCase{u"20260307_090502.iqw.bak", u"iqw", false},
                      RecogniseCase{u".iqw", u"iqw", false},
                      RecogniseCase{u"", u"iqw", false},
                      RecogniseCase{u"20260307_09050.iqw", u"iqw", false},       // short stems
                      RecogniseCase{u"2026037_090502.iqw", u"iqw", false},
                      RecogniseCase{u"20260307090502.iqw", u"iqw", false},
                      RecogniseCase{u"20260307-090502.iqw", u"iqw", false},
                      RecogniseCase{u"2026O307_090502.iqw", u"iqw", false},      // letters
                      RecogniseCase{u"20260307_09a502.iqw", u"iqw", false},
                      RecogniseCase{u"Cap_20260307_090502.iqw", u"iqw", false},
                      RecogniseCase{u"20260307_090502x.iqw", u"iqw", false},
                      RecogniseCase{u"20260307_090502_0.iqw", u"iqw", false},    // suffixes
                      RecogniseCase{u"20260307_090502_01.iqw", u"iqw", false},
                      RecogniseCase{u"20260307_090502_10000.iqw", u"iqw", false},
                      RecogniseCase{u"20260307_090502_.iqw", u"iqw", false},
                      RecogniseCase{u"20260307_090502__1.iqw", u"iqw", false},
                      RecogniseCase{u"20260307_090502_1a.iqw", u"iqw", false},
                      RecogniseCase{u"20260307_090502_-1.iqw", u"iqw", false},
                      RecogniseCase{u"20260307_090502_1_2.iqw", u"iqw", false},
                      RecogniseCase{u"..\\20260307_090502.iqw", u"iqw", false},  // other folders
                      RecogniseCase{u"sub\\20260307_090502.iqw", u"iqw", false},
                      RecogniseCase{u"sub/20260307_090502.iqw", u"iqw", false},
                      RecogniseCase{u"D:\\20260307_090502.iqw", u"iqw", false},
                      RecogniseCase{u"20260307_090502\\..\\x.iqw", u"iqw", false},
                      RecogniseCase{u"20260307_090502_1\\x.iqw", u"iqw", false},
                      RecogniseCase{u" 20260307_090502.iqw", u"iqw", false},
                      RecogniseCase{u"20260307_090502 .iqw", u"iqw", false}));

TEST(IsEventTimeNameTest, EverySuffixTheRecorderCanGiveIsItsOwn) {
    const LocalTime t = at(2026, 10, 25, 2, 30, 0);
    // Every suffix from 0 through kMaxNameSuffix must be recognised and must fit within
    // kEventNameLimit.
    for (unsigned suffix = 0; suffix <= comlib::kMaxNameSuffix; ++suffix) {
        const std::u16string name = event_time_name(t, comlib::kEventSampleExtension, suffix);
        ASSERT_TRUE(is_event_time_name(name, comlib::kEventSampleExtension)) << platform::to_utf8(name);
        ASSERT_LE(name.size(), comlib::kEventNameLimit);
    }
    // One past the largest suffix still yields a name, but that name is not recognised as the
    // recorder's own.
    EXPECT_FALSE(is_event_time_name(event_time_name(t, comlib::kEventSampleExtension, comlib::kMaxNameSuffix + 1),
                                    comlib::kEventSampleExtension));
}

// ---- Other extensions.

struct ExtensionCase {
    const char16_t* name;
    const char16_t* extension;
    const char16_t* expected;
};

class WithExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(WithExtensionTest, ReplacesTheTextAfterTheLastDot) {
    const ExtensionCase& c = GetParam();
    EXPECT_EQ(with_extension(c.name, c.extension), std::u16string(c.expected));
}

// Only the text after the last dot is replaced, so a.b.wpj keeps a.b. A trailing dot is followed
// by the new extension, and a name with no dot gains both a dot and the extension. The case of the
// old extension does not matter.
INSTANTIATE_TEST_SUITE_P(Names, WithExtensionTest,
                         ::testing::Values(ExtensionCase{u"20260307_090502.iqw", u"wpj", u"20260307_090502.wpj"},
                                           ExtensionCase{u"20260307_090502_3.wpj", u"iqw", u"20260307_090502_3.iqw"},
                                           ExtensionCase{u"20260307_090502.WPJ", u"iqw", u"20260307_090502.iqw"},
                                           ExtensionCase{u"a.b.wpj", u"iqw", u"a.b.iqw"},
                                           ExtensionCase{u"name.", u"iqw", u"name.iqw"},
                                           ExtensionCase{u"name", u"iqw", u"name.iqw"}));

// ---- The local time after a start.

std::u16string name_after(const LocalTime& start, std::int64_t seconds) {
    // A time that local_time_after cannot give shows up as "(none)", so the comparison fails with
    // a readable value instead of dereferencing an empty optional.
    const std::optional<LocalTime> t = platform::local_time_after(start, seconds);
    if (!t) return u"(none)";
    return event_time_name(*t, u"iqw");
}

// Runs each test in one time zone and restores the process's zone afterwards.
class LocalTimeAfterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied now because setting TZ again may invalidate the pointer getenv
        // returned. If TZ was unset, saved_ stays empty, and TearDown unsets TZ instead of setting
        // it to an empty value.
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        // UTC has no daylight-saving changes, so the carry tests see plain arithmetic.
        use_zone("UTC");
    }
    void TearDown() override {
        if (saved_) {
            ::setenv("TZ", saved_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    // tzset makes the C library read TZ again; without it, local-time conversions could keep using
    // the previous zone.
    static void use_zone(const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }

private:
    std::optional<std::string> saved_;
};

TEST_F(LocalTimeAfterTest, CarriesIntoTheNextMinuteHourAndDay) {
    // 23:59:30 plus 40 seconds is 00:00:10 on the next day.
    EXPECT_EQ(name_after(at(2026, 3, 7, 23, 59, 30), 40), u"20260308_000010.iqw");
    EXPECT_EQ(name_after(at(2026, 3, 7, 9, 59, 0), 60), u"20260307_100000.iqw");
    EXPECT_EQ(name_after(at(2026, 3, 7, 9, 5, 2), 0), u"20260307_090502.iqw");
    // 3 days plus 61 seconds turns 09:05:02 into 09:06:03 three days later.
    EXPECT_EQ(name_after(at(2026, 3, 7, 9, 5, 2), 86'400 * 3 + 61), u"20260310_090603.iqw");
}

TEST_F(LocalTimeAfterTest, CarriesIntoTheNextMonthAndYear) {
    EXPECT_EQ(name_after(at(2026, 1, 31, 23, 59, 0), 60), u"20260201_000000.iqw");
    EXPECT_EQ(name_after(at(2026, 2, 28, 23, 30, 0), 3'600), u"20260301_003000.iqw");
    // In a leap year, the hour after 23:30 on the 28th lands on the 29th instead of the 1st.
    EXPECT_EQ(name_after(at(2024, 2, 28, 23, 30, 0), 3'600), u"20240229_003000.iqw");  // leap year
    EXPECT_EQ(name_after(at(2025, 12, 31, 23, 59, 50), 15), u"20260101_000005.iqw");
    EXPECT_EQ(name_after(at(2025, 1, 1, 0, 0, 0), 365 * 86'400), u"20260101_000000.iqw");
    // Negative seconds step back across the year boundary.
    EXPECT_EQ(name_after(at(2026, 1, 1, 0, 0, 5), -10), u"20251231_235955.iqw");
}

TEST_F(LocalTimeAfterTest, FillsTheDayOfTheWeek) {
    const auto t = platform::local_time_after(at(2026, 3, 7, 23, 59, 30), 40);  // Saturday, then Sunday
    ASSERT_TRUE(t);
    // day_of_week counts Sunday as 0.
    EXPECT_EQ(t->day_of_week, 0);
}

TEST_F(LocalTimeAfterTest, CountsTheHourTheClockRepeatsWhenDaylightSavingEnds) {
    // Setting the zone needs its database file, so the test is skipped where that file cannot be
    // read.
    if (::access("/usr/share/zoneinfo/Europe/Berlin", R_OK) != 0) GTEST_SKIP() << "no time zone database";
    use_zone("Europe/Berlin");
    // On 25 October 2026 the clock goes from 03:00 summer time back to 02:00. From 01:30 (only
    // once that night) one hour gives the first 02:30, two hours the second, three hours 03:30.
    EXPECT_EQ(name_after(at(2026, 10, 25, 1, 30, 0), 3'600), u"20261025_023000.iqw");
    // Two hours from 01:30 give the same name as one hour, because the clock shows 02:30 twice, so
    // names made across that hour can repeat.
    EXPECT_EQ(name_after(at(2026, 10, 25, 1, 30, 0), 7'200), u"20261025_023000.iqw");
    EXPECT_EQ(name_after(at(2026, 10, 25, 1, 30, 0), 10'800), u"20261025_033000.iqw");
    // From 02:30, which the system may read as either, one hour later is one of these two.
    const std::u16string after_ambiguous = name_after(at(2026, 10, 25, 2, 30, 0), 3'600);
    // Either reading of an ambiguous 02:30 start is accepted.
    EXPECT_TRUE(after_ambiguous == u"20261025_023000.iqw" || after_ambiguous == u"20261025_033000.iqw")
        << platform::to_utf8(after_ambiguous);
}

TEST_F(LocalTimeAfterTest, SkipsTheHourTheClockJumpsWhenDaylightSavingStarts) {
    if (::access("/usr/share/zoneinfo/Europe/Berlin", R_OK) != 0) GTEST_SKIP() << "no time zone database";
    use_zone("Europe/Berlin");
    // On 29 March 2026 the clock goes from 02:00 to 03:00: no recording is named 02:xx.
    EXPECT_EQ(name_after(at(2026, 3, 29, 1, 30, 0), 1'800), u"20260329_030000.iqw");
    EXPECT_EQ(name_after(at(2026, 3, 29, 1, 30, 0), 3'600), u"20260329_033000.iqw");
    // One second past 01:59:59 is already 03:00:00.
    EXPECT_EQ(name_after(at(2026, 3, 29, 1, 59, 59), 1), u"20260329_030000.iqw");
}

}  // namespace
