// tamrel-host run as a process: lines on standard input, status lines on standard output, a
// clean end on SIGTERM and at the end of input.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stop_token>
#include <thread>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"
#include "tests/support/eventually.hpp"
#include "tests/support/port_offset.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// tamrel-host as a child process.
class HostProcess : public tamrel::test::ChildProcess {
public:
    explicit HostProcess(std::vector<std::string> args) : ChildProcess(TAMREL_HOST_PATH, std::move(args)) {}
};

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tamrel-host-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        offset_ = std::to_string(pick_port_offset());
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    std::vector<std::string> args(std::vector<std::string> extra = {}) {
        std::vector<std::string> a = {"--drives", (root_ / "drives").string(), "--port-offset", offset_};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }
    // A socket on the host's packet port (moved by the offset), where a connected console's
    // replies go; -1 when it cannot be bound.
    int host_port_listener() const {
        const int listener = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        at.sin_port = htons(static_cast<std::uint16_t>(comlib::kHostPort + std::stoi(offset_)));
        if (listener >= 0 && ::bind(listener, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
            ::close(listener);
            return -1;
        }
        return listener;
    }
    std::filesystem::path root_;
    std::string offset_;
};

TEST_F(HostTest, AnswersTypedLinesAndEndsCleanlyOnSigterm) {
    HostProcess host(args({"--echo"}));
    host.write_line("foo");
    ASSERT_TRUE(host.wait_for_line("No Command(foo)")) << host.output();
    EXPECT_TRUE(host.wait_for_line(">"));
    EXPECT_TRUE(host.has_line("# foo"));
    host.signal(SIGTERM);
    EXPECT_EQ(host.wait_exit(), 0) << host.errors();
    for (const char* drive : {"C", "D", "E"}) {
        EXPECT_TRUE(std::filesystem::is_directory(root_ / "drives" / drive)) << drive;
    }
}

TEST_F(HostTest, WithExitOnEofRunsEveryLineReadThenEnds) {
    HostProcess host(args({"--exit-on-eof"}));
    for (const char* line : {"hello", "Record", "  None"}) host.write_line(line);
    host.close_stdin();
    ASSERT_EQ(host.wait_exit(), 0) << host.errors();
    const std::string& out = host.output();
    const auto hello = out.find("No Command(hello)\n>\n");
    const auto record = out.find("No Command(Record)\n>\n");
    const auto none = out.find("No Command(None)\n>\n");
    EXPECT_NE(hello, std::string::npos) << out;
    EXPECT_NE(record, std::string::npos) << out;
    EXPECT_NE(none, std::string::npos) << out;
    EXPECT_LT(hello, record);
    EXPECT_LT(record, none);
}

TEST_F(HostTest, OpensEachKindOfSimulatedDevice) {
    struct Case {
        const char* device;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"none", {"Tamrel No Device", "Boards Number=0", "Tamrel Open Fail", "[Connect:Off]"}},
        {"sim1", {"Tamrel Device Ok", "Boards Number=1", "Tamrel Device Open Ok", "[Pre-Amp:Off]"}},
        {"sim2", {"Tamrel2 Device Ok", "Boards Number=1", "Tamrel2 Device Open Ok", "[BW:48.000M]"}},
    };
    for (const auto& c : cases) {
        HostProcess host(args({"--device", c.device, "--windows", "--exit-on-eof"}));
        host.write_line("hello");
        host.close_stdin();
        ASSERT_EQ(host.wait_exit(), 0) << host.errors();
        for (const auto& line : c.lines) EXPECT_TRUE(host.has_line(line)) << c.device << ": " << line;
        EXPECT_TRUE(host.has_line("No Command(hello)")) << c.device;
    }
}

TEST_F(HostTest, AnOldPumpFirmwareIsShownAsNeedingAnUpdate) {
    ASSERT_EQ(::setenv("TAMREL_SIM_PUMP_FPGA_VERSION", "2.1.0.0", 1), 0);
    HostProcess host(args({"--device", "sim2", "--exit-on-eof"}));
    ::unsetenv("TAMREL_SIM_PUMP_FPGA_VERSION");
    host.close_stdin();
    ASSERT_EQ(host.wait_exit(), 0) << host.errors();
    EXPECT_TRUE(host.has_line("Pump configuration flash needs an update")) << host.output();
    EXPECT_FALSE(host.has_line("DSP configuration flash needs an update"));
}

