// tamrel-host driven by tamrel-player alone, as an external player-control program drives the
// instrument: a recording on D: listed, opened, played, paused, resumed and stopped through the
// player remote API, with the console lines the requests queued seen through --echo.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"
#include "tests/support/eventually.hpp"
#include "tests/support/port_offset.hpp"

namespace {

using namespace std::chrono_literals;

// Each test gets its own temporary root and port offset. The offset is passed to both tamrel-host
// and every tamrel-player run, so the two meet on the same ports without clashing with other
// tests.
class PlayerProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so after a successful call `pattern`
        // holds the created directory's name.
        char pattern[] = "/tmp/tamrel-player-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        offset_ = std::to_string(pick_port_offset());
        write_recording("demo", 5);
    }
    void TearDown() override {
        std::error_code ignored;
        // Errors are swallowed so that a failed cleanup cannot turn a passing test into a failure.
        std::filesystem::remove_all(root_, ignored);
    }

    // A recording of `seconds` seconds at 1,000,000 samples/s, as the recorder writes one.
    void write_recording(const std::string& name, unsigned seconds) {
        const std::filesystem::path folder = root_ / "drives" / "D" / "TamrelData" / "Record";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(root_ / "drives" / "C");
        // The file is created empty and then extended. With seconds = 5 that gives 5 × 4,000,000 =
        // 20,000,000 bytes, which is four bytes per sample at the rate written into the project
        // text below.
        std::ofstream(folder / (name + ".iqw"), std::ios::binary).close();
        std::filesystem::resize_file(folder / (name + ".iqw"), std::uintmax_t{seconds} * 4'000'000);
        std::string text = "$Ver,1,IQ FileName," + name + ".iqw,IQ Rate,1000000,Center,474000000,Tracking,1,AGC,0\r\n";
        // One $GAIN line per second, numbered 1 to `seconds`, each ended with "\r\n".
        for (unsigned s = 1; s <= seconds; ++s) text += "$GAIN,1.5,POWER,-30.0,,,TIME," + std::to_string(s) + "\r\n";
        std::ofstream project(folder / (name + ".wpj"), std::ios::binary);
        project.write("\xFF\xFE", 2);
        // After the two-byte prefix, each character goes out as two bytes: the character, then a
        // zero byte. The ASCII text is therefore stored as UTF-16 little-endian.
        for (const char c : text) project.write(std::string{c, '\0'}.data(), 2);
    }

    // The replies tamrel-player printed for `requests`, one line each; its exit status in `status`.
    std::string player(const std::vector<std::string>& requests, std::optional<int>* status = nullptr,
                       const std::string& timeout_ms = "5000") {
        // A fresh tamrel-player process runs for every call, so no connection state carries over
        // from one call to the next.
        tamrel::test::ChildProcess tool(TAMREL_PLAYER_PATH, {"--port-offset", offset_, "--timeout", timeout_ms, "-i"});
        for (const std::string& request : requests) tool.write_line(request);
        tool.close_stdin();
        const std::optional<int> exit_status = tool.wait_exit();
        if (status != nullptr) *status = exit_status;
        // Standard error is appended to standard output, so any error text makes an exact
        // comparison fail.
        return tool.output() + tool.errors();
    }

    // Asks `request` until the reply is `request` + " " + `result`.
    bool answers(const std::string& request, const std::string& result) {
        // The expected reply is exactly one line with its newline. A reply that differs in any way
        // only counts as "not yet", and polling goes on for up to 30 s.
        return tamrel::test::eventually([&] { return player({request}) == request + " " + result + "\n"; }, 30s);
    }

    std::filesystem::path root_;
    std::string offset_;
};

TEST_F(PlayerProcessTest, APlaySessionDrivenOnlyThroughTheApi) {
    tamrel::test::ChildProcess host(TAMREL_HOST_PATH, {"--drives", (root_ / "drives").string(), "--port-offset",
                                                       offset_, "--device", "sim2", "--echo", "--sim-speed", "4",
                                                       "--exit-on-eof"});
    // Polled first, so that the later requests only start once the host answers at all and reports
    // no play running.
    ASSERT_TRUE(answers("get play_status", "stop")) << host.output();
    std::optional<int> status;
    // The connect reply names the host's listening port shifted by the same offset, e.g. an offset
    // of 3 expects "50510".
    const std::string listen_port = std::to_string(50507 + std::stoi(offset_));
    EXPECT_EQ(player({"connect", "set current_directory D:\\TamrelData\\Record\\"}, &status),
              "connect " + listen_port + " Received\nset current_directory D:\\TamrelData\\Record\\ Received\n");
    EXPECT_EQ(status, 0);
    // "Received" only means the request was queued, so the file count is polled until the queued
    // directory change has taken effect.
    ASSERT_TRUE(answers("get file_count", "1")) << host.output();
    // The upper-case OPENFILE is still handled as an open request and is rejected only for its
    // missing file. Each reply echoes the request as it was typed.
    EXPECT_EQ(player({"get filename 0", "openfile demo.wpj", "OPENFILE missing.wpj"}),
              "get filename 0 demo.wpj\nopenfile demo.wpj Received\nOPENFILE missing.wpj Invalid Param\n");
    // Five seconds, matching the five-second recording that SetUp wrote.
    ASSERT_TRUE(answers("get play_time_total", "5 (sec)")) << host.output();
    EXPECT_EQ(player({"play start"}), "play start Received\n");
    ASSERT_TRUE(answers("get play_status", "play")) << host.output();
    // Waits until the current time moves off 0, so the pause below interrupts a play that has
    // actually advanced.
    ASSERT_TRUE(tamrel::test::eventually([&] { return player({"get play_time_current"}) != "get play_time_current 0 (sec)\n"; }, 30s));
    EXPECT_EQ(player({"play pause"}), "play pause Received\n");
    ASSERT_TRUE(answers("get play_status", "pause")) << host.output();
    EXPECT_EQ(player({"play resume"}), "play resume Received\n");
    ASSERT_TRUE(answers("get play_status", "play")) << host.output();
    EXPECT_EQ(player({"play stop", "disconnect"}), "play stop Received\ndisconnect Received\n");
    // Waiting for this console line makes sure every queued line has run before the echoed lines
    // are checked.
    ASSERT_TRUE(host.wait_for_line("Disconnect:Ok")) << host.output();

    // The console ran the lines the requests queued.
    for (const std::string& line : {"# connect " + listen_port, std::string("# t2sysmode 6"),
                                   std::string("# filelist 1 D:\\TamrelData\\Record"),
                                   std::string("# t2playfile D:\\TamrelData\\Record\\demo.wpj"),
                                   std::string("# t2play 1"), std::string("# t2playpause"),
                                   std::string("# t2playresume"), std::string("# t2play 0")}) {
        // With --echo, the host prints each console line it runs prefixed by "# ", and has_line
        // looks for that whole line.
        EXPECT_TRUE(host.has_line(line)) << line << "\n" << host.output();
    }
    // With --exit-on-eof, closing standard input ends the host. wait_exit then returns a value
    // only if it did exit.
    host.close_stdin();
    EXPECT_TRUE(host.wait_exit().has_value());
}

TEST_F(PlayerProcessTest, NothingAnsweringIsExitStatusOne) {
    std::optional<int> status;
    // No host is started, and the 200 ms timeout keeps the failed wait short.
    const std::string out = player({"get play_status"}, &status, "200");
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("no reply"), std::string::npos) << out;
}

}  // namespace
