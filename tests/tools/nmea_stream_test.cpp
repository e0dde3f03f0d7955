// tamrel-nmea's stream in-process: seconds written at once to a file and standard output, the
// paced stream with a scripted pace (no waiting), and the pseudo-terminal: raw, carrying the
// sentences byte for byte to its reader, and dropping them without failing when no one reads.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/nmea_check.hpp"
#include "tools/nmea/pty.hpp"
#include "tools/nmea/run.hpp"
#include "tools/nmea/sink.hpp"
#include "tools/nmea/stream.hpp"

namespace {

using namespace tamrel::nmea_tool;
using namespace std::chrono;
using tamrel::test::stamps_from;
using tamrel::test::stamps_of;

// A sink that appends every write to text and never fails, so the output of write_paced can be
// read back.
class StringSink final : public SentenceSink {
public:
    platform::Status write(std::string_view bytes) override {
        text += bytes;
        return {};
    }
    std::string text;
};

// Gives the seconds of its script, then stops; counts how often it was asked.
class ScriptedPace final : public Pace {
public:
    explicit ScriptedPace(std::deque<sys_seconds> script) : script_(std::move(script)) {}
    // Every call counts in asked, including the last one, which finds the script empty and returns
    // nullopt.
    std::optional<sys_seconds> next_second() override {
        ++asked;
        if (script_.empty()) return std::nullopt;
        const sys_seconds next = script_.front();
        script_.pop_front();
        return next;
    }
    int asked = 0;

private:
    std::deque<sys_seconds> script_;
};

// Creates a fresh folder under /tmp and removes it, with all its contents, on destruction. If
// mkdtemp fails, path() stays empty; the test checks this before using it.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/tamrel-nmea-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    // Copying is deleted so two objects never remove the same folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, which then
// fails the stamp comparison.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A --start text, the instant it names, and how many seconds to write from it.
struct FileCase {
    std::string start;
    sys_seconds first;
    int seconds;
};

// Each case writes its own file, named by its seconds count, into one folder. Sixty seconds from
// 23:59:30 on 28 February 2024 run past midnight into 29 February, a leap day.
TEST(NmeaStream, AFileHoldsTheSecondsAskedForAtOnceWithConsecutiveTimes) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::vector<FileCase> cases = {
        {"2024-12-31T23:59:59Z", sys_days{2024y / 12 / 31} + 23h + 59min + 59s, 3},  // into a new year
        {"2026-06-15T08:30:15Z", sys_days{2026y / 6 / 15} + 8h + 30min + 15s, 1},
        {"2024-02-28T23:59:30Z", sys_days{2024y / 2 / 28} + 23h + 59min + 30s, 60},
    };
    for (const FileCase& c : cases) {
        const std::filesystem::path path = folder.path() / ("log-" + std::to_string(c.seconds) + ".nmea");
        std::ostringstream err;
        // With -o the sentences go to the file. The descriptor given is -1, and err must stay
        // empty.
        ASSERT_EQ(run_nmea({"--seconds", std::to_string(c.seconds), "--start", c.start, "-o", path.string()}, -1, err),
                  kExitDone)
            << err.str();
        EXPECT_EQ(err.str(), "");
        EXPECT_EQ(stamps_of(file_text(path)), stamps_from(c.first, c.seconds)) << c.start;
    }
}