TEST_F(HostTest, QuitEndsTheProgram) {
    HostProcess host(args());
    host.write_line("quit");
    EXPECT_EQ(host.wait_exit(), 0) << host.errors();
}

TEST_F(HostTest, BadOptionsAreRefusedWithAMessage) {
    struct Case {
        std::vector<std::string> extra;
        std::string message;
    };
    const Case cases[] = {{{"--device", "sim3"}, "sim3"},
                          {{"--sim-speed", "fast"}, "fast"},
                          {{"--port-offset", "x"}, "--port-offset"},
                          {{"--allow", "10.1.2.3/16"}, "10.1.2.3/16"},
                          {{"--allow", "10.0.0.0/8,host"}, "host"},
                          {{"--bogus"}, "--bogus"}};
    for (const auto& c : cases) {
        HostProcess host(args(c.extra));
        EXPECT_EQ(host.wait_exit(), 2) << c.message;
        EXPECT_NE(host.errors().find(c.message), std::string::npos) << host.errors();
    }
}

}  // namespace

namespace {

// How many times `text` occurs in a UTF-16LE file (the project file's gain lines).
std::size_t count_utf16(const std::filesystem::path& file, const std::string& text) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string wide;
    for (const char c : text) wide += std::string{c, '\0'};
    std::size_t n = 0;
    for (std::size_t at = bytes.find(wide); at != std::string::npos; at = bytes.find(wide, at + 1)) ++n;
    return n;
}

// Waits up to 60 s for a project file in `folder` with `seconds` gain lines: its path (the last
// one seen when the lines did not come in time), or empty when none appeared.
std::filesystem::path wait_for_project(const std::filesystem::path& folder, std::size_t seconds) {
    std::filesystem::path project;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
            if (entry.path().extension() == ".wpj") project = entry.path();
        }
        if (!project.empty() && count_utf16(project, "$GAIN,") >= seconds) return project;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return project;
}

}  // namespace

