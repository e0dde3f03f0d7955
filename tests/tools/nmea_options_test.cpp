// tamrel-nmea's command line: which argument lists it takes and with what values, the start-time
// form, and the message and exit status of each it refuses.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tools/nmea/options.hpp"
#include "tools/nmea/run.hpp"

namespace {

using namespace tamrel::nmea_tool;
using namespace std::chrono;
using Args = std::vector<std::string>;

// One accepted argument list and every field parse_nmea_options must produce from it. lat, lon and
// alt are compared with EXPECT_DOUBLE_EQ, and paced is what o->paced() must report.
struct Accepted {
    Args args;
    Target target;
    std::string path;
    std::optional<std::uint64_t> seconds;
    double lat, lon, alt;
    std::optional<sys_seconds> start;
    int tick_ms;
    bool paced;
};

// The position expected when no --lat, --lon or --alt is given is the library's default, so the
// table copies no numbers.
constexpr double kLat = platform::nmea::kDefaultPosition.latitude_deg;
constexpr double kLon = platform::nmea::kDefaultPosition.longitude_deg;
constexpr double kAlt = platform::nmea::kDefaultPosition.altitude_m;

// The expected fields follow a pattern. tick stays 1000 unless --tick-ms sets it. A repeated -o
// keeps the last path, "b". paced is false only where --seconds goes with a file or standard
// output; with --pty it stays true even for --seconds 1000000.
TEST(NmeaOptions, TakesTheseArgumentLists) {
    // Midnight at the start of 2025, the instant that --start "2025-01-01T00:00:00Z" must give in
    // the row that also sets --tick-ms 20.
    const sys_seconds new_year = sys_days{2025y / 1 / 1};
    const std::vector<Accepted> cases = {
        {{}, Target::standard_output, "", std::nullopt, kLat, kLon, kAlt, std::nullopt, 1000, true},
        {{"--seconds", "3"}, Target::standard_output, "", 3, kLat, kLon, kAlt, std::nullopt, 1000, false},
        {{"-o", "log.nmea", "--seconds", "1"}, Target::file, "log.nmea", 1, kLat, kLon, kAlt, std::nullopt, 1000, false},
        {{"--output", "log.nmea"}, Target::file, "log.nmea", std::nullopt, kLat, kLon, kAlt, std::nullopt, 1000, true},
        {{"--pty"}, Target::pty, "", std::nullopt, kLat, kLon, kAlt, std::nullopt, 1000, true},
        {{"--pty", "--seconds", "1000000"}, Target::pty, "", 1000000, kLat, kLon, kAlt, std::nullopt, 1000, true},
        {{"--lat", "-33.8688", "--lon", "151.2093", "--alt", "-12.5"}, Target::standard_output, "", std::nullopt,
         -33.8688, 151.2093, -12.5, std::nullopt, 1000, true},
        {{"--lat", "90", "--lon", "-180"}, Target::standard_output, "", std::nullopt, 90.0, -180.0, kAlt, std::nullopt, 1000, true},
        {{"--start", "2025-01-01T00:00:00Z", "--tick-ms", "20", "--pty"}, Target::pty, "", std::nullopt, kLat, kLon, kAlt,
         new_year, 20, true},
        {{"--seconds", "2", "-o", "a", "-o", "b"}, Target::file, "b", 2, kLat, kLon, kAlt, std::nullopt, 1000, false},
    };
    for (const Accepted& c : cases) {
        // ASSERT_TRUE ends the whole test at the first list that fails to parse, so o is never
        // dereferenced below when it holds an error.
        const auto o = parse_nmea_options(c.args);
        // PrintToString renders the argument vector, so each failure names the row it came from.
        const std::string shown = ::testing::PrintToString(c.args);
        ASSERT_TRUE(o.ok()) << shown << ": " << o.status().describe();
        EXPECT_EQ(o->target, c.target) << shown;
        EXPECT_EQ(o->path, c.path) << shown;
        EXPECT_EQ(o->seconds, c.seconds) << shown;
        EXPECT_DOUBLE_EQ(o->position.latitude_deg, c.lat) << shown;
        EXPECT_DOUBLE_EQ(o->position.longitude_deg, c.lon) << shown;
        EXPECT_DOUBLE_EQ(o->position.altitude_m, c.alt) << shown;
        EXPECT_EQ(o->start, c.start) << shown;
        EXPECT_EQ(o->tick.count(), c.tick_ms) << shown;
        EXPECT_EQ(o->paced(), c.paced) << shown;
        // None of these lists holds -h or --help, so help must stay false.
        EXPECT_FALSE(o->help) << shown;
    }
}

// One refused list and a part of its message. The full message may carry more, such as the program
// name the process test sees.
struct Refused {
    Args args;
    std::string message;  // a part of the message
};

// Each list is checked twice. parse_nmea_options must give invalid_argument with the message, and
// run_nmea must turn the same list into kExitUsage with that message on its error stream. The rows
// mark the edges: --seconds takes 1000000 but not 1000001 or 0, --lat takes 90 but not 90.1, --lon
// takes -180 but not -180.5, and --tick-ms refuses 0 and 60001.
TEST(NmeaOptions, RefusesTheseWithAMessageNamingTheProblemAndExitStatus2) {
    const std::vector<Refused> cases = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"log.nmea"}, "unexpected argument 'log.nmea'"},
        {{"-o"}, "-o needs a value"},
        {{"-o", ""}, "-o needs a file name"},
        {{"-o", "x", "--pty"}, "-o and --pty exclude each other"},
        {{"--seconds", "0"}, "--seconds: bad value '0'"},
        {{"--seconds", "1000001"}, "--seconds: bad value '1000001'"},
        {{"--seconds", "-1"}, "--seconds: bad value '-1'"},
        {{"--seconds", "3s"}, "--seconds: bad value '3s'"},
        {{"--seconds"}, "--seconds needs a value"},
        {{"--lat", "90.1"}, "--lat: bad value '90.1'"},
        {{"--lat", "nan"}, "--lat: bad value 'nan'"},
        {{"--lat", "north"}, "--lat: bad value 'north'"},
        {{"--lon", "-180.5"}, "--lon: bad value '-180.5'"},
        {{"--lon", "inf"}, "--lon: bad value 'inf'"},
        {{"--alt", "100000"}, "--alt: bad value '100000'"},
        {{"--start", "2025-01-01 00:00:00"}, "--start: bad time"},
        {{"--tick-ms", "0"}, "--tick-ms: bad value '0'"},
        {{"--tick-ms", "60001"}, "--tick-ms: bad value '60001'"},
    };
    for (const Refused& c : cases) {
        const std::string shown = ::testing::PrintToString(c.args);
        const auto o = parse_nmea_options(c.args);
        ASSERT_FALSE(o.ok()) << shown;
        EXPECT_EQ(o.status().code(), platform::Errc::invalid_argument) << shown;
        EXPECT_NE(o.status().message().find(c.message), std::string::npos) << shown << ": " << o.status().message();

        // -1 is given as the output descriptor, and only the error stream is checked here.
        std::ostringstream err;
        EXPECT_EQ(run_nmea(c.args, -1, err), kExitUsage) << shown;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        // The message alone is not enough; run_nmea must also point the user at --help.
        EXPECT_NE(err.str().find("--help"), std::string::npos) << err.str();
    }
}

