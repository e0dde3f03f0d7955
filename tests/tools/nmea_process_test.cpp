// tamrel-nmea as a program: exit statuses and messages, a log file, and the pseudo-terminal it
// serves until SIGTERM. The stream's second is shortened with --tick-ms, so nothing waits for
// wall-clock seconds.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/nmea_check.hpp"
#include "tests/support/child_process.hpp"

namespace {

using namespace std::chrono;
using tamrel::test::ChildProcess;
using tamrel::test::stamps_from;
using tamrel::test::stamps_of;

// The built tamrel-nmea executable, its path given at compile time by the TAMREL_NMEA_PATH macro.
const std::string kProgram = TAMREL_NMEA_PATH;

// One launch of the program and what its exit code and two output streams must show.
struct RunCase {
    std::vector<std::string> args;
    int exit_code;
    std::string output;  // a part of standard output ("" : nothing checked)
    std::string errors;  // a part of standard error ("" : must be empty)
};

// The statuses are 0 for help and for a finished run, 2 for a usage error, and 1 for a file that
// cannot be created. The last row starts at midnight and looks for the stamp 000001.00, so the
// second of its two seconds must be on standard output.
TEST(NmeaProcess, ExitsWithTheseStatusesAndMessages) {
    const std::vector<RunCase> cases = {
        {{"--help"}, 0, "usage: tamrel-nmea", ""},
        {{"--bogus"}, 2, "", "tamrel-nmea: unknown option --bogus"},
        {{"--lat", "91"}, 2, "", "--lat: bad value '91'"},
        {{"--seconds", "1", "-o", "/nonexistent-folder/x.nmea"}, 1, "", "cannot create /nonexistent-folder/x.nmea"},
        {{"--seconds", "2", "--start", "2025-06-01T00:00:00Z"}, 0, "$GPGGA,000001.00,", ""},
    };
    for (const RunCase& c : cases) {
        const std::string shown = ::testing::PrintToString(c.args);
        ChildProcess child(kProgram, c.args);
        // A non-empty start_error means the program never ran, so nothing below would mean
        // anything.
        ASSERT_EQ(child.start_error(), "") << shown;
        EXPECT_EQ(child.wait_exit(), c.exit_code) << shown << "\n" << child.errors();
        if (!c.output.empty()) {
            EXPECT_NE(child.output().find(c.output), std::string::npos) << shown << child.output();
        }
        // An empty errors field is itself a check: standard error must be empty.
        if (c.errors.empty()) {
            EXPECT_EQ(child.errors(), "") << shown;
        } else {
            EXPECT_NE(child.errors().find(c.errors), std::string::npos) << shown << child.errors();
        }
    }
}

TEST(NmeaProcess, WritesALogOfTheSecondsAskedFor) {
    // mkdtemp rewrites the XXXXXX in place, so pattern then holds the name of the folder it
    // created.
    char pattern[] = "/tmp/tamrel-nmea-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    const std::filesystem::path log = folder / "drive.nmea";
    // Three seconds from 23:59:59 on the last day of 2024 cross midnight. The stamps must roll
    // over into the next day and year.
    ChildProcess child(kProgram, {"-o", log.string(), "--seconds", "3", "--start", "2024-12-31T23:59:59Z"});
    EXPECT_EQ(child.wait_exit(), 0) << child.errors();
    std::ifstream in(log, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(stamps_of(text.str()), stamps_from(sys_days{2024y / 12 / 31} + 23h + 59min + 59s, 3));
    // An error from remove_all is ignored, so a leftover folder does not fail a test that passed.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// The program prints the slave's path as its first line, then feeds the terminal until SIGTERM.
// --tick-ms 40 makes each stream second last 40 ms, so eight lines come quickly.
TEST(NmeaProcess, ServesAPseudoTerminalNamedOnItsFirstLineUntilSigterm) {
    const sys_seconds start = sys_days{2026y / 1 / 1};
    ChildProcess child(kProgram, {"--pty", "--tick-ms", "40", "--start", "2026-01-01T00:00:00Z"});
    ASSERT_EQ(child.start_error(), "");
    ASSERT_TRUE(child.wait_for_text("\n", ChildProcess::seconds(20))) << child.errors();
    const std::string path = child.output().substr(0, child.output().find('\n'));
    // rfind with position 0 is a starts-with test: the path must lie under /dev/pts/.
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0U) << path;

    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal. O_NONBLOCK
    // lets the loop below rely on poll and a deadline rather than a read that could block.
    const int reader = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0) << path;
    std::string text;
    const auto deadline = steady_clock::now() + seconds(20);
    // Counts CR LF pairs in text, that is, the complete lines read so far.
    auto lines = [&] {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++n;
        return n;
    };
    // poll waits at most 100 ms per round, so the 20 s deadline is checked often. A round with
    // nothing ready, or a failed read, just goes round again.
    while (lines() < 8 && steady_clock::now() < deadline) {
        pollfd ready{reader, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        char chunk[512];
        const ssize_t got = ::read(reader, chunk, sizeof chunk);
        if (got > 0) text.append(chunk, static_cast<std::size_t>(got));
    }
    EXPECT_EQ(::close(reader), 0);
    // The first four seconds read: consecutive seconds of the stream's clock, which started at
    // `start` (the first ones may have been dropped from a full terminal buffer).
    std::size_t end = 0;
    // Finds the end of the eighth line, so a partly read ninth line is cut off before the stamps
    // are taken. Eight lines must yield four stamps.
    for (int line = 0; line < 8; ++line) {
        end = text.find("\r\n", end);
        ASSERT_NE(end, std::string::npos) << text;
        end += 2;
    }
    const std::vector<std::string> stamps = stamps_of(text.substr(0, end));
    ASSERT_EQ(stamps.size(), 4U) << text;
    // The first 1000 seconds of the stream from start. The first stamp read must be among them,
    // and the other three must follow it with no gap.
    const std::vector<std::string> stream = stamps_from(start, 1000);
    const auto first = std::find(stream.begin(), stream.end(), stamps[0]);
    ASSERT_NE(first, stream.end()) << stamps[0];
    EXPECT_EQ(stamps, std::vector<std::string>(first, first + 4));

    // SIGTERM is the normal end of a --pty run. The program must exit 0 with nothing on standard
    // error, and standard output must hold only the path line, so no sentence went there.
    ASSERT_TRUE(child.signal(SIGTERM));
    EXPECT_EQ(child.wait_exit(), 0) << child.errors();
    EXPECT_EQ(child.errors(), "");
    EXPECT_EQ(child.output(), path + "\n") << "only the path on standard output";
}

}  // namespace