TEST_F(HostTest, RecordsFromTheConsoleIntoTheDrivesFolder) {
    struct Case {
        const char* device;
        std::vector<std::string> setup;
        const char* start;
        const char* stop;
        const char* stopped;
    };
    const Case cases[] = {
        {"sim1", {}, "record 1", "record 0", "RecordStop"},
        {"sim2", {"t2recordiqrate 2000000"}, "t2record 1", "t2record 0", "Tm2RecordStop"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path folder = root_ / "drives" / "D" / "TamrelData" / "Record";
        std::filesystem::remove_all(folder);
        HostProcess host(args({"--device", c.device, "--sim-speed", "4", "--exit-on-eof"}));
        host.write_line("connect");
        for (const std::string& line : c.setup) host.write_line(line);
        host.write_line("capturestoptype 1");
        host.write_line("capturetime 2");
        host.write_line(c.start);
        // Two seconds of samples make two gain lines; the capture time then stops the writing.
        const std::filesystem::path project = wait_for_project(folder, 2);
        host.write_line(c.stop);
        host.close_stdin();
        ASSERT_EQ(host.wait_exit(), 0) << c.device << host.errors();
        ASSERT_FALSE(project.empty()) << c.device << "\n" << host.output();
        EXPECT_EQ(count_utf16(project, "$GAIN,"), 2U) << c.device;
        EXPECT_EQ(count_utf16(project, "$Ver,1,IQ FileName,Cap_"), 1U) << c.device;
        std::filesystem::path sample = project;
        sample.replace_extension(".iqw");
        const std::uintmax_t size = std::filesystem::file_size(sample);
        EXPECT_GT(size, 0U) << c.device;
        EXPECT_EQ(size % 1'048'576U, 0U) << c.device;
        EXPECT_TRUE(host.has_line("Connect:Ok")) << c.device;
        EXPECT_TRUE(host.has_line(c.stopped)) << c.device << "\n" << host.output();
        EXPECT_TRUE(host.has_line("R-IQW(" + sample.filename().string() + ")")) << c.device;
    }
}

// A recording made from the console plays back into the simulated board unchanged: what the play
// sink received up to the pause is exactly the recording, cycled, from its first second.
TEST_F(HostTest, PlaysARecordingBackFromTheConsole) {
    struct Case {
        const char* device;
        std::vector<std::string> setup;
        std::string prefix;  // "" or "t2"
        const char* file_command;
    };
    const Case cases[] = {
        {"sim1", {}, "", "playfile "},
        {"sim2", {"t2recordiqrate 2000000"}, "t2", "t2playfile "},
    };
    // The remote host's keep-alives, so the connection outlives the watchdog's first 8 s.
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sender, 0);
    sockaddr_in device{};
    device.sin_family = AF_INET;
    device.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    device.sin_port = htons(static_cast<std::uint16_t>(50505 + std::stoi(offset_)));
    std::jthread keep_alive([&](std::stop_token stop) {
        const std::uint32_t packet[5] = {0x057B51B8, 23, 0, 0, 0};
        while (!stop.stop_requested()) {
            (void)::sendto(sender, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&device), sizeof device);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });
    for (const Case& c : cases) {
        const std::filesystem::path folder = root_ / "drives" / "D" / "TamrelData" / "Record";
        std::filesystem::remove_all(folder);
        HostProcess host(args({"--device", c.device, "--sim-speed", "4", "--exit-on-eof"}));
        host.write_line("connect");
        for (const std::string& line : c.setup) host.write_line(line);
        host.write_line("capturestoptype 1");
        host.write_line("capturetime 2");
        host.write_line(c.prefix + "record 1");
        ASSERT_TRUE(host.wait_for_text("R-WPJ(")) << c.device << "\n" << host.output();
        const std::filesystem::path project = wait_for_project(folder, 2);
        ASSERT_FALSE(project.empty()) << c.device;
        host.write_line(c.prefix + "record 0");
        host.write_line(std::string("filelist 0 D:\\TamrelData\\Record"));
        host.write_line(c.file_command + std::string("D:\\TamrelData\\Record\\") + project.filename().string());
        ASSERT_TRUE(host.wait_for_line("Tamrel Project File:Ok")) << c.device << "\n" << host.output();
        host.write_line("sink clear");
        host.write_line(c.prefix + "play 1");
        ASSERT_TRUE(host.wait_for_line("File repeat")) << c.device << "\n" << host.output();
        host.write_line(c.prefix + "playpause");
        host.write_line("sink check");
        ASSERT_TRUE(host.wait_for_text("sink check:")) << c.device << "\n" << host.output();
        host.write_line(c.prefix + "playresume");
        host.write_line(c.prefix + "play 0");
        host.close_stdin();
        ASSERT_EQ(host.wait_exit(), 0) << c.device << host.errors();
        EXPECT_TRUE(host.has_line("filelist:Ok")) << c.device;
        EXPECT_TRUE(host.has_line(c.prefix.empty() ? "PlayPause" : "Tm2PlayPause")) << c.device;
        EXPECT_TRUE(host.has_line(c.prefix.empty() ? "PlayResume" : "Tm2PlayResume")) << c.device;
        EXPECT_TRUE(host.has_line("PlayStop")) << c.device << "\n" << host.output();
        EXPECT_NE(host.output().find("are exactly the recording played from second 0"), std::string::npos)
            << c.device << "\n" << host.output();
    }
    keep_alive.request_stop();
    keep_alive.join();
    ::close(sender);
}

// "connect" typed as the very first line reaches the host: both sockets are open before the
// console can run a line. The race this guards against lost the reply in about one start in
// five, so the start is repeated.
TEST_F(HostTest, ConnectTypedFirstAlwaysSendsItsReply) {
    const int listener = host_port_listener();
    ASSERT_GE(listener, 0);
    constexpr int kStarts = 25;
    constexpr std::size_t kConnectReplyBytes = 20 + 216;  // header and the settings block
    for (int start = 0; start < kStarts; ++start) {
        HostProcess host(args({"--device", "sim1", "--exit-on-eof"}));
        host.write_line("connect");
        host.close_stdin();
        ASSERT_EQ(host.wait_exit(), 0) << host.errors();
        ASSERT_TRUE(host.has_line("Connect:Ok")) << host.output();
        pollfd ready{listener, POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 5000), 1) << "start " << start << ": no connect reply";
        std::uint32_t packet[128] = {};
        const ssize_t size = ::recv(listener, packet, sizeof packet, 0);
        EXPECT_EQ(size, static_cast<ssize_t>(kConnectReplyBytes)) << "start " << start;
        EXPECT_EQ(packet[1], 1U) << "start " << start;  // connect
        EXPECT_EQ(packet[2], 2U) << "start " << start;  // acknowledged
    }
    ::close(listener);
}

