// The host answers the trigger input: while the black box records it marks a TRIGGER event,
// while the event recorder records it generates an event. The watch's rules on their own, then
// tamrel-host run as a process, where "sim trigger" ends in a saved set that plays back exactly.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/trigger_watch.hpp"
#include "platform/text/utf.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/port_offset.hpp"
#include "tests/support/text_lines.hpp"

namespace {

comlib::BlackBoxStatus status(bool recording, bool trigger_seen, std::int32_t file = 4, std::uint64_t position = 8192) {
    comlib::BlackBoxStatus s;
    s.recording = recording;
    s.trigger_seen = trigger_seen;
    s.file = file;
    s.position = position;
    return s;
}

TEST(TriggerWatchTest, MarksEachTriggerOnceWhileTheBlackBoxRecords) {
    TriggerWatch watch;
    EXPECT_EQ(watch.look(status(true, false)), std::nullopt);
    EXPECT_EQ(watch.look(status(true, true, 4, 8192)), std::optional<std::string>("bbrevent 4 8192 6"));
    EXPECT_EQ(watch.look(status(true, true, 5, 100)), std::nullopt) << "the same trigger, still latched";
    EXPECT_EQ(watch.look(status(true, false)), std::nullopt) << "rearmed by the saved event";
    EXPECT_EQ(watch.look(status(true, true, 9, 4'000'000'000ULL)),
              std::optional<std::string>("bbrevent 9 4000000000 6"));
}

TEST(TriggerWatchTest, LeavesATriggerAloneWhileNoBlackBoxRecords) {
    TriggerWatch watch;
    EXPECT_EQ(watch.look(status(false, true)), std::nullopt);
    EXPECT_EQ(watch.look(status(true, true, -1, 0)), std::nullopt) << "no ring file is recorded";
    EXPECT_EQ(watch.look(status(true, true, 2, 0)), std::optional<std::string>("bbrevent 2 0 6"));
}

comlib::EventRecordStatus event_status(bool recording, bool trigger_seen, bool pending = false) {
    comlib::EventRecordStatus s;
    s.recording = recording;
    s.trigger_seen = trigger_seen;
    s.pending = pending;
    return s;
}

TEST(TriggerWatchTest, GeneratesOneEventPerTriggerWhileTheEventRecorderRecords) {
    TriggerWatch watch;
    std::string notice;
    EXPECT_EQ(watch.look(event_status(true, false), notice), std::nullopt);
    EXPECT_EQ(watch.look(event_status(true, true), notice), std::optional<std::string>("evtgen Trigger input"));
    EXPECT_EQ(notice, "Trigger input: generating an event (evtgen Trigger input)");
    notice.clear();
    EXPECT_EQ(watch.look(event_status(true, true), notice), std::nullopt) << "the same trigger, still latched";
    EXPECT_EQ(notice, "");
    EXPECT_EQ(watch.look(event_status(true, false), notice), std::nullopt) << "rearmed by the saved event";
    // A trigger while an event is being collected: the recorder would refuse it, so the
    // operator is told instead, once.
    EXPECT_EQ(watch.look(event_status(true, true, true), notice), std::nullopt);
    EXPECT_EQ(notice, "Trigger input: an event is being collected already, no new event");
    notice.clear();
    EXPECT_EQ(watch.look(event_status(true, true, true), notice), std::nullopt);
    EXPECT_EQ(notice, "");
    EXPECT_EQ(watch.look(event_status(false, false), notice), std::nullopt);
    EXPECT_EQ(watch.look(event_status(false, true), notice), std::nullopt) << "not recording";
}

// A host process on drives under a new temporary root; the root is removed at the end.
class HostDrives {
public:
    HostDrives() {
        char pattern[] = "/tmp/tamrel-trigger-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) root_ = pattern;
        for (const char* drive : {"C", "D", "E"}) std::filesystem::create_directories(root_ / "drives" / drive);
    }
    ~HostDrives() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    std::filesystem::path drives() const { return root_ / "drives"; }

private:
    std::filesystem::path root_;
};

TEST(HostTriggerTest, ASimTriggerDuringEventRecordingSavesAnEventThatPlaysBackExactly) {
    const HostDrives root;
    ASSERT_FALSE(root.drives().empty());
    // 600,000,000 bytes for the two budgets: events of two 5,000,000-byte recordings fit.
    std::ofstream(root.drives() / "D" / ".capacity")
        << (std::uint64_t{100} << 30) << ' ' << (std::uint64_t{2} << 30) + 600'000'000 << '\n';
    tamrel::test::ChildProcess host(TAMREL_HOST_PATH, {"--drives", root.drives().string(), "--port-offset",
                                                       std::to_string(pick_port_offset()), "--device", "sim2",
                                                       "--sim-speed", "4"});
    ASSERT_EQ(host.start_error(), "");
    for (const char* line : {"connect", "t2recordiqrate 1250000", "evtconfig 1 2", "evtready", "evtrecord 1"}) {
        ASSERT_TRUE(host.write_line(line)) << line;
    }
    ASSERT_TRUE(host.wait_for_line("Tm2EvtRecordStart")) << host.output();
    ASSERT_TRUE(host.write_line("sim trigger"));
    ASSERT_TRUE(host.wait_for_text("Trigger input: generating an event (evtgen Trigger input)")) << host.output();
    ASSERT_TRUE(host.wait_for_text("evtevent Ok(Trigger input)")) << host.output();
    // The event is saved when its second recording is complete.
    const std::filesystem::path events = root.drives() / "D/TamrelData/RecordEvent";
    auto saved_event = [&]() -> std::optional<std::filesystem::path> {
        if (!std::filesystem::exists(events)) return std::nullopt;
        for (const auto& entry : std::filesystem::directory_iterator(events)) {
            if (entry.path().extension() == ".wev") return entry.path();
        }
        return std::nullopt;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!saved_event() && std::chrono::steady_clock::now() < deadline) {
        host.read_available();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::optional<std::filesystem::path> event = saved_event();
    ASSERT_TRUE(event.has_value()) << host.output();
    ASSERT_TRUE(host.write_line("evtrecord 0"));
    ASSERT_TRUE(host.wait_for_line("Tm2EvtRecordStop")) << host.output();
    const std::vector<std::u16string> lines = tamrel::test::read_text_lines(event->string());
    ASSERT_EQ(lines.size(), 3U) << host.output();
    EXPECT_EQ(lines[0], u"$Ver,1,Total,2,Trigger input,");
    const std::string play = "t2playfile D:\\TamrelData\\RecordEvent\\" + event->filename().string();
    for (const std::string& line : {play, std::string("sink clear"), std::string("t2play 1")}) {
        ASSERT_TRUE(host.write_line(line)) << line;
    }
    ASSERT_TRUE(host.wait_for_line("Tm2PlayStart")) << host.output();
    ASSERT_TRUE(host.wait_for_line("File repeat")) << host.output();
    ASSERT_TRUE(host.write_line("sink check"));
    ASSERT_TRUE(host.wait_for_text("bytes received are exactly the recording played from second 0")) << host.output();
    ASSERT_TRUE(host.write_line("t2play 0"));
    ASSERT_TRUE(host.wait_for_line("Tm2PlayStop")) << host.output();
    host.close_stdin();
    ASSERT_TRUE(host.signal(SIGTERM));
    EXPECT_TRUE(host.wait_exit().has_value());
}

TEST(HostTriggerTest, ASimTriggerDuringBlackBoxRecordingSavesATriggerSet) {
    char pattern[] = "/tmp/tamrel-trigger-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    const std::filesystem::path drives = root / "drives";
    for (const char* drive : {"C", "D", "E"}) std::filesystem::create_directories(drives / drive);
    // 3 GiB free of 100: a ring of 214 one-second files at 1,250,000 samples per second.
    std::ofstream(drives / "D" / ".capacity") << (std::uint64_t{100} << 30) << ' ' << (std::uint64_t{3} << 30) << '\n';
    {
        tamrel::test::ChildProcess host(TAMREL_HOST_PATH, {"--drives", drives.string(), "--port-offset",
                                                           std::to_string(pick_port_offset()), "--device", "sim2",
                                                           "--sim-speed", "4"});
        ASSERT_EQ(host.start_error(), "");
        for (const char* line : {"connect", "t2recordiqrate 1250000", "bbrset 1 3", "t2bbrrecord 1"}) {
            ASSERT_TRUE(host.write_line(line)) << line;
        }
        ASSERT_TRUE(host.wait_for_line("Tm2BlackBoxRecordStart")) << host.output();
        ASSERT_TRUE(host.write_line("sim trigger"));
        ASSERT_TRUE(host.wait_for_text("Trigger input: marking a TRIGGER event (bbrevent ")) << host.output();
        ASSERT_TRUE(host.wait_for_text("bbrevent Ok (Idx:")) << host.output();
        // Files of one second and sets of three: the event's file, the one before and the one
        // after. The file may switch between the host reading the position and the session
        // taking the event; with three files the group still reaches the file being recorded.
        // The set is saved when its last file is complete.
        const std::filesystem::path event = drives / "D/TamrelData/Record/bbr_event_0000.bbr";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(event) && std::chrono::steady_clock::now() < deadline) {
            host.read_available();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(host.write_line("t2bbrrecord 0"));
        ASSERT_TRUE(host.wait_for_line("Tm2BlackBoxPreviewStop")) << host.output();
        // The kept set plays as its files joined, and the play output got exactly those bytes.
        for (const char* line : {"t2playfile D:\\TamrelData\\Record\\bbr_event_0000.bbr", "sink clear", "t2play 1"}) {
            ASSERT_TRUE(host.write_line(line)) << line;
        }
        ASSERT_TRUE(host.wait_for_line("Tm2PlayStart")) << host.output();
        ASSERT_TRUE(host.wait_for_line("File repeat")) << host.output();
        ASSERT_TRUE(host.write_line("sink check"));
        ASSERT_TRUE(host.wait_for_text("bytes received are exactly the recording played from second 0"))
            << host.output();
        ASSERT_TRUE(host.write_line("t2play 0"));
        ASSERT_TRUE(host.wait_for_line("Tm2PlayStop")) << host.output();
        host.close_stdin();
        ASSERT_TRUE(host.signal(SIGTERM));
        EXPECT_TRUE(host.wait_exit().has_value());
        const std::vector<std::u16string> lines = tamrel::test::read_text_lines(event.string());
        ASSERT_EQ(lines.size(), 4U) << host.output();
        EXPECT_NE(lines[0].find(u",Mask,TRIGGER,,,,"), std::u16string::npos) << platform::to_utf8(lines[0]);
        EXPECT_TRUE(lines[1].starts_with(u"$File,bbr_record_")) << platform::to_utf8(lines[1]);
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

}  // namespace
