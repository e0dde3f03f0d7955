// The host's loss report: the line "stats" answers with and the host prints when a run ends,
// which ended runs the watch prints (each once), and "stats" typed at tamrel-host around a
// record preview.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/stats_command.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/port_offset.hpp"

namespace {

using comlib::RunLosses;

// RunLosses is built positionally: run kind, running, a third value that is never printed, FIFO
// overflows, queue full, play underruns, blocks. A value-initialized RunLosses reads as "none".
// The largest 64-bit count is printed in full.
TEST(StatsLine, NamesTheRunItsStateAndItsCounts) {
    struct Case {
        RunLosses losses;
        const char* line;
    };
    const Case cases[] = {
        {{}, "Run: none; FIFO overflows 0, queue full 0, play underruns 0, blocks 0"},
        {{TM_RUN_RECORD, true, 1, 0, 0, 0, 1234},
         "Run: record, running; FIFO overflows 0, queue full 0, play underruns 0, blocks 1234"},
        {{TM_RUN_RECORD_PREVIEW, false, 2, 3, 4, 0, 56},
         "Run: record preview, stopped; FIFO overflows 3, queue full 4, play underruns 0, blocks 56"},
        {{TM_RUN_FULL_BAND_PREVIEW, true, 3, 0, 0, 0, 7},
         "Run: full-band preview, running; FIFO overflows 0, queue full 0, play underruns 0, blocks 7"},
        {{TM_RUN_PLAY, false, 4, 0, 1, 12, 18446744073709551615ULL},
         "Run: play, stopped; FIFO overflows 0, queue full 1, play underruns 12, blocks 18446744073709551615"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe_run_losses(c.losses), c.line);
}

// The watch returns a line only when the ended run reported at this look differs from the previous
// look. A run that ended and was replaced between two looks, the third here, is never printed, and
// a repeated report prints nothing.
TEST(RunEndWatch, PrintsEveryRunThatEndedOnceAndTheLaterOfTwoBetweenLooks) {
    const RunLosses first{TM_RUN_RECORD, false, 1, 1, 0, 0, 10};
    const RunLosses second{TM_RUN_PLAY, false, 2, 0, 0, 2, 20};
    const RunLosses fourth{TM_RUN_RECORD_PREVIEW, false, 4, 0, 0, 0, 40};
    struct Look {
        const char* what;
        RunLosses last_ended;  // what the session says at this look
        std::optional<std::string> printed;
    };
    const Look looks[] = {
        {"no run has ended", {}, std::nullopt},
        {"the first ended", first, describe_run_losses(first)},
        {"still the first", first, std::nullopt},
        {"the second ended (a third may run)", second, describe_run_losses(second)},
        {"still the second", second, std::nullopt},
        {"the third and fourth ended between two looks", fourth, describe_run_losses(fourth)},
        {"nothing new", fourth, std::nullopt},
    };
    RunEndWatch watch;
    for (const Look& look : looks) EXPECT_EQ(watch.look(look.last_ended), look.printed) << look.what;
}

class HostStats : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tamrel-stats-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    std::filesystem::path root_;
};

// The lines of `output` that start with "Run: ".
std::vector<std::string> run_lines(const std::string& output) {
    // rfind with position 0 only tests the start of each line, so this collects the lines that
    // begin with "Run: ".
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Run: ", 0) == 0) lines.push_back(line);
    }
    return lines;
}

TEST_F(HostStats, StatsAnswersWithTheRunGoingOnAndThenWithTheOneThatStopped) {
    tamrel::test::ChildProcess host(TAMREL_HOST_PATH,
                                    {"--drives", (root_ / "drives").string(), "--port-offset",
                                     std::to_string(pick_port_offset()), "--device", "sim2", "--sim-speed", "4",
                                     "--exit-on-eof"});
    host.write_line("stats");
    // Asked before "connect", stats reports no run at all.
    ASSERT_TRUE(host.wait_for_line("Run: none; FIFO overflows 0, queue full 0, play underruns 0, blocks 0"))
        << host.output();
    host.write_line("connect");
    host.write_line("t2recordiqrate 2000000");
    host.write_line("t2preview 1");
    ASSERT_TRUE(host.wait_for_line("Tm2PreviewStart")) << host.output();

    // "stats" is answered once the lines before it have run; the console's answer to an unknown
    // word after it marks that the answer is in. Asked until the preview has moved a block.
    const std::regex running(R"(^Run: record preview, running; FIFO overflows \d+, queue full \d+, )"
                             R"(play underruns 0, blocks ([1-9]\d*)$)");
    std::uint64_t blocks_running = 0;
    // Asks up to 1000 times until the running preview reports a nonzero block count.
    for (int asked = 1; asked <= 1000 && blocks_running == 0; ++asked) {
        host.write_line("stats");
        // A new unknown word each round means wait_for_line matches this round's "No Command"
        // reply, never an earlier one.
        const std::string marker = "mark" + std::to_string(asked);
        host.write_line(marker);
        ASSERT_TRUE(host.wait_for_line("No Command(" + marker + ")")) << host.output();
        const std::vector<std::string> lines = run_lines(host.output());
        // One "Run: " line from the first "stats" plus exactly one per ask, so every stats gets a
        // single answer that has arrived before its marker's reply.
        ASSERT_EQ(lines.size(), 1U + static_cast<std::size_t>(asked)) << host.output();
        std::smatch match;
        if (std::regex_match(lines.back(), match, running)) blocks_running = std::stoull(match[1]);
    }
    ASSERT_GT(blocks_running, 0U) << host.output();

    // Typed right after the stop, "stats" waits for it: no answer comes before the stop's line,
    // and the answer tells of the stopped run.
    const std::size_t asked_before = run_lines(host.output()).size();
    // Both lines are sent in one write, so "stats" arrives right behind the stop.
    host.write_line("t2preview 0\nstats");
    ASSERT_TRUE(host.wait_for_line("Tm2RecordPreviewStop")) << host.output();
    const std::size_t stop_at = host.output().find("Tm2RecordPreviewStop");
    // No new "Run: " line appears in the output before the stop's line.
    EXPECT_EQ(run_lines(host.output().substr(0, stop_at)).size(), asked_before) << host.output();
    ASSERT_TRUE(host.wait_for_text("Run: record preview, stopped; ")) << host.output();
    host.close_stdin();
    ASSERT_EQ(host.wait_exit(), 0) << host.errors();

    const std::regex stopped(R"(^Run: record preview, stopped; FIFO overflows \d+, queue full \d+, )"
                             R"(play underruns 0, blocks (\d+)$)");
    const std::string last = run_lines(host.output()).back();
    std::smatch match;
    ASSERT_TRUE(std::regex_match(last, match, stopped)) << last;
    // The stopped run's block count cannot be below the count read while it was running, because
    // the stopped run keeps its counts.
    EXPECT_GE(std::stoull(match[1]), blocks_running) << "the stopped run kept what it moved";
}

}  // namespace