namespace {

// The packets (cmd, kind) that arrived on `socket` until `limit` passed without another.
// The packets that arrive until none has come for `quiet_ms`, or for at most `limit_ms` in all
// (a running preview never falls quiet).
std::vector<std::pair<std::uint32_t, std::uint32_t>> drain_packets(int socket, int quiet_ms, int limit_ms = 3000) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> got;
    pollfd ready{socket, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (std::chrono::steady_clock::now() < deadline && ::poll(&ready, 1, quiet_ms) == 1) {
        std::uint32_t packet[512] = {};
        if (::recv(socket, packet, sizeof packet, 0) >= 20) got.emplace_back(packet[1], packet[2]);
    }
    return got;
}

bool has_packet(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& packets, std::uint32_t cmd,
                std::uint32_t kind) {
    return std::find(packets.begin(), packets.end(), std::make_pair(cmd, kind)) != packets.end();
}

}  // namespace

// Pulling out a drive is renaming its folder away: the running host notices within a second,
// and the session stops what used the drive and tells the connected host; the recording's files
// stay whole. (A recording with nobody connected, which a host cannot set up, is covered by the
// session's own tests.)
TEST_F(HostTest, ADriveFolderThatDisappearsStopsWhatUsesIt) {
    using Packets = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    const std::filesystem::path folder = root_ / "drives" / "D" / "TamrelData" / "Record";
    struct Case {
        const char* name;
        bool connect;
        std::function<void(HostProcess&)> start;  // starts the mode
        const char* started;                      // the text that shows it runs
        const char* stopped;                      // the line the removal brings ("" when nothing stops)
        Packets packets;                          // must arrive
    };
    const auto lines = [](std::vector<std::string> text) {
        return [text](HostProcess& host) {
            for (const std::string& line : text) host.write_line(line);
        };
    };
    const auto play = [&](HostProcess& host) {
        host.write_line("capturestoptype 1");
        host.write_line("capturetime 1");
        host.write_line("t2record 1");
        const std::filesystem::path project = wait_for_project(folder, 1);
        host.write_line("t2record 0");
        host.write_line("t2playfile D:\\TamrelData\\Record\\" + project.filename().string());
        host.write_line("t2play 1");
    };
    const Case cases[] = {
        {"record", true, lines({"t2record 1"}), "Tm2RecordStart", "Tm2RecordStop", {{39, 151}}},
        {"play", true, play, "File repeat", "PlayStop", {{39, 162}, {39, 151}}},
        {"preview", true, lines({"t2preview 1"}), "Tm2PreviewStart", "", {{39, 151}, {39, 161}, {39, 150}}},
        {"idle", true, lines({}), "Connect:Ok", "", {{39, 151}}},
        {"idle, nobody connected", false, lines({}), "Update Time", "", {}},
    };
    const int listener = host_port_listener();
    ASSERT_GE(listener, 0);
    const std::filesystem::path drive = root_ / "drives" / "D";
    const std::filesystem::path pulled = root_ / "drives" / "D-pulled";
    for (const Case& c : cases) {
        HostProcess host(args({"--device", "sim2", "--sim-speed", "4"}));
        if (c.connect) host.write_line("connect");
        host.write_line("t2recordiqrate 2000000");
        c.start(host);
        ASSERT_TRUE(host.wait_for_text(c.started)) << c.name << "\n" << host.output();
        (void)drain_packets(listener, 50);
        std::filesystem::rename(drive, pulled);
        ASSERT_TRUE(host.wait_for_line("Drive D: removed")) << c.name << "\n" << host.output();
        if (*c.stopped != '\0') {
            EXPECT_TRUE(host.wait_for_text(c.stopped)) << c.name << "\n" << host.output();
        }
        const Packets got = drain_packets(listener, 300);
        for (const auto& [cmd, kind] : c.packets) {
            EXPECT_TRUE(has_packet(got, cmd, kind)) << c.name << ": " << cmd << "/" << kind;
        }
        if (!c.connect) {
            EXPECT_TRUE(got.empty()) << c.name;
        }
        host.write_line("quit");
        EXPECT_EQ(host.wait_exit(), 0) << c.name << host.errors();
        if (std::string(c.name) == "record") {
            // The recording's files, closed at the stop, hold whole mebibytes of samples.
            std::size_t samples = 0;
            for (const auto& entry : std::filesystem::directory_iterator(pulled / "TamrelData" / "Record")) {
                if (entry.path().extension() != ".iqw") continue;
                ++samples;
                EXPECT_GT(entry.file_size(), 0U) << c.name;
                EXPECT_EQ(entry.file_size() % 1'048'576U, 0U) << c.name;
            }
            EXPECT_EQ(samples, 1U) << c.name;
        }
        std::filesystem::remove_all(pulled);
        std::filesystem::create_directory(drive);
    }
    ::close(listener);
}

