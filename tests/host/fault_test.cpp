// Faults from outside the session, with tamrel-host run as a process on the simulated second-
// generation instrument: the host killed (SIGKILL) in the middle of a recording, a disk that fills
// while it records (a file-size limit on the host), and a flood of malformed datagrams on both of
// its receiving ports while it records. Each must leave a recording whose files are whole and
// play back exactly, and a host that goes on answering.
//
// The simulated board runs faster than real time (--sim-speed) at a low rate, so a few seconds of
// samples take well under a second; every wait has a deadline, and each host is killed and
// reaped by its destructor whatever an assertion did.

#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "comlib/core/ports.hpp"
#include "tests/support/eventually.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/malformed_datagrams.hpp"
#include "tests/support/port_offset.hpp"
#include "tests/support/recording_files.hpp"
#include "tests/support/udp_peer.hpp"

namespace {

using namespace std::chrono_literals;
using tamrel::test::ChildLimits;
using tamrel::test::eventually;
using tamrel::test::kRecordingBlock;
using tamrel::test::ChildProcess;
using tamrel::test::PeerPacket;
using tamrel::test::ProjectFile;
using tamrel::test::UdpPeer;

// 2 MS/s is 8,000,000 bytes per second; at four times real time the host writes 32 MB/s, which
// the sanitizer build keeps up with.
constexpr unsigned kRate = 2'000'000;
constexpr std::uint64_t kBytesPerSecond = 4ULL * kRate;
constexpr const char* kSimSpeed = "4";

constexpr std::uint32_t kErrorReport = 45;  // TM_CMD_ERROR_REPORT
constexpr std::uint32_t kValue = 1;         // TM_RW_VALUE
constexpr std::uint32_t kAck = 2;           // TM_RW_ACK
constexpr std::uint32_t kIqwFileError = 6916;
constexpr std::uint32_t kFileList = 42;         // TM_CMD_FILELIST
constexpr std::uint32_t kListItem = 134;        // TM_RW_LIST_ITEM
constexpr std::uint32_t kListEnd = 136;         // TM_RW_LIST_END
constexpr std::uint32_t kRecordNotice = 44;       // TM_CMD_RECORD_NOTICE
constexpr std::uint32_t kTimeLimitReached = 153;  // TM_RW_TIME_LIMIT_REACHED

class HostFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tamrel-faults-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        offset_ = pick_port_offset();
        ASSERT_NE(offset_, 0) << "no four free ports";
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // A host on this test's drives and ports, the second-generation board at the test's rate.
    std::unique_ptr<ChildProcess> start_host(ChildLimits limits = {}) {
        auto host = std::make_unique<ChildProcess>(
            TAMREL_HOST_PATH,
            std::vector<std::string>{"--drives", (root_ / "drives").string(), "--port-offset", std::to_string(offset_),
                                     "--device", "sim2", "--sim-speed", kSimSpeed},
            limits);
        EXPECT_EQ(host->start_error(), "");
        host->write_line("connect");
        host->write_line("t2recordiqrate " + std::to_string(kRate));
        EXPECT_TRUE(host->wait_for_line("Connect:Ok")) << host->output() << host->errors();
        return host;
    }
    std::uint16_t port(std::uint16_t base) const { return static_cast<std::uint16_t>(base + offset_); }
    std::filesystem::path record_folder() const { return root_ / "drives" / "D" / "TamrelData" / "Record"; }

    // Opens the recording `name` (its project file) for play and plays it through once: what the
    // board's play output received must be exactly the recording from its first second.
    static ::testing::AssertionResult plays_back(ChildProcess& host, const std::string& name) {
        const auto failed = [&](const std::string& what) {
            return ::testing::AssertionFailure() << what << "\n--- output:\n" << host.output() << "\n--- errors:\n"
                                                 << host.errors();
        };
        host.write_line("t2playfile D:\\TamrelData\\Record\\" + name);
        if (!host.wait_for_line("Tamrel Project File:Ok")) return failed("t2playfile did not open " + name);
        host.write_line("sink clear");  // the host's own command, run as it is read
        host.write_line("t2play 1");
        // "File repeat": play wrapped to the start, so the whole recording went out once.
        if (!host.wait_for_line("File repeat")) return failed("the recording did not play to its end");
        host.write_line("t2playpause");
        if (!host.wait_for_line("Tm2PlayPause")) return failed("play did not pause");
        host.write_line("sink check");
        if (!host.wait_for_text("sink check:")) return failed("no answer to 'sink check'");
        if (host.output().find("are exactly the recording played from second 0") == std::string::npos) {
            return failed("the play output differs from the recording");
        }
        host.write_line("t2play 0");
        if (!host.wait_for_line("Tm2PlayStop")) return failed("play did not stop");
        return ::testing::AssertionSuccess();
    }