// The position must come out in degrees and minutes: 0.8688 degrees is 52.1280 minutes, giving
// 3352.1280,S, and 0.2093 degrees is 12.5580 minutes, giving 15112.5580,E. The altitude 58 appears
// as 58.0,M.
TEST(NmeaStream, SecondsAtOnceGoToStandardOutputAtTheGivenPosition) {
    int fds[2] = {-1, -1};
    ASSERT_EQ(::pipe(fds), 0);
    std::ostringstream err;
    EXPECT_EQ(run_nmea({"--seconds", "2", "--start", "2025-03-01T12:00:00Z", "--lat", "-33.8688", "--lon", "151.2093",
                        "--alt", "58"},
                       fds[1], err),
              kExitDone);
    // The write end is closed first, so the read loop ends at end of file.
    ASSERT_EQ(::close(fds[1]), 0);
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = ::read(fds[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(got));
    ASSERT_EQ(::close(fds[0]), 0);
    EXPECT_EQ(stamps_of(text), stamps_from(sys_days{2025y / 3 / 1} + 12h, 2));
    // The first line is compared whole, checksum included: the RMC sentence for 12:00:00 with date
    // field 010325.
    EXPECT_EQ(text.substr(0, text.find("\r\n") + 2),
              "$GPRMC,120000.00,A,3352.1280,S,15112.5580,E,0.0,0.0,010325,,,A*47\r\n");
    EXPECT_NE(text.find(",58.0,M,"), std::string::npos) << text;
}

TEST(NmeaStream, AFileThatCannotBeCreatedIsReportedWithExitStatus1) {
    std::ostringstream err;
    // kExitFailed, with a message naming the path, when the log file cannot be created.
    EXPECT_EQ(run_nmea({"--seconds", "1", "-o", "/nonexistent-folder/log.nmea"}, -1, err), kExitFailed);
    EXPECT_NE(err.str().find("cannot create /nonexistent-folder/log.nmea"), std::string::npos) << err.str();
}

TEST(NmeaStream, APacedStreamWritesTheSecondsItsPaceGivesUpToTheLimit) {
    const sys_seconds t = sys_days{2026y / 6 / 15} + 8h;
    struct Case {
        std::optional<std::uint64_t> limit;
        int seconds_written;
        int asked;
    };
    // The script holds three seconds. With no limit, all three are written and the pace is asked a
    // fourth time, finding nullopt. With limit 2, two are written and the pace is asked only
    // twice, so the limit ends the loop before asking again. With limit 5, the script runs out
    // first, just as with no limit.
    for (const Case& c : {Case{std::nullopt, 3, 4}, Case{2, 2, 2}, Case{5, 3, 4}}) {
        ScriptedPace pace({t, t + 1s, t + 2s});
        StringSink sink;
        EXPECT_TRUE(write_paced(sink, pace, c.limit, platform::nmea::kDefaultPosition).ok());
        EXPECT_EQ(stamps_of(sink.text), stamps_from(t, c.seconds_written));
        EXPECT_EQ(pace.asked, c.asked);
    }
}

// Reads from `fd` until `lines` CR LF-terminated lines have come or the deadline passes.
std::string read_lines(int fd, std::size_t lines) {
    std::string text;
    const auto deadline = steady_clock::now() + seconds(20);
    auto count = [&] {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++n;
        return n;
    };
    // poll waits at most 100 ms per round, so the deadline is rechecked. A failed or empty read
    // just goes round again.
    while (count() < lines && steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        char chunk[512];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0) text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
}

TEST(NmeaStream, APseudoTerminalCarriesTheSentencesByteForByteToItsReader) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.open().ok());
    ASSERT_EQ(pty.slave_path().rfind("/dev/pts/", 0), 0U) << pty.slave_path();
    // O_NOCTTY keeps the slave from becoming the controlling terminal. O_NONBLOCK lets read_lines
    // bound its wait by poll and a deadline.
    const int reader = ::open(pty.slave_path().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    const sys_seconds t = sys_days{2025y / 12 / 31} + 23h + 59min + 59s;
    ScriptedPace pace({t, t + 1s});
    // drop_when_unread has the sink drop sentences rather than fail when the terminal takes no
    // more. Two seconds fit, so none may be dropped.
    FdSink sink(pty.master_fd(), FdSink::Mode::drop_when_unread);
    ASSERT_TRUE(write_paced(sink, pace, std::nullopt, platform::nmea::kDefaultPosition).ok());
    EXPECT_EQ(sink.dropped(), 0U);

    // Raw: CR LF arrive as written, not turned into LF LF.
    const std::string text = read_lines(reader, 4);
    EXPECT_EQ(stamps_of(text), stamps_from(t, 2));
    EXPECT_EQ(::close(reader), 0);
}

TEST(NmeaStream, APseudoTerminalNoOneReadsDropsSentencesWithoutFailing) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.open().ok());
    FdSink sink(pty.master_fd(), FdSink::Mode::drop_when_unread);
    // One second of sentences for the start of 2025 at the default position, repeated below.
    const std::string second = *platform::nmea::sentences_of_second(sys_days{2025y / 1 / 1}, platform::nmea::kDefaultPosition);
    // The terminal's buffer is far smaller than this; once it is full the rest is dropped.
    for (int i = 0; i < 100'000 && sink.dropped() == 0; ++i) ASSERT_TRUE(sink.write(second).ok()) << i;
    EXPECT_GT(sink.dropped(), 0U);
    // After a drop, a further write still succeeds rather than failing.
    EXPECT_TRUE(sink.write(second).ok());
}

}  // namespace
