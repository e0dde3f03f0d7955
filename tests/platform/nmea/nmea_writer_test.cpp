// The $GPRMC and $GPGGA sentences of a time and position: hemispheres, minutes rounded with the
// carry into the degrees, dates across midnight and the new year, lengths, and the refusals. The
// expected sentences were written out by hand, checksums included.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/nmea/nmea_writer.hpp"

namespace {

using namespace platform::nmea;
using namespace std::chrono;

// Degrees from degrees and minutes, as a chart gives them.
constexpr double dm(double degrees, double minutes) { return degrees + minutes / 60.0; }

// One written-out case: a broken-down time (year, month, day, hour, minute, second, hundredths), a
// position (latitude, longitude and the two heights GGA prints with M), a motion, and the exact
// lines expected.
struct SentenceCase {
    const char* what;
    UtcTime time;
    Position position;
    Motion motion;
    std::string rmc;
    std::string gga;  // empty: not checked
};

TEST(NmeaWriter, WritesTheSentencesOfATimeAndPosition) {
    // A negative latitude prints S and a negative longitude W; 48 degrees 7.038 minutes prints as
    // 4807.0380; a course of 359.96 rounds to 360.0 and prints as 0.0; -1e-9 rounds to zero and is
    // written N and E, not S and W.
    const std::vector<SentenceCase> cases = {
        {"north east", {1994, 3, 23, 12, 35, 19, 0}, {dm(48, 7.038), dm(11, 31.0), 545.4, 46.9}, {},
         "$GPRMC,123519.00,A,4807.0380,N,01131.0000,E,0.0,0.0,230394,,,A*5E\r\n",
         "$GPGGA,123519.00,4807.0380,N,01131.0000,E,1,08,0.9,545.4,M,46.9,M,,*69\r\n"},
        {"south west, below sea level", {2025, 1, 1, 0, 0, 0, 0}, {-dm(33, 52.0), -dm(151, 12.0), -12.5, -20.3}, {},
         "$GPRMC,000000.00,A,3352.0000,S,15112.0000,W,0.0,0.0,010125,,,A*57\r\n",
         "$GPGGA,000000.00,3352.0000,S,15112.0000,W,1,08,0.9,-12.5,M,-20.3,M,,*54\r\n"},
        {"the default position", {2026, 6, 15, 8, 30, 15, 50}, kDefaultPosition, {},
         "$GPRMC,083015.50,A,5128.6740,N,00000.0900,W,0.0,0.0,150626,,,A*42\r\n",
         "$GPGGA,083015.50,5128.6740,N,00000.0900,W,1,08,0.9,46.0,M,45.5,M,,*41\r\n"},
        // 59.99996' rounds up into the next degree; 59.99994' stays in its own.
        {"minutes carry", {2024, 12, 29, 23, 59, 59, 99}, {dm(10, 59.99996), dm(9, 59.99994), 0.0, 0.0}, {},
         "$GPRMC,235959.99,A,1100.0000,N,00959.9999,E,0.0,0.0,291224,,,A*54\r\n", ""},
        {"the poles' and the antimeridian's limits", {2024, 2, 29, 12, 0, 0, 0}, {-90.0, -180.0, 0.0, 0.0}, {},
         "$GPRMC,120000.00,A,9000.0000,S,18000.0000,W,0.0,0.0,290224,,,A*5D\r\n", ""},
        {"a tiny negative angle is 0 north and east", {2024, 2, 29, 12, 0, 0, 0}, {-1e-9, -1e-9, 0.0, 0.0}, {},
         "$GPRMC,120000.00,A,0000.0000,N,00000.0000,E,0.0,0.0,290224,,,A*52\r\n", ""},
        {"speed and course", {2024, 2, 29, 12, 0, 0, 0}, {}, {12.34, 359.94},
         "$GPRMC,120000.00,A,0000.0000,N,00000.0000,E,12.3,359.9,290224,,,A*64\r\n", ""},
        {"course rounding to 360", {2024, 2, 29, 12, 0, 0, 0}, {}, {0.0, 359.96},
         "$GPRMC,120000.00,A,0000.0000,N,00000.0000,E,0.0,0.0,290224,,,A*52\r\n", ""},
        // The widest fields, still within 82 characters.
        {"widest", {1999, 12, 31, 23, 59, 59, 0}, {-dm(89, 59.9999), -dm(179, 59.9999), -9999.9, -999.9}, {999.9, 0.0},
         "$GPRMC,235959.00,A,8959.9999,S,17959.9999,W,999.9,0.0,311299,,,A*5F\r\n",
         "$GPGGA,235959.00,8959.9999,S,17959.9999,W,1,08,0.9,-9999.9,M,-999.9,M,,*64\r\n"},
    };
    // Every RMC line is compared exactly. GGA lines are compared only where given, but each is
    // checked for length and checksum.
    for (const SentenceCase& c : cases) {
        const auto rmc = rmc_sentence(c.time, c.position, c.motion);
        ASSERT_TRUE(rmc.ok()) << c.what << ": " << rmc.status().describe();
        EXPECT_EQ(*rmc, c.rmc) << c.what;
        // The widest case holds the longest field values the writer accepts, so this bound is
        // tested at its worst.
        EXPECT_LE(rmc->size(), kMaxSentenceLength) << c.what;
        const auto gga = gga_sentence(c.time, c.position);
        ASSERT_TRUE(gga.ok()) << c.what << ": " << gga.status().describe();
        if (!c.gga.empty()) {
            EXPECT_EQ(*gga, c.gga) << c.what;
        }
        EXPECT_LE(gga->size(), kMaxSentenceLength) << c.what;
        EXPECT_TRUE(has_valid_checksum(*gga)) << *gga;
    }
}

// Rounding to four decimals must carry a minute value that rounds up to 60.0000 into the degrees.
TEST(NmeaWriter, NeverWritesSixtyMinutes) {
    // Angles just below whole degrees, at steps finer than the printed 0.0001'.
    for (int degrees = 0; degrees < 90; degrees += 7) {
        // About sixteen steps of 1.3e-7 degrees, about 7.8e-6 minutes each, all finer than the
        // printed 0.0001 minute.
        for (double below = 0.0; below < 2e-6; below += 1.3e-7) {
            // degrees only reaches 84, so the angle stays at or below 85 and is a valid latitude.
            const double angle = degrees + 1.0 - below;
            // The negated angle is used as the longitude, so the S and W side is tried too.
            const auto rmc = rmc_sentence({2024, 1, 1, 0, 0, 0, 0}, {angle, -angle, 0.0, 0.0});
            ASSERT_TRUE(rmc.ok()) << angle;
            // The trailing comma in the search matches both the latitude and the longitude field.
            EXPECT_EQ(rmc->find("60.0000,"), std::string::npos) << *rmc;
            EXPECT_TRUE(has_valid_checksum(*rmc)) << *rmc;
        }
    }
}

struct SecondCase {
    sys_seconds second;
    std::string time_and_date;  // "hhmmss.ss ddmmyy" of the RMC sentence
};

TEST(NmeaWriter, TheSentencesOfASecondAreRmcThenGgaAcrossMidnightAndTheNewYear) {
    // sys_seconds reaches dates far beyond a system_clock time point, which the last two cases
    // need.
    const sys_seconds new_years_eve = sys_days{2024y / 12 / 31} + 23h + 59min + 59s;
    const std::vector<SecondCase> cases = {
        {new_years_eve, "235959.00 311224"},
        {new_years_eve + 1s, "000000.00 010125"},
        {sys_days{2024y / 2 / 28} + 23h + 59min + 59s + 1s, "000000.00 290224"},
        {sys_days{2023y / 2 / 28} + 23h + 59min + 59s + 1s, "000000.00 010323"},
        {sys_days{2026y / 6 / 30} + 24h, "000000.00 010726"},
        // Beyond the reach of a system-clock time point.
        {sys_days{2488y / 3 / 28} + 23h + 59min + 59s, "235959.00 280388"},
        {sys_days{9999y / 12 / 31} + 23h + 59min + 59s, "235959.00 311299"},
    };
    for (const SecondCase& c : cases) {
        const auto text = sentences_of_second(c.second, kDefaultPosition);
        ASSERT_TRUE(text.ok()) << text.status().describe();
        // RMC comes first, so the split falls just after its CR LF, and the rest is GGA.
        const std::size_t split = text->find("\r\n") + 2;
        const std::string rmc = text->substr(0, split);
        const std::string gga = text->substr(split);
        const std::string time = c.time_and_date.substr(0, 9);
        // The expected text is "hhmmss.ss ddmmyy": the first nine characters are the time, and
        // from index 10 on is the date, skipping the space.
        const std::string date = c.time_and_date.substr(10);
        // rfind with position 0 returns 0 only when the sentence starts with the prefix.
        EXPECT_EQ(rmc.rfind("$GPRMC," + time + ",A,", 0), 0U) << rmc;
        // sentences_of_second writes no motion, so speed and course are both 0.0; the year prints
        // as two digits, so 2488 gives 88.
        EXPECT_NE(rmc.find(",0.0,0.0," + date + ",,,A*"), std::string::npos) << rmc;
        EXPECT_EQ(gga.rfind("$GPGGA," + time + ",", 0), 0U) << gga;
        EXPECT_TRUE(has_valid_checksum(rmc)) << rmc;
        EXPECT_TRUE(has_valid_checksum(gga)) << gga;
    }
}

struct RefusalCase {
    const char* what;
    UtcTime time;
    Position position;
    Motion motion;
};

// Each value lies just past what an accepted case used: latitude 90.0001, longitude 180.5, heights
// beyond the -9999.9 and -999.9 of the widest case, and dates or hours that do not exist.
TEST(NmeaWriter, RefusesTimesPositionsAndMotionOutOfRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const UtcTime t{2024, 1, 1, 0, 0, 0, 0};
    const std::vector<RefusalCase> cases = {
        {"latitude above 90", t, {90.0001, 0.0, 0.0, 0.0}, {}},
        {"latitude below -90", t, {-90.0001, 0.0, 0.0, 0.0}, {}},
        {"latitude not a number", t, {nan, 0.0, 0.0, 0.0}, {}},
        {"longitude above 180", t, {0.0, 180.5, 0.0, 0.0}, {}},
        {"longitude infinite", t, {0.0, -inf, 0.0, 0.0}, {}},
        {"altitude too high", t, {0.0, 0.0, 100000.0, 0.0}, {}},
        {"altitude too low", t, {0.0, 0.0, -10000.0, 0.0}, {}},
        {"geoid too far", t, {0.0, 0.0, 0.0, 1000.0}, {}},
        {"no such day", {2023, 2, 29, 0, 0, 0, 0}, {}, {}},
        {"hour 24", {2024, 1, 1, 24, 0, 0, 0}, {}, {}},
    };
    for (const RefusalCase& c : cases) {
        const auto rmc = rmc_sentence(c.time, c.position, c.motion);
        const auto gga = gga_sentence(c.time, c.position);
        EXPECT_FALSE(rmc.ok()) << c.what;
        EXPECT_FALSE(gga.ok()) << c.what;
        // Only the RMC error code is checked against invalid_argument; for GGA, failure alone is
        // enough.
        EXPECT_EQ(rmc.status().code(), platform::Errc::invalid_argument) << c.what;
    }
    // Speed must lie from 0 up to and including 999.9, and course from 0 up to but excluding 360;
    // NaN and infinity are refused in either.
    const std::vector<Motion> motions = {{-0.1, 0.0}, {1000.0, 0.0}, {nan, 0.0}, {0.0, -0.1}, {0.0, 360.0}, {0.0, inf}};
    for (const Motion& m : motions) {
        // The default position is valid, so any refusal here comes from the motion.
        EXPECT_FALSE(rmc_sentence(t, {}, m).ok()) << m.speed_knots << " kn " << m.course_deg << " deg";
    }
}

}  // namespace