// A --start text and the instant it must parse to, or nullopt where parse_start_time must refuse
// it.
struct StartCase {
    std::string text;
    std::optional<sys_seconds> start;
};

// The rows take years 1970 through 2199 in the one form YYYY-MM-DDTHH:MM:SSZ with two-digit
// fields. A missing Z, an offset, a one-digit month, a letter in the hour, a sign before the year
// and the empty string are each refused. So are 29 February 2023, hour 24 and second 60.
TEST(NmeaOptions, TheStartIsAWholeUtcSecondInOneForm) {
    const std::vector<StartCase> cases = {
        {"2025-01-01T00:00:00Z", sys_days{2025y / 1 / 1}},
        {"2024-02-29T23:59:59Z", sys_days{2024y / 2 / 29} + 23h + 59min + 59s},
        {"1970-01-01T00:00:00Z", sys_days{1970y / 1 / 1}},
        {"2199-12-31T23:59:59Z", sys_days{2199y / 12 / 31} + 23h + 59min + 59s},
        {"1969-12-31T23:59:59Z", std::nullopt},  // before the years taken
        {"2200-01-01T00:00:00Z", std::nullopt},
        {"2488-03-28T23:59:59Z", std::nullopt},
        {"2023-02-29T00:00:00Z", std::nullopt},  // no such day
        {"2025-13-01T00:00:00Z", std::nullopt},
        {"2025-01-01T24:00:00Z", std::nullopt},
        {"2025-01-01T00:00:60Z", std::nullopt},
        {"2025-01-01T00:00:00", std::nullopt},
        {"2025-01-01T00:00:00+01", std::nullopt},
        {"2025-1-01T00:00:00Z", std::nullopt},
        {"2025-01-01T0a:00:00Z", std::nullopt},
        {"+025-01-01T00:00:00Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const StartCase& c : cases) {
        const auto start = parse_start_time(c.text);
        // ok() must match whether a time is expected. The value is compared only when both agree,
        // so a wrong acceptance fails once and nullopt is never dereferenced.
        EXPECT_EQ(start.ok(), c.start.has_value()) << c.text;
        if (start.ok() && c.start) {
            EXPECT_EQ(*start, *c.start) << c.text;
        }
    }
}

// --help wins wherever it stands: after --pty and before --bogus, the parse still succeeds with
// help set instead of refusing the unknown option.
TEST(NmeaOptions, HelpNamesEveryOptionAndTheTwoStepPseudoTerminalUse) {
    for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"--pty", "--help", "--bogus"}}) {
        const auto o = parse_nmea_options(args);
        ASSERT_TRUE(o.ok()) << ::testing::PrintToString(args);
        EXPECT_TRUE(o->help);
    }
    const std::string usage = nmea_usage();
    // Every option with its value name, the two commands that start a pseudo-terminal in the
    // background and then read its path from the first line, and a mention of the exit status.
    for (const char* part : {"-o, --output FILE", "--pty", "--seconds N", "--lat DEG", "--lon DEG", "--alt M",
                             "--start TIME", "--tick-ms MS", "-h, --help", "tamrel-nmea --pty > /tmp/gps-tty &",
                             "--gps-tty \"$(head -1 /tmp/gps-tty)\"", "exit status"}) {
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    }

    // run_nmea writes it to the descriptor it is given and exits 0.
    int fds[2] = {-1, -1};
    // A pipe stands in for standard output, so the usage that run_nmea writes to a descriptor can
    // be read back.
    ASSERT_EQ(::pipe(fds), 0);
    std::ostringstream err;
    EXPECT_EQ(run_nmea({"--help"}, fds[1], err), kExitDone);
    // The write end is closed before reading so that read sees end of file once the usage is
    // drained. Left open, the loop below would block.
    ASSERT_EQ(::close(fds[1]), 0);
    std::string written;
    char chunk[4096];
    // read returns 0 at end of file and -1 on error; either ends the loop.
    for (ssize_t got; (got = ::read(fds[0], chunk, sizeof chunk)) > 0;) written.append(chunk, static_cast<std::size_t>(got));
    ASSERT_EQ(::close(fds[0]), 0);
    // The bytes written must equal nmea_usage() exactly, and the error stream must stay empty.
    EXPECT_EQ(written, usage);
    EXPECT_EQ(err.str(), "");
}

}  // namespace