    std::filesystem::path root_;
    int offset_ = 0;
};

// Waits until the recording in `folder` has at least `seconds` gain lines in its project file;
// the project file's path, or nothing when that did not happen in time.
std::optional<std::filesystem::path> wait_for_seconds(const std::filesystem::path& folder, std::size_t seconds) {
    std::optional<std::filesystem::path> project;
    const bool reached = eventually(
        [&] {
            project = tamrel::test::only_file(folder, ".wpj");
            return project && tamrel::test::read_project_file(*project).gain_lines >= seconds;
        },
        60s);
    return reached ? project : std::nullopt;
}

// What a "filelist" item says of a recording: its file record (docs/formats.md, 664 bytes).
struct ListedRecording {
    std::string project;  // ProjectName, ASCII
    std::uint64_t sample_size = 0;
    std::uint32_t duration = 0;
};

ListedRecording listed_recording(const PeerPacket& item) {
    ListedRecording r;
    if (item.payload.size() < 664) return r;
    for (std::size_t at = 4; at + 1 < 204; at += 2) {
        const unsigned unit = item.payload[at] | (static_cast<unsigned>(item.payload[at + 1]) << 8U);
        if (unit == 0) break;
        r.project += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    std::memcpy(&r.sample_size, item.payload.data() + 408, sizeof r.sample_size);
    std::memcpy(&r.duration, item.payload.data() + 432, sizeof r.duration);
    return r;
}

std::filesystem::path sample_of(std::filesystem::path project) { return project.replace_extension(".iqw"); }

// A host killed with SIGKILL in the middle of a recording leaves what it wrote up to then: a
// project file on whole lines, a gain line for every second whose samples are on disk, and a
// recording that a new host lists and plays.
TEST_F(HostFaultTest, ARecordingCutShortByKillingTheHostStaysWholeAndPlays) {
    std::string name;
    {
        auto host = start_host();
        host->write_line("t2record 1");
        ASSERT_TRUE(host->wait_for_text("R-WPJ(")) << host->output() << host->errors();
        // A few seconds recorded: three gain lines in the project file.
        const auto project = wait_for_seconds(record_folder(), 3);
        ASSERT_TRUE(project) << host->output() << host->errors();
        ASSERT_TRUE(host->signal(SIGKILL));
        ASSERT_EQ(host->wait_exit(), 128 + SIGKILL);
        name = project->filename().string();
    }

    const std::filesystem::path project = record_folder() / name;
    const ProjectFile lines = tamrel::test::read_project_file(project);
    EXPECT_TRUE(lines.whole()) << describe(lines);
    EXPECT_GE(lines.gain_lines, 3U) << describe(lines);
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(sample_of(project), ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(size % 4, 0U) << size << " bytes: not whole samples";
    EXPECT_GE(size, kRecordingBlock);
    // The pop thread writes a block, then measures it and writes the lines of the seconds it
    // completed: every gain line has its samples on disk, and only the block being written when
    // the host died can be without its lines.
    EXPECT_LE(lines.gain_lines, size / kBytesPerSecond) << size << " bytes\n" << describe(lines);
    const std::uint64_t whole_blocks = size / kRecordingBlock;
    EXPECT_GE(lines.gain_lines, (whole_blocks - 1) * kRecordingBlock / kBytesPerSecond)
        << size << " bytes\n" << describe(lines);

    // A new host lists it with its samples and length, and plays it.
    UdpPeer remote(port(comlib::kHostPort));  // where a console connection's packets go
    ASSERT_TRUE(remote.ok());
    auto host = start_host();
    host->write_line("filelist 0 D:\\TamrelData\\Record");
    ASSERT_TRUE(remote.wait_for(kFileList, kListEnd, 30s)) << host->output() << host->errors();
    std::optional<ListedRecording> listed;
    for (const PeerPacket& p : remote.seen()) {
        if (p.cmd == kFileList && p.kind == kListItem && listed_recording(p).project == name) listed = listed_recording(p);
    }
    ASSERT_TRUE(listed) << name << " is not listed";
    EXPECT_EQ(listed->sample_size, size);
    EXPECT_EQ(listed->duration, size / kBytesPerSecond);
    EXPECT_TRUE(plays_back(*host, name));
    host->write_line("quit");
    EXPECT_EQ(host->wait_exit(), 0) << host->errors();
}

// A disk that fills during a recording: the host may write no file beyond 22.5 MiB, so the
// sample file's 23rd block goes only half onto the disk and the next write fails (EFBIG), as
// on a full disk. The writing stops with "IQW File Write Error" and one 6916 to the remote
// host; the half block is cut off, the files stay whole and agree, the recording plays, and the
// host goes on.
TEST_F(HostFaultTest, ADiskThatFillsStopsTheWritingAndLeavesAWholeRecording) {
    constexpr std::uint64_t kFileLimit = 22 * kRecordingBlock + kRecordingBlock / 2;
    UdpPeer remote(port(comlib::kHostPort));  // where a console connection's packets go
    ASSERT_TRUE(remote.ok());
    auto host = start_host(ChildLimits{kFileLimit});
    host->write_line("t2record 1");
    ASSERT_TRUE(host->wait_for_line("IQW File Write Error", 60s)) << host->output() << host->errors();
    const auto is_write_error = [](const PeerPacket& p) {
        return p.cmd == kErrorReport && p.kind == kValue && p.value() == kIqwFileError;
    };
    EXPECT_TRUE(remote.wait_for(is_write_error, 30s)) << "no 6916 reached the remote host";
    host->write_line("t2record 0");
    ASSERT_TRUE(host->wait_for_line("Tm2RecordStop")) << host->output() << host->errors();
    remote.drain(300ms);
    EXPECT_EQ(remote.count(kErrorReport, kValue, kIqwFileError), 1U) << "the write error is reported once";

    const auto project = tamrel::test::only_file(record_folder(), ".wpj");
    ASSERT_TRUE(project);
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(sample_of(*project), ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(size, 22 * kRecordingBlock) << "the whole blocks that fit, the half block cut off";
    const ProjectFile lines = tamrel::test::read_project_file(*project);
    EXPECT_TRUE(lines.whole()) << describe(lines);
    EXPECT_EQ(lines.gain_lines, size / kBytesPerSecond) << "a gain line for each second on disk\n"
                                                        << describe(lines);

    EXPECT_TRUE(plays_back(*host, project->filename().string()));
    host->write_line("hello");
    EXPECT_TRUE(host->wait_for_line("No Command(hello)")) << host->output();
    host->write_line("quit");
    EXPECT_EQ(host->wait_exit(), 0) << host->errors();
}

// Malformed datagrams on the main port and the player-API port, from the start of a recording
// until its capture time is reached and at least 20,000 were sent, cost the recording nothing:
// the sample file holds exactly the blocks of its N seconds and the project file N gain lines.
// None of them is acted on (several would stop the recording or change its capture time if they
// were): those that carry the API's magic and a command other than 0 are only answered "Invalid
// Cmd" at the host port. The host still answers a search, console commands and a remote connect.
TEST_F(HostFaultTest, AFloodOfMalformedDatagramsDuringARecordingLosesNoBlock) {
    constexpr unsigned kSeconds = 3;
    constexpr std::size_t kDatagrams = 20'000;
    UdpPeer remote(port(comlib::kHostPort));
    UdpPeer searcher(port(comlib::kHostSearchPort));
    ASSERT_TRUE(remote.ok());
    ASSERT_TRUE(searcher.ok());
    auto host = start_host();
    host->write_line("capturestoptype 1");
    host->write_line("capturetime " + std::to_string(kSeconds));
    ASSERT_TRUE(host->wait_for_line("Record Time : " + std::to_string(kSeconds) + " Sec")) << host->output();
    host->write_line("t2record 1");
    ASSERT_TRUE(host->wait_for_text("R-WPJ(")) << host->output() << host->errors();

    std::atomic<bool> recorded{false};
    std::atomic<std::size_t> sent{0};
    std::atomic<std::size_t> not_sent{0};
    std::thread flood([&] {
        UdpPeer sender;
        tamrel::test::MalformedDatagrams datagrams;
        const std::uint16_t main_port = port(comlib::kDevicePort);
        const std::uint16_t api_port = port(comlib::kPlayerApiPort);
        std::size_t n = 0;
        while (sender.ok() && (n < kDatagrams || !recorded.load())) {
            // Bursts with a pause between them, so the datagrams reach the session instead of
            // overflowing its socket's buffer, where the kernel would drop them unseen.
            for (int burst = 0; burst < 32; ++burst, ++n) {
                const bool api = n % 4 == 3;
                const auto& bytes = api ? datagrams.next_api() : datagrams.next_main();
                if (!sender.send_to(api ? api_port : main_port, bytes)) not_sent.fetch_add(1);
            }
            sent.store(n);
            std::this_thread::sleep_for(1ms);
        }
    });
    // The capture time reached: the recording's last second was measured and written.
    const bool limit_reached = remote.wait_for(kRecordNotice, kTimeLimitReached, 60s).has_value();
    recorded.store(true);
    flood.join();
    ASSERT_TRUE(limit_reached) << host->output() << host->errors();
    EXPECT_GE(sent.load(), kDatagrams);
    EXPECT_EQ(not_sent.load(), 0U);

    // A well-formed search is answered at the searcher's port.
    ASSERT_TRUE(searcher.send_to(port(comlib::kDevicePort), tamrel::test::make_packet(0, 0)));
    EXPECT_TRUE(searcher.wait_for(0, kAck, 30s)) << "no answer to a search after the flood";
    host->write_line("t2record 0");
    ASSERT_TRUE(host->wait_for_line("Tm2RecordStop")) << host->output() << host->errors();
    host->write_line("disconnect");
    ASSERT_TRUE(host->wait_for_line("Disconnect:Ok")) << host->output();
    // The API's "Invalid Cmd" answers to the flood came to the host port, where this peer
    // listens: read them off, so that the connect's answer finds room in the socket's buffer.
    remote.drain(200ms);
    // A remote host connects, naming its port.
    const std::uint16_t reply_port = remote.port();
    std::vector<std::uint8_t> port_field(2);
    std::memcpy(port_field.data(), &reply_port, 2);
    ASSERT_TRUE(remote.send_to(port(comlib::kDevicePort), tamrel::test::make_packet(1, 0, port_field)));
    EXPECT_TRUE(remote.wait_for(1, kAck, 30s)) << "no answer to a remote connect after the flood\n" << host->output();
    host->write_line("quit");
    EXPECT_EQ(host->wait_exit(), 0) << host->errors();
    // No datagram became a console line: each would have left an answer such as an unknown
    // command or a usage line (the test itself types none that gets one).
    EXPECT_EQ(host->output().find("No Command("), std::string::npos) << host->output();
    EXPECT_EQ(host->output().find("Usage("), std::string::npos) << host->output();

    const auto project = tamrel::test::only_file(record_folder(), ".wpj");
    ASSERT_TRUE(project);
    const ProjectFile lines = tamrel::test::read_project_file(*project);
    EXPECT_TRUE(lines.whole()) << describe(lines);
    EXPECT_EQ(lines.gain_lines, kSeconds) << describe(lines);
    // The block in which the last second ends is written whole, then the writing stops: the
    // file is the whole blocks that hold N seconds.
    const std::uint64_t blocks = (kSeconds * kBytesPerSecond + kRecordingBlock - 1) / kRecordingBlock;
    std::error_code ec;
    EXPECT_EQ(std::filesystem::file_size(sample_of(*project), ec), blocks * kRecordingBlock);
    EXPECT_FALSE(ec) << ec.message();
}

}  // namespace