namespace {

// A named pipe the host's disk rescan reads (--rescan-command "cat GATE"): while the gate is
// held, "rescandisk" keeps the console busy and lines pile up in its command queue; releasing it
// ends the rescan. Declared before the host, so it is released after the host has ended or been
// killed, and no rescan outlives the test.
class ConsoleGate {
public:
    explicit ConsoleGate(std::filesystem::path path) : path_(std::move(path)) {
        made_ = ::mkfifo(path_.c_str(), 0600) == 0;
    }
    ~ConsoleGate() { release(); }
    ConsoleGate(const ConsoleGate&) = delete;
    ConsoleGate& operator=(const ConsoleGate&) = delete;

    bool made() const { return made_; }
    std::string rescan_command() const { return "cat " + path_.string(); }
    // True once the rescan has the gate open, i.e. the console is inside "rescandisk"; from then
    // on the gate is held.
    bool rescan_waiting() {
        if (fd_ < 0) fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return fd_ >= 0;
    }
    // Ends the rescan (a rescan still opening the gate is let through as well).
    void release() {
        (void)rescan_waiting();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    std::filesystem::path path_;
    bool made_ = false;
    int fd_ = -1;
};

constexpr int kQueueCapacity = 5000;  // the session's command queue

// The filler lines: eight bytes each with the line end, which the console answers
// "No Command(n000001)".
std::string filler(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "n%06d", n);
    return text;
}

std::string unknown_word_reply(const std::string& word) {
    return "Unknown command '" + word + "': type 'help' for the list of commands";
}

// Holds the console in "rescandisk" and fills its command queue with the lines n000001 to
// n005000. The host answers a help line read after them at once only while no line waits before
// it: when this returns true, the queue is exactly full and nothing waits in the host.
bool fill_command_queue(HostProcess& host, ConsoleGate& gate) {
    host.write_line("rescandisk");
    if (!tamrel::test::eventually([&] { return gate.rescan_waiting(); })) return false;
    for (int n = 1; n <= kQueueCapacity; ++n) host.write_line(filler(n));
    host.write_line("help queue-filled");
    return host.wait_for_line(unknown_word_reply("queue-filled"));
}

}  // namespace

// Lines read while the session's command queue is full are not dropped: they wait in the host,
// which stops reading until the console makes room, and every line runs in the order it was read.
TEST_F(HostTest, LinesBeyondAFullCommandQueueWaitAndAllRun) {
    constexpr int kLines = 12'000;
    ConsoleGate gate(root_ / "gate");
    ASSERT_TRUE(gate.made());
    HostProcess host(args({"--exit-on-eof", "--rescan-command", gate.rescan_command()}));
    ASSERT_TRUE(fill_command_queue(host, gate)) << host.output();
    // One write, so one read: a line the host answers at once, then the first line the full
    // queue refuses.
    host.write_line("help queue-refused\n" + filler(kQueueCapacity + 1));
    ASSERT_TRUE(host.wait_for_line(unknown_word_reply("queue-refused"))) << host.output();
    // The rest (56 KB) fits in the pipe while the host does not read.
    for (int n = kQueueCapacity + 2; n <= kLines; ++n) host.write_line(filler(n));
    host.close_stdin();
    gate.release();
    ASSERT_EQ(host.wait_exit(), 0) << host.errors();

    const std::string& out = host.output();
    EXPECT_EQ(out.find("Command queue full"), std::string::npos);
    EXPECT_TRUE(host.has_line("Rescan disk:Ok")) << out.substr(0, 2000);
    std::size_t at = 0;
    for (int n = 1; n <= kLines; ++n) {
        const std::size_t found = out.find("\nNo Command(" + filler(n) + ")\n>\n", at);
        if (found == std::string::npos) {
            ADD_FAILURE() << filler(n) << " did not run after the lines before it";
            break;
        }
        at = found + 1;
    }
    int ends = 0;  // lines ">": the fillers and the rescan each close with one
    for (std::size_t line = 0; line < out.size(); line = out.find('\n', line) + 1) {
        if (out.compare(line, 2, ">\n") == 0) ++ends;
        if (out.find('\n', line) == std::string::npos) break;
    }
    EXPECT_EQ(ends, kLines + 1);
}

