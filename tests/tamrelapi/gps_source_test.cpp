// The choice of the simulated GPS receiver's source (TAMREL_SIM_GPS) and the NMEA logs it
// replays: the setting's values, the report of a log that cannot be read, and the lines a log
// releases each second.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "gps_files.hpp"
#include "tamrelapi/sim/gps_log.hpp"
#include "tamrelapi/sim/gps_source.hpp"

namespace tamrel::test {
namespace {

using sim::GpsSource;

// One row: a TAMREL_SIM_GPS value and the source parse_gps_setting must turn it into.
struct SettingCase {
    std::string value;
    GpsSource source;
};

TEST(GpsSetting, OffGeneratedOrAPath) {
    // Only the empty string and the exact lower-case word off are special. Any other text,
    // including OFF and ./off, is taken as a file path.
    const std::vector<SettingCase> cases = {
        {"", GpsSource::generated()},
        {"off", GpsSource::off()},
        {"/var/log/drive.nmea", GpsSource::file("/var/log/drive.nmea")},
        {"drive.nmea", GpsSource::file("drive.nmea")},
        {"OFF", GpsSource::file("OFF")},  // the word is lower-case
        {"./off", GpsSource::file("./off")},
    };
    for (const SettingCase& c : cases) {
        EXPECT_EQ(sim::parse_gps_setting(c.value), c.source) << c.value;
    }
}

TEST(GpsSetting, ALogThatCannotBeReadIsReportedOnceAndSendsNothing) {
    GpsFiles files;
    ASSERT_TRUE(files.ready());
    const std::string good = files.write("good.nmea", "$GPRMC,x\n");
    struct Case {
        std::string value;
        GpsSource source;
        bool reported;
    };
    // The empty value, off and a readable file load without a report. A missing or empty file
    // falls back to off and writes a report.
    const std::vector<Case> cases = {
        {"", GpsSource::generated(), false},
        {"off", GpsSource::off(), false},
        {good, GpsSource::file(good), false},
        {files.missing(), GpsSource::off(), true},
        {files.write("empty.nmea", ""), GpsSource::off(), true},
    };
    for (const Case& c : cases) {
        std::ostringstream report;
        const sim::GpsFeed feed = sim::gps_feed_from_setting(c.value, report);
        EXPECT_EQ(feed.source, c.source) << c.value;
        // A loaded log is present exactly when the resulting source is a file, so a failed file
        // source leaves none.
        EXPECT_EQ(feed.log != nullptr, c.source.kind == GpsSource::Kind::file) << c.value;
        if (c.reported) {
            const std::string line = report.str();
            // The report is a single line that starts with the setting's name and names the value
            // that failed.
            EXPECT_EQ(line.rfind("TAMREL_SIM_GPS: ", 0), 0U) << line;
            EXPECT_NE(line.find(c.value), std::string::npos) << line;
            EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
        } else {
            EXPECT_EQ(report.str(), "") << c.value;
        }
    }
}

struct ReleaseCase {
    const char* what;
    std::string log;
    std::vector<std::string> seconds;  // what the first seconds release, in order
};

TEST(GpsLog, EachSecondReleasesTheLinesUpToTheNextRmc) {
    // Each case asks for more seconds than the log has RMC lines, so the wrap back to the start
    // shows. Every released line ends in CR LF.
    const std::vector<ReleaseCase> cases = {
        {"one RMC per second", "$GPRMC,1\n$GPRMC,2\n", {"$GPRMC,1\r\n", "$GPRMC,2\r\n", "$GPRMC,1\r\n"}},
        {"other sentences before each RMC", "$GPGGA,1\r\n$GPRMC,1\r\n$GPGSA,2\r\n$GPGGA,2\r\n$GPRMC,2\r\n",
         {"$GPGGA,1\r\n$GPRMC,1\r\n", "$GPGSA,2\r\n$GPGGA,2\r\n$GPRMC,2\r\n", "$GPGGA,1\r\n$GPRMC,1\r\n"}},
        {"lines after the last RMC go round with the first", "$GPRMC,1\n$GPGGA,t",
         {"$GPRMC,1\r\n", "$GPGGA,t\r\n$GPRMC,1\r\n", "$GPGGA,t\r\n$GPRMC,1\r\n"}},
        {"any talker's RMC", "$GNRMC,1\n$BDRMC,2\n$GPRMX,3\n", {"$GNRMC,1\r\n", "$BDRMC,2\r\n", "$GPRMX,3\r\n$GNRMC,1\r\n"}},
        {"no RMC: one round", "$GPGGA,a\n\n$GPGGA,b\n", {"$GPGGA,a\r\n$GPGGA,b\r\n", "$GPGGA,a\r\n$GPGGA,b\r\n"}},
        {"not a sentence, still sent", "garbage\n$GPRMC\n", {"garbage\r\n$GPRMC\r\n", "garbage\r\n$GPRMC\r\n"}},
    };
    for (const ReleaseCase& c : cases) {
        const auto log = sim::GpsLog::parse(c.log);
        ASSERT_TRUE(log.ok()) << c.what << ": " << log.status().describe();
        // One cursor per case starts at the log's beginning and is carried through the release
        // calls, which advance it.
        std::size_t cursor = 0;
        for (std::size_t i = 0; i < c.seconds.size(); ++i) {
            EXPECT_EQ(log->release(cursor), c.seconds[i]) << c.what << ", second " << i;
        }
    }
}

TEST(GpsLog, ALogOfBlankLinesOrNothingIsRefused) {
    // A log with no non-blank line is refused with invalid_argument.
    for (const std::string text : {"", "\n", "\r\n\r\n", "\n\n\n"}) {
        const auto log = sim::GpsLog::parse(text);
        EXPECT_FALSE(log.ok()) << '"' << text << '"';
        EXPECT_EQ(log.status().code(), platform::Errc::invalid_argument);
    }
}

TEST(GpsLog, AFileLargerThanALogIsRefused) {
    GpsFiles files;
    ASSERT_TRUE(files.ready());
    // A file one byte over GpsLog::kMaxBytes is refused by load_gps_log with the path in the
    // message, while a small file loads.
    const std::string path = files.write("huge.nmea", std::string(sim::GpsLog::kMaxBytes + 1, 'G'));
    const auto log = sim::load_gps_log(path);
    ASSERT_FALSE(log.ok());
    EXPECT_NE(log.status().message().find(path), std::string::npos) << log.status().message();
    const std::string fits = files.write("fits.nmea", "$GPRMC,1\n");
    EXPECT_TRUE(sim::load_gps_log(fits).ok());
}

}  // namespace
}  // namespace tamrel::test