// "quit" ends the program as soon as it is read, without waiting for lines that wait for room:
// the session stops (its socket closes) while the console is still busy, and no waiting line runs.
TEST_F(HostTest, QuitEndsTheProgramWhileLinesWait) {
    ConsoleGate gate(root_ / "gate");
    ASSERT_TRUE(gate.made());
    HostProcess host(args({"--rescan-command", gate.rescan_command()}));
    ASSERT_TRUE(fill_command_queue(host, gate)) << host.output();
    // One read: the first line the full queue refuses, then quit.
    host.write_line(filler(kQueueCapacity + 1) + "\nquit");
    const auto device_port_free = [&] {
        const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_ANY);
        at.sin_port = htons(static_cast<std::uint16_t>(comlib::kDevicePort + std::stoi(offset_)));
        const bool bound = probe >= 0 && ::bind(probe, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0;
        if (probe >= 0) ::close(probe);
        return bound;
    };
    EXPECT_TRUE(tamrel::test::eventually(device_port_free)) << "the session did not stop while lines waited";
    gate.release();
    ASSERT_EQ(host.wait_exit(), 0) << host.errors();
    EXPECT_FALSE(host.has_line("No Command(" + filler(1) + ")")) << "a waiting line ran after quit";
}

// "help" answers a newcomer: the command words of every group and the host's own commands;
// "help WORD" a command's forms or what a host command does; an unknown word is said to be so.
TEST_F(HostTest, HelpListsTheCommandWordsAndTheFormsOfOne) {
    HostProcess host(args({"--exit-on-eof"}));
    for (const char* line : {"help", "help t2record", "help capturetime", "help sink", "help stats",
                             "help connect", "help nosuchword"}) {
        host.write_line(line);
    }
    host.close_stdin();
    ASSERT_EQ(host.wait_exit(), 0) << host.errors();
    const std::string& out = host.output();
    EXPECT_EQ(out.find("No Command(help)"), std::string::npos);

    // The words of the list: the lines between its heading and the host's commands.
    const std::size_t list = out.find("Console commands");
    const std::size_t host_commands = out.find("\nHost commands:\n");
    ASSERT_NE(list, std::string::npos) << out;
    ASSERT_NE(host_commands, std::string::npos) << out;
    std::vector<std::string> words;
    std::string word;
    for (const char c : out.substr(list, host_commands - list)) {
        if (c == ' ' || c == '\n' || c == '*') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    for (const char* expected : {"search", "connect", "record", "playfile", "capturetime", "folderlist", "t2record",
                                 "t2recordiqrate", "t2playfile", "hdr_play", "evtrecord"}) {
        EXPECT_NE(std::find(words.begin(), words.end(), expected), words.end()) << expected;
    }
    EXPECT_EQ(std::find(words.begin(), words.end(), "None"), words.end());

    const std::vector<std::string> lines = {
        "  second generation:",
        "  quit — end the program",
        "  help — this list; help WORD — the read and write forms of the command WORD",
        "  stats — loss counts of the current and last run",
        // help t2record, help capturetime: the console's own usage lines
        "Usage(read) : t2record",
        "Usage(write) : t2record [0/1](Stop/Start)",
        "Usage(read) : capturetime",
        "Usage(write) : capturetime [1~7200]([1~7200]sec)",
        // help sink, help stats: the host's commands
        "sink — what the simulated board's play output received: rate, bytes, their hash, underruns",
        "sink clear — forget what the play output received so far",
        "sink check — compare what it received with the recording selected for play",
        "stats — loss counts of the current and last run",
        "connect: the console states no read or write forms for this command",
        unknown_word_reply("nosuchword"),
    };
    for (const std::string& line : lines) EXPECT_TRUE(host.has_line(line)) << line << "\n" << out;
    // Help runs nothing in the console: the session's ">" lines are those of no command.
    EXPECT_FALSE(host.has_line(">")) << out;
}

TEST_F(HostTest, TheOptionsTextTellsOfHelp) {
    HostProcess host({"--help"});
    ASSERT_EQ(host.wait_exit(), 0) << host.errors();
    EXPECT_NE(host.output().find("Type 'help' for the command words"), std::string::npos) << host.output();
    EXPECT_NE(host.output().find("'help WORD'"), std::string::npos) << host.output();
}
