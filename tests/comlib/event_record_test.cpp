// The event recorder end to end on the simulated second-generation instrument: recordings cut at
// the exact sample where their last second ends and named from the start time, the ring kept
// within its budget, events keeping the recordings around them and moved with their event file,
// the event budget, the refusals, the stop with an event pending, the trigger input, drive
// removal, and a saved event played back byte for byte.
//
// The capture source delivers a counter (sample n is the 32-bit value n), so every byte of every
// recording can be checked; its run limit holds the recording where a test wants it. The
// session's clock gives a local time the test sets (the process runs in UTC), so every name is
// known in advance.

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "comlib/events/event_recorder.hpp"
#include "comlib/files/file_info.hpp"
#include "comlib/files/set_readers.hpp"
#include "platform/text/format.hpp"
#include "record_fixture.hpp"
#include "tamrelapi/sim/play_hash.hpp"

namespace {

using tamrel::api::DeviceKind;
namespace control = tamrel::sim::control;
using namespace std::chrono_literals;

// The board delivers whole blocks of this many bytes, and record_until sets its run limit in whole
// blocks, so a recording advances 262,144 samples of 4 bytes at a time.
constexpr std::size_t kBlock = 1'048'576;
constexpr std::uint64_t kBlockSamples = kBlock / 4;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr unsigned kRate = 1'000'000;            // one 1-second recording is 4,000,000 bytes
// Four bytes per sample times 1,000,000 samples per second: the exact size of every completed
// recording.
constexpr std::uint64_t kFileBytes = 4ULL * kRate;
// With the first block dropped, recording 0 starts at counter value 262,144 and recording i at
// 262,144 + i × 1,000,000.
constexpr std::uint32_t kFirstSample = kBlockSamples;  // the board's first block is dropped

// A clock whose local time the test sets; ticks and sleeps are the process's.
class SetClock final : public comlib::Clock {
public:
    // Ticks and sleeps pass through to the process, so the recorder's timeouts run in real time;
    // only the local time is held by the test.
    std::uint32_t tick_ms() const override { return platform::tick_ms(); }
    void sleep_ms(std::uint32_t ms) const override { platform::sleep_ms(ms); }
    platform::LocalTime local_time() const override {
        // The lock lets set run on the test thread while another thread reads the time.
        std::lock_guard lock(mutex_);
        return now_;
    }
    void set(const platform::LocalTime& now) {
        std::lock_guard lock(mutex_);
        now_ = now;
    }

private:
    mutable std::mutex mutex_;
    // 2026-12-31 23:59:58, two seconds before the year turns, so the first few recordings cross
    // midnight and the year; name_at counts from this same moment.
    platform::LocalTime now_{2026, 12, 31, 23, 59, 58, 0, 4};
};

class EventRecordTest : public RecordTest {
protected:
    // TZ is set to UTC before the base SetUp so the session's local time and the timegm in name_at
    // agree.
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        RecordTest::SetUp();
        // The base fixture's session is dropped and built again over an environment whose clock is
        // clock_, so every name the session makes derives from the test's time.
        session_.reset();
        env_ = comlib::SessionEnv::process();
        env_.clock = &clock_;
        session_ = std::make_unique<CTamrelComMFC>(env_);
        // The rebuilt session is given the test window so wait_for_text sees its console lines.
        session_->SetMainWndHandle(&window_);
    }

    comlib::EventRecorder& events() { return comlib::parts_of(*session_).events; }

    // The record drive D reports `free` bytes free of 100 GiB.
    void set_free_bytes(std::uint64_t free) {
        // The simulated drive reads its size from this file: total bytes, then free bytes.
        std::ofstream(root_ / "D" / ".capacity") << 100 * kGiB << ' ' << free << '\n';
    }

    // A connected second-generation instrument recording at kRate whose board delivers nothing
    // until record_until() lets it; `usable` bytes for the two budgets; "evtconfig 1 SAVE".
    void open(std::uint64_t usable, unsigned save = 3) {
        open_connected(DeviceKind::second_generation);
        // A run limit of 0 holds the board, so no sample is recorded until record_until raises the
        // limit.
        control::set_capture_run_limit(0);
        // The rate is set on the simulated instrument and in the session's settings so both sides
        // agree on 1,000,000 samples per second.
        ASSERT_TRUE(control::set_record_iq_rate(kRate).ok());
        CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::RecordIQRate, kRate);
        // The 2 GiB above `usable` are not counted in the budgets: the evtready test finds budgets
        // worked from the usable bytes plus the ring's existing bytes only.
        set_free_bytes(2 * kGiB + usable);
        // Record time 1 second, so each recording is one second of samples; `save` is the save
        // count.
        run(u"evtconfig 1 " + platform::from_utf8(std::to_string(save)));
    }

    void start() {
        // evtready prepares the recorder's lists first; evtrecord 1 then switches the mode, and
        // the start is only complete once its ack packet arrives.
        run(u"evtready");
        run(u"evtrecord 1");
        ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_EVENT_RECORD);
        ASSERT_TRUE(wait_packet(TM_CMD_EVTRECORD_START, TM_RW_ACK, 5s).has_value());
    }

    void stop() {
        run(u"evtrecord 0");
        ASSERT_TRUE(wait_packet(TM_CMD_EVTRECORD_STOP, TM_RW_ACK, 5s).has_value());
        ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_INIT);
    }

    // Lets the board produce at least `samples` recorded samples in whole blocks and waits until
    // all were written to 1-second recordings.
    void record_until(std::uint64_t samples) {
        // Rounds up to whole blocks: 4,300,000 samples over 262,144 per block gives 17 blocks.
        const std::uint64_t blocks = (samples + kBlockSamples - 1) / kBlockSamples;
        // One block more than needed because the board's first block is dropped; for 17 blocks the
        // limit is 18 × 1,048,576 bytes.
        control::set_capture_run_limit((blocks + 1) * kBlock);
        // 17 blocks record 4,456,448 samples: 4 completed recordings and 456,448 samples, that is
        // 1,825,792 bytes, in the one being written.
        const std::uint64_t recorded = blocks * kBlockSamples;
        const std::uint32_t completed = static_cast<std::uint32_t>(recorded / kRate);
        const std::uint64_t in_file = (recorded % kRate) * 4;
        // Both figures must match, so the wait ends only once every block let through has reached
        // a file.
        ASSERT_TRUE(eventually([&] { return events().view().completed >= completed && events().byte_count() == in_file; },
                               30s))
            << "at recording " << events().view().completed << " byte " << events().byte_count() << ", expected "
            << completed << " byte " << in_file;
    }

    // The name of the recording that starts `seconds` after 2026-12-31 23:59:58 UTC.
    static std::u16string name_at(int seconds, std::u16string_view extension = u"iqw") {
        // Starts from 2026-12-31 23:59:58 and adds the seconds to tm_sec; timegm's return value is
        // thrown away and only its normalising of the fields is used.
        std::tm t{};
        t.tm_year = 2026 - 1900;
        t.tm_mon = 11;
        t.tm_mday = 31;
        t.tm_hour = 23;
        t.tm_min = 59;
        // seconds = 2 gives tm_sec 60, which timegm carries over to 2027-01-01 00:00:00.
        t.tm_sec = 58 + seconds;
        (void)::timegm(&t);
        char text[64];
        // YYYYMMDD_HHMMSS followed by a dot, to which the extension is appended.
        std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d%02d.", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min, t.tm_sec);
        return platform::from_utf8(text) + std::u16string(extension);
    }

    std::filesystem::path forever() { return root_ / "D" / "TamrelData" / "RecordForever"; }
    std::filesystem::path event_folder() { return root_ / "D" / "TamrelData" / "RecordEvent"; }

    // The names of the files in `folder` with extension `extension`, sorted.
    static std::vector<std::u16string> names_in(const std::filesystem::path& folder, const std::string& extension) {
        std::vector<std::u16string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            // The extension is compared with a leading dot, as std::filesystem returns it.
            if (entry.path().extension() == "." + extension) names.push_back(platform::from_utf8(entry.path().filename().string()));
        }
        // Sorting puts the timestamped names in time order, oldest first.
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::uint64_t bytes_in(const std::filesystem::path& folder) {
        std::uint64_t total = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            // A recording the reaper deletes meanwhile counts as gone.
            std::error_code gone;
            // Only .iqw files count, and the error_code form makes a file deleted between listing
            // and sizing report an error instead of throwing.
            const std::uintmax_t size = entry.path().extension() == ".iqw" ? entry.file_size(gone) : 0;
            if (!gone) total += size;
        }
        return total;
    }

    // Recording `index` holds exactly one second, continuing the counter.
    void expect_whole_second(const std::filesystem::path& folder, int index) {
        const std::vector<std::uint8_t> bytes = read_bytes((folder / platform::to_utf8(name_at(index))).string());
        ASSERT_EQ(bytes.size(), kFileBytes) << "recording " << index;
        // Recording 2, for example, must begin at counter 2,262,144; the check passes only when
        // the gap position equals the file's sample count.
        EXPECT_EQ(first_counter_gap(bytes, kFirstSample + static_cast<std::uint32_t>(index) * kRate), bytes.size() / 4)
            << "recording " << index;
    }

    // Collects the text of every received packet with this command and read/write code, in arrival
    // order.
    std::vector<std::u16string> texts_of(std::uint32_t cmd, std::uint32_t rw) {
        std::vector<std::u16string> texts;
        for (const ReceivedPacket& p : packets()) {
            if (p.cmd == cmd && p.rw == rw) texts.push_back(p.text());
        }
        return texts;
    }

    SetClock clock_;
    comlib::SessionEnv env_{};
};

TEST_F(EventRecordTest, RecordingsAreCutAtTheirLastSampleAndNamedFromTheStartTimeAcrossMidnight) {
    ASSERT_NO_FATAL_FAILURE(open(kGiB));
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(window_.wait_for_text(u"Tm2EvtRecordStart", 0ms));
    // The first recording is opened at the start and named from the clock's time.
    EXPECT_TRUE(window_.wait_for_text(u"R-IQW(20261231_235958.iqw)", 0ms));
    EXPECT_EQ(comlib::parts_of(*session_).state.run_status(), 2U);
    // The wall clock stands still: the names advance by the record time all the same.
    ASSERT_NO_FATAL_FAILURE(record_until(4 * kRate + 300'000));
    // A copy or a delete must leave the recording being written alone, and only that one.
    const comlib::SessionParts& parts = comlib::parts_of(*session_);
    const std::u16string folder = u"D:\\TamrelData\\RecordForever\\";
    // The recording being written counts, and so do its project file and any folder above it.
    EXPECT_TRUE(parts.is_writing(folder + name_at(4)));
    EXPECT_TRUE(parts.is_writing(folder + name_at(4, u"wpj")));
    EXPECT_TRUE(parts.is_writing(u"D:\\TamrelData"));
    // A completed recording is no longer being written, so it may be copied or deleted.
    EXPECT_FALSE(parts.is_writing(folder + name_at(3)));
    ASSERT_NO_FATAL_FAILURE(stop());
    EXPECT_FALSE(parts.is_writing(folder + name_at(4)));
    EXPECT_TRUE(window_.wait_for_text(u"Tm2EvtRecordStop", 0ms));

    // Five names two seconds before and three after midnight, although the clock never moved.
    EXPECT_EQ(names_in(forever(), "iqw"),
              (std::vector<std::u16string>{u"20261231_235958.iqw", u"20261231_235959.iqw", u"20270101_000000.iqw",
                                           u"20270101_000001.iqw", u"20270101_000002.iqw"}));
    for (int i = 0; i < 4; ++i) {
        ASSERT_NO_FATAL_FAILURE(expect_whole_second(forever(), i));
        // Each recording has its own two-line project file beside it.
        const std::vector<std::u16string> lines = read_lines((forever() / platform::to_utf8(name_at(i, u"wpj"))).string());
        ASSERT_EQ(lines.size(), 2U) << i;
        EXPECT_TRUE(lines[0].starts_with(u"$Ver,1,IQ FileName," + name_at(i) + u",IQ Rate,1000000,Center,")) << i;
        EXPECT_TRUE(lines[1].ends_with(u",TIME,1")) << "gain lines count from 1 in every recording";
    }
    // The last recording holds the rest, joined to the one before without a gap.
    const std::vector<std::uint8_t> last = read_bytes((forever() / platform::to_utf8(name_at(4))).string());
    // 17 blocks are 4,456,448 samples; less the 4,000,000 in the completed recordings that leaves
    // 456,448 samples, or 1,825,792 bytes.
    EXPECT_EQ(last.size(), ((4 * kRate + 300'000 + kBlockSamples - 1) / kBlockSamples * kBlockSamples - 4 * kRate) * 4);
    // The last recording continues the counter at 4,262,144, right after recording 3 ended.
    EXPECT_EQ(first_counter_gap(last, kFirstSample + 4 * kRate), last.size() / 4);

    // One file-name notice per recording, carrying the name of its project file.
    EXPECT_EQ(texts_of(TM_CMD_EVT_NOTICE, TM_RW_EVT_FILE_NAME),
              (std::vector<std::u16string>{name_at(0, u"wpj"), name_at(1, u"wpj"), name_at(2, u"wpj"),
                                           name_at(3, u"wpj"), name_at(4, u"wpj")}));
    EXPECT_EQ(count_packets(TM_CMD_EVT_NOTICE, TM_RW_EVT_FILE_INDEX), 5U);
    EXPECT_EQ(count_packets(TM_CMD_GAIN_CHANNEL, TM_RW_GRAPH_RESET), 5U) << "the start's and one per switch";
    const _TmEvtRecordReadyInfo_t info = events().ready_info();
    EXPECT_EQ(info.ring_files, 5U) << "the stop accounts for the last recording";
    // The recorder's own figure of ring bytes must match what is really on the drive.
    EXPECT_EQ(info.ring_bytes, bytes_in(forever()));
}

TEST_F(EventRecordTest, TheRingDropsItsOldestRecordingsAndStaysWithinItsBudget) {
    // 36,000,000 usable bytes: the event budget holds one event of 12,000,000, the ring the
    // other 24,000,000 bytes: six recordings, of which the ring keeps room for two (the one
    // being written and the next, while the oldest is deleted in the background).
    ASSERT_NO_FATAL_FAILURE(open(36'000'000));
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(events().ready_info().ring_budget, 24'000'000U);
    EXPECT_EQ(events().ready_info().event_budget, 12'000'000U);
    // Each step ends half a second into the next recording, and the ring must stay within
    // 24,000,000 bytes at every step.
    for (std::uint64_t second = 1; second <= 9; ++second) {
        ASSERT_NO_FATAL_FAILURE(record_until(second * kRate + 500'000));
        EXPECT_LE(bytes_in(forever()), 24'000'000U) << "at second " << second;
    }
    ASSERT_NO_FATAL_FAILURE(stop());
    // Four completed ones and the one the stop ended.
    const std::vector<std::u16string> kept = names_in(forever(), "iqw");
    // Recordings 5 to 9 are kept, 0 to 4 dropped.
    ASSERT_EQ(kept.size(), 5U);
    EXPECT_EQ(kept.front(), name_at(5)) << "the oldest went first";
    EXPECT_EQ(kept.back(), name_at(9));
    EXPECT_EQ(names_in(forever(), "wpj").size(), 5U) << "a dropped recording takes its project file along";
    // Recording 9 is the partial one the stop ended, so only 5 to 8 are checked as whole seconds.
    for (int i = 5; i < 9; ++i) ASSERT_NO_FATAL_FAILURE(expect_whole_second(forever(), i));
}

struct KeepCase {
    // The save count passed to evtconfig.
    unsigned save;
    int event_in;           // the recording the event is generated in
    std::vector<int> kept;  // the recordings the event keeps
};

// Runs the event test once for each KeepCase below.
class EventKeepTest : public EventRecordTest, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(EventKeepTest, AnEventKeepsHalfBeforeItsRecordingAndTheRestFromThere) {
    const KeepCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(open(kGiB, c.save));
    ASSERT_NO_FATAL_FAILURE(start());
    // 400,000 samples into recording event_in, so the event falls inside that recording.
    ASSERT_NO_FATAL_FAILURE(record_until(static_cast<std::uint64_t>(c.event_in) * kRate + 400'000));
    run(u"evtgen storm front");
    EXPECT_TRUE(window_.wait_for_text(u"evtevent Ok(storm front)", 0ms));
    const auto generated = wait_packet(TM_CMD_EVT_NOTICE, TM_RW_EVT_GENERATED, 5s);
    ASSERT_TRUE(generated.has_value());
    const std::u16string event_name = generated->text();
    // clock_ is still at its first time, so the event file takes that name whichever recording the
    // event falls in.
    EXPECT_EQ(event_name, u"20261231_235958.wev") << "named after the local time of the event";
    const int last = c.kept.back();
    // Records past the end of the last kept recording so it completes and the event can be saved.
    ASSERT_NO_FATAL_FAILURE(record_until(static_cast<std::uint64_t>(last + 1) * kRate + 400'000));
    const auto saved = wait_packet(TM_CMD_EVT_NOTICE, TM_RW_EVT_SAVED, 5s);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->text(), event_name);
    ASSERT_NO_FATAL_FAILURE(stop());

    std::vector<std::u16string> expected_members;
    // The event file's header gives the member count and the event's text.
    std::vector<std::u16string> expected_lines{u"$Ver,1,Total," + platform::from_utf8(std::to_string(c.kept.size())) +
                                               u",storm front,"};
    for (int i : c.kept) {
        expected_members.push_back(name_at(i));
        expected_lines.push_back(u"$File," + name_at(i, u"wpj") + u",");
        ASSERT_NO_FATAL_FAILURE(expect_whole_second(event_folder(), i));
        // A kept recording is moved, not copied: it leaves the ring folder.
        EXPECT_FALSE(std::filesystem::exists(forever() / platform::to_utf8(name_at(i))));
    }
    EXPECT_EQ(names_in(event_folder(), "iqw"), expected_members);
    EXPECT_EQ(names_in(event_folder(), "wpj").size(), c.kept.size());
    EXPECT_EQ(read_lines((event_folder() / platform::to_utf8(event_name)).string()), expected_lines);
    EXPECT_FALSE(std::filesystem::exists(forever() / platform::to_utf8(event_name)));
    const _TmEvtRecordReadyInfo_t info = events().ready_info();
    EXPECT_EQ(info.events, 1U);
    EXPECT_EQ(info.members, c.kept.size());
    // Every member is a whole recording of 4,000,000 bytes.
    EXPECT_EQ(info.event_bytes, c.kept.size() * kFileBytes);
    EXPECT_EQ(info.ring_bytes, bytes_in(forever())) << "kept recordings are no longer the ring's";
}

INSTANTIATE_TEST_SUITE_P(Events, EventKeepTest,
                         ::testing::Values(KeepCase{3, 3, {2, 3, 4}}, KeepCase{5, 3, {1, 2, 3, 4, 5}},
                                           // At the start there is nothing before the event.
                                           KeepCase{3, 0, {0, 1, 2}},
                                           // Fewer before it than half: later ones take the places.
                                           KeepCase{5, 1, {0, 1, 2, 3, 4}}));

TEST_F(EventRecordTest, ASecondEventWhileOneIsPendingIsRefusedThenTwoEventsInARowAreSaved) {
    ASSERT_NO_FATAL_FAILURE(open(kGiB));
    ASSERT_NO_FATAL_FAILURE(start());
    // The first event falls in recording 1.
    ASSERT_NO_FATAL_FAILURE(record_until(1 * kRate + 100'000));
    run(u"evtgen first");
    EXPECT_TRUE(window_.wait_for_text(u"evtevent Ok(first)", 0ms));
    // The clock moves so the second event, when accepted, gets a name of its own.
    clock_.set({2027, 1, 1, 0, 0, 1, 0, 5});
    run(u"evtgen second");
    // Refused while the first event still waits for its recordings.
    EXPECT_TRUE(window_.wait_for_text(u"evtevent Fail(second)", 0ms));
    EXPECT_EQ(events().event_text(), u"first") << "a refused event leaves the text as it was";
    // Past 3.0 seconds recordings 0, 1 and 2 are complete, so the first event can be saved.
    ASSERT_NO_FATAL_FAILURE(record_until(3 * kRate + 100'000));
    ASSERT_TRUE(wait_packet(TM_CMD_EVT_NOTICE, TM_RW_EVT_SAVED, 5s).has_value());
    // The same text is sent again; this time no event is pending, and it falls in recording 3.
    run(u"evtgen second");
    EXPECT_TRUE(window_.wait_for_text(u"evtevent Ok(second)", 0ms));
    // Past 6.0 seconds recordings 3, 4 and 5 are complete for the second event.
    ASSERT_NO_FATAL_FAILURE(record_until(6 * kRate + 100'000));
    ASSERT_NO_FATAL_FAILURE(stop());
    // The second name comes from the time set before the refused attempt.
    EXPECT_EQ(names_in(event_folder(), "wev"), (std::vector<std::u16string>{u"20261231_235958.wev", u"20270101_000001.wev"}));
    // 0, 1, 2 for the first; 2 went with it, so the second (in recording 3) has nothing before
    // it in the ring and keeps 3, 4, 5.
    EXPECT_EQ(names_in(event_folder(), "iqw"),
              (std::vector<std::u16string>{name_at(0), name_at(1), name_at(2), name_at(3), name_at(4), name_at(5)}));
    EXPECT_EQ(events().ready_info().events, 2U);
}

TEST_F(EventRecordTest, TheEventBudgetDropsTheOldestEventWithItsRecordings) {
    // 50,000,000 usable bytes: the event budget holds two events of 12,000,000 (24,000,000).
    ASSERT_NO_FATAL_FAILURE(open(50'000'000));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(events().ready_info().event_budget, 24'000'000U);
    std::vector<std::u16string> event_names;
    for (int n = 0; n < 3; ++n) {
        // Each event gets its own name, one second apart.
        clock_.set({2027, 1, 1, 1, 0, n, 0, 5});
        run(u"evtgen e" + platform::from_utf8(std::to_string(n)));
        ASSERT_TRUE(window_.wait_for_text(u"evtevent Ok(e" + platform::from_utf8(std::to_string(n)) + u")", 0ms));
        // Event n falls in recording 3n with nothing before it left in the ring, so it keeps 3n to
        // 3n+2 and is saved once 3n+3 seconds are recorded.
        ASSERT_NO_FATAL_FAILURE(record_until(static_cast<std::uint64_t>(3 * n + 3) * kRate + 100'000));
        // Waits for each save before generating the next event.
        ASSERT_TRUE(eventually([&] { return events().view().saved == static_cast<std::uint32_t>(n + 1); }, 10s));
        event_names.push_back(platform::format(u"20270101_0100%02d.wev", n));
    }
    ASSERT_NO_FATAL_FAILURE(stop());
    // A third event of 12,000,000 bytes would make 36,000,000, above the 24,000,000 budget, so the
    // oldest event went.
    EXPECT_EQ(names_in(event_folder(), "wev"), (std::vector<std::u16string>{event_names[1], event_names[2]}));
    // Recordings 3 to 8 remain for the two events kept.
    EXPECT_EQ(names_in(event_folder(), "iqw").size(), 6U) << "the first event's recordings went with it";
    EXPECT_FALSE(std::filesystem::exists(event_folder() / platform::to_utf8(name_at(0))));
    EXPECT_LE(bytes_in(event_folder()), 24'000'000U);
}

TEST_F(EventRecordTest, AnEventNeedsAnEventBudgetOfOneEvent) {
    // The worked figures at this rate: half of 8,000,000 usable bytes is below one event of
    // 12,000,000, so the event budget is 0 and the ring has it all.
    ASSERT_NO_FATAL_FAILURE(open(8'000'000));
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(events().ready_info().event_budget, 0U);
    // The ring gets all the usable bytes when the event budget is 0.
    EXPECT_EQ(events().ready_info().ring_budget, 8'000'000U);
    run(u"evtgen too big");
    EXPECT_TRUE(window_.wait_for_text(u"evtevent Fail(too big)", 0ms));
    EXPECT_TRUE(window_.wait_for_text(
        u"Event budget holds no event: the drive has too little room for save_cnt recordings", 0ms));
    ASSERT_NO_FATAL_FAILURE(stop());
}

TEST_F(EventRecordTest, EvtreadyRepliesWithTheSeventyTwoByteFiguresAndOnlyWhileIdle) {
    ASSERT_NO_FATAL_FAILURE(open(36'000'000));
    // A recording and an event left by an earlier run are counted; foreign files are not.
    std::filesystem::create_directories(forever());
    std::filesystem::create_directories(event_folder());
    std::ofstream(forever() / "20260101_000000.iqw") << std::string(1000, 'x');
    std::ofstream(forever() / "notes.iqw") << std::string(5000, 'x');
    run(u"evtready");
    const auto reply = wait_packet(TM_CMD_EVTREADY, TM_RW_ACK, 5s);
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ(reply->payload.size(), 72U);
    // The fields are copied out of the payload in host byte order.
    auto u64 = [&](std::size_t at) {
        std::uint64_t v = 0;
        std::memcpy(&v, reply->payload.data() + at, 8);
        return v;
    };
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, reply->payload.data() + at, 4);
        return v;
    };
    EXPECT_EQ(u64(0), 100 * kGiB);
    // Free bytes as the capacity file gives them.
    EXPECT_EQ(u64(8), 2 * kGiB + 36'000'000);
    // Used bytes: total less free.
    EXPECT_EQ(u64(16), 98 * kGiB - 36'000'000);
    EXPECT_EQ(u64(24), 1000U) << "ring bytes";
    EXPECT_EQ(u64(32), 0U);
    // Half of 36,001,000 is 18,000,500, rounded down to a whole number of 12,000,000-byte events:
    // 12,000,000.
    EXPECT_EQ(u64(48), 12'000'000U) << "event budget: half of 36,001,000 rounded down to events";
    // The ring budget is what the event budget leaves: 24,001,000.
    EXPECT_EQ(u64(40), 36'001'000U - 12'000'000U);
    EXPECT_EQ(u32(56), 1U);
    EXPECT_EQ(u32(60), 0U);
    EXPECT_EQ(u32(64), 0U);
    EXPECT_EQ(u32(68), 0U);
    // A foreign file is neither counted nor removed.
    EXPECT_TRUE(std::filesystem::exists(forever() / "notes.iqw"));

    run(u"evtrecord 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_EVENT_RECORD);
    // Earlier output is cleared so the checks below see only the refused evtready.
    seen_.clear();
    run(u"evtready");
    EXPECT_TRUE(window_.wait_for_text(
        u"evtready Fail(the event recorder prepares only while idle: stop the running mode first)", 0ms));
    EXPECT_TRUE(eventually([&] { return count_packets(TM_CMD_ERROR_REPORT, TM_RW_VALUE) > 0; }, 2s));
    // A refused evtready sends no figures.
    EXPECT_EQ(count_packets(TM_CMD_EVTREADY, TM_RW_ACK), 0U) << "no figures while the lists are in use";
    ASSERT_NO_FATAL_FAILURE(stop());
}

TEST_F(EventRecordTest, EvtconfigAndEvtgenAnswerAsWritten) {
    ASSERT_NO_FATAL_FAILURE(open(kGiB));
    // Without arguments evtconfig reads back the configuration.
    run(u"evtconfig");
    EXPECT_TRUE(window_.wait_for_text(u"evtconfig[Time:1 sec]", 0ms));
    // The read-back labels the count "Save Cnt" and the write below labels it "Keep Cnt"; both are
    // checked as printed.
    EXPECT_TRUE(window_.wait_for_text(u"evtconfig[Save Cnt:3 ea]", 0ms));
    run(u"evtconfig 120 5");
    EXPECT_TRUE(window_.wait_for_text(u"evtconfig[Time:120 sec]", 0ms));
    EXPECT_TRUE(window_.wait_for_text(u"evtconfig[Keep Cnt:5 ea]", 0ms));
    // The written configuration also shows up in the black-box setting.
    _TmBBRSetting_t bbr{};
    session_->TmGetBlackBoxSetting(bbr);
    EXPECT_EQ(bbr.RecordTime, 120);
    EXPECT_EQ(bbr.KeepCnt, 5) << "the black-box setting takes the configuration";
    // One argument, a zero time, a zero count, a negative time and a third argument are each
    // rejected.
    for (const char16_t* line : {u"evtconfig 120", u"evtconfig 0 3", u"evtconfig 60 0", u"evtconfig -5 3",
                                 u"evtconfig 60 3 1"}) {
        // Cleared so the wait finds the usage line of this input, not of an earlier one.
        window_.clear();
        run(line);
        EXPECT_TRUE(window_.wait_for_text(u"Usage(write) : evtconfig 60 3(record_time:60sec/save_cnt:3ea)", 0ms))
            << platform::to_utf8(line);
        // A rejected line leaves the configuration at 120 seconds and 5.
        EXPECT_EQ(events().config().record_time, 120U) << platform::to_utf8(line);
        EXPECT_EQ(events().config().save_cnt, 5U) << platform::to_utf8(line);
    }
    // No recording was started, so the mode is not event record and the event is refused.
    run(u"evtgen not now");
    EXPECT_TRUE(window_.wait_for_text(u"evtevent Fail(not now)", 0ms)) << "no event outside EVENT_RECORD";
    EXPECT_EQ(events().event_text(), u"");
    run(u"evtrecord 2");
    EXPECT_TRUE(window_.wait_for_text(u"Usage(write) : evtrecord [0/1](Stop/Start)", 0ms));
    // Without arguments evtrecord reports the current mode.
    run(u"evtrecord");
    EXPECT_TRUE(window_.wait_for_text(u"Mode:INIT", 0ms));
}

TEST_F(EventRecordTest, AStopWithAnEventPendingSavesWhatWasCollected) {
    ASSERT_NO_FATAL_FAILURE(open(kGiB, 5));
    ASSERT_NO_FATAL_FAILURE(start());
    // With save count 5 the event at 3.2 seconds wants recordings 1 to 5.
    ASSERT_NO_FATAL_FAILURE(record_until(3 * kRate + 200'000));
    run(u"evtgen cut short");
    // Stops half a second into recording 3, before recordings 4 and 5 exist.
    ASSERT_NO_FATAL_FAILURE(record_until(3 * kRate + 500'000));
    ASSERT_NO_FATAL_FAILURE(stop());
    ASSERT_TRUE(wait_packet(TM_CMD_EVT_NOTICE, TM_RW_EVT_SAVED, 5s).has_value());
    // Two before it and the recording the stop ended.
    EXPECT_EQ(names_in(event_folder(), "iqw"), (std::vector<std::u16string>{name_at(1), name_at(2), name_at(3)}));
    const std::u16string event_path = u"D:\\TamrelData\\RecordEvent\\20261231_235958.wev";
    // The header counts the 3 members saved, not the 5 the save count asked for.
    EXPECT_EQ(read_lines(posix(event_path)).front(), u"$Ver,1,Total,3,cut short,") << "the members it really has";
    _TmFileInfo_t info{};
    std::vector<TmPlayListEntry> list;
    // The event file still reads as a set of three playable recordings.
    EXPECT_TRUE(read_event_set(platform::process_drives(), 0, event_path, HeaderRanges{}, info, &list));
    EXPECT_EQ(list.size(), 3U);
    EXPECT_FALSE(events().view().pending);
    // The next start is a new one: no event is pending.
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_FALSE(events().view().pending);
    ASSERT_NO_FATAL_FAILURE(stop());
}

TEST_F(EventRecordTest, AnEventFileThatCannotBeMadeGivesItsRecordingsBackToTheRing) {
    ASSERT_NO_FATAL_FAILURE(open(kGiB));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(record_until(1 * kRate + 100'000));
    run(u"evtgen blocked");
    const auto generated = wait_packet(TM_CMD_EVT_NOTICE, TM_RW_EVT_GENERATED, 5s);
    ASSERT_TRUE(generated.has_value());
    // Something takes the event file's place before it is written.
    std::filesystem::create_directory(forever() / platform::to_utf8(generated->text()));
    // Past 3.0 seconds the save is attempted and fails.
    ASSERT_NO_FATAL_FAILURE(record_until(3 * kRate + 100'000));
    EXPECT_TRUE(window_.wait_for_text(u"Event File Create Error", 5s));
    // The failed save leaves no event pending.
    EXPECT_TRUE(eventually([&] { return !events().view().pending; }, 5s));
    ASSERT_NO_FATAL_FAILURE(record_until(4 * kRate + 100'000));
    ASSERT_NO_FATAL_FAILURE(stop());
    EXPECT_EQ(count_packets(TM_CMD_EVT_NOTICE, TM_RW_EVT_SAVED), 0U);
    EXPECT_TRUE(names_in(event_folder(), "iqw").empty()) << "nothing was moved";
    // Recordings 0 to 3 are still whole in the ring folder.
    for (int i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(expect_whole_second(forever(), i));
    const _TmEvtRecordReadyInfo_t info = events().ready_info();
    // Recordings 0 to 3 and the recording the stop ended.
    EXPECT_EQ(info.ring_files, 5U) << "the event's recordings are the ring's again";
    EXPECT_EQ(info.ring_bytes, bytes_in(forever()));
    EXPECT_EQ(info.events, 0U);
}

TEST_F(EventRecordTest, ANameTakenAlreadyGetsASuffixInsteadOfOverwritingARecording) {
    ASSERT_NO_FATAL_FAILURE(open(kGiB));
    std::filesystem::create_directories(forever());
    // 15 bytes, which must survive the start untouched.
    std::ofstream(forever() / "20261231_235958.iqw") << "older recording";
    ASSERT_NO_FATAL_FAILURE(start());
    // The taken name gets "_1" before the extension.
    EXPECT_TRUE(window_.wait_for_text(u"R-IQW(20261231_235958_1.iqw)", 0ms));
    ASSERT_NO_FATAL_FAILURE(record_until(1 * kRate + 100'000));
    ASSERT_NO_FATAL_FAILURE(stop());
    EXPECT_EQ(read_bytes((forever() / "20261231_235958.iqw").string()).size(), 15U) << "the older recording is intact";
    EXPECT_EQ(read_bytes((forever() / "20261231_235958_1.iqw").string()).size(), kFileBytes);
}

TEST_F(EventRecordTest, TheTriggerInputIsToldOnceUntilTheEventIsSaved) {
    ASSERT_NO_FATAL_FAILURE(open(kGiB));
    ASSERT_NO_FATAL_FAILURE(start());
    CTamrelComMFCTestPeer::set_direction(*session_, 1);
    control::raise_trigger();
    CTamrelComMFCTestPeer::follower_pass(*session_);
    // Two follower passes with the trigger raised, yet a single notice follows.
    CTamrelComMFCTestPeer::follower_pass(*session_);
    ASSERT_TRUE(wait_packet(TM_CMD_EVT_NOTICE, TM_RW_EVT_TRIGGER_IN, 2s).has_value());
    EXPECT_EQ(count_packets(TM_CMD_EVT_NOTICE, TM_RW_EVT_TRIGGER_IN), 1U);
    // In event record mode the trigger is told as an event notice, not as a black-box status.
    EXPECT_EQ(count_packets(TM_CMD_BBR_STATUS, TM_RW_BBR_TRIGGER_IN), 0U);
    run(u"evtgen Trigger input");
    ASSERT_NO_FATAL_FAILURE(record_until(3 * kRate + 100'000));
    ASSERT_TRUE(wait_packet(TM_CMD_EVT_NOTICE, TM_RW_EVT_SAVED, 5s).has_value());
    // trigger_flag returns to 0 only once the event is saved.
    ASSERT_TRUE(eventually([&] { return comlib::parts_of(*session_).state.trigger_flag.load() == 0; }, 5s))
        << "the saved event rearms the trigger input";
    // After rearming, a new raise is told again.
    control::raise_trigger();
    CTamrelComMFCTestPeer::follower_pass(*session_);
    ASSERT_TRUE(eventually([&] { return count_packets(TM_CMD_EVT_NOTICE, TM_RW_EVT_TRIGGER_IN) == 2U; }, 2s));
    ASSERT_NO_FATAL_FAILURE(stop());
}

TEST_F(EventRecordTest, RemovingTheRecordDriveStopsTheRecordingAndSaysSo) {
    ASSERT_NO_FATAL_FAILURE(open(kGiB));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(record_until(1 * kRate + 100'000));
    // Drive D is reported as drive 3 while recording.
    EXPECT_EQ(comlib::parts_of(*session_).recording_drive(), std::optional<unsigned>(3));
    session_->ExternalDriveRemoved(TM_DRIVE_D);
    const auto removed = wait_packet(TM_CMD_EVT_NOTICE, TM_RW_EVT_DRIVE_REMOVED, 2s);
    ASSERT_TRUE(removed.has_value());
    // The notice has a 20-byte payload holding its text.
    EXPECT_EQ(removed->payload.size(), 20U);
    EXPECT_EQ(removed->text(), u"D: Removed");
    // The console thread runs the stop line the removal queued ("evtrecord 0").
    ASSERT_TRUE(wait_packet(TM_CMD_EVTRECORD_STOP, TM_RW_ACK, 5s).has_value());
    // The mode falls back to INIT once the queued stop has run.
    EXPECT_TRUE(eventually([&] { return comlib::parts_of(*session_).state.mode.load() == TM_MODE_INIT; }, 5s));
}

TEST_F(EventRecordTest, ASavedEventPlaysAcrossItsRecordingsByteForByte) {
    ASSERT_NO_FATAL_FAILURE(open(kGiB));
    ASSERT_TRUE(control::set_play_pacing(tamrel::api::CapturePacing{true, 1.0}).ok());
    ASSERT_NO_FATAL_FAILURE(start());
    // The event at 1.1 seconds with save count 3 keeps recordings 0, 1 and 2.
    ASSERT_NO_FATAL_FAILURE(record_until(1 * kRate + 100'000));
    run(u"evtgen");
    EXPECT_TRUE(window_.wait_for_text(u"evtevent Ok()", 0ms)) << "an event without a text";
    ASSERT_NO_FATAL_FAILURE(record_until(3 * kRate + 100'000));
    ASSERT_TRUE(wait_packet(TM_CMD_EVT_NOTICE, TM_RW_EVT_SAVED, 5s).has_value());
    ASSERT_NO_FATAL_FAILURE(stop());

    std::vector<std::uint8_t> set;
    // Joins the three members in order: the stream the event must play.
    for (int i : {0, 1, 2}) {
        const std::vector<std::uint8_t> bytes = read_bytes((event_folder() / platform::to_utf8(name_at(i))).string());
        set.insert(set.end(), bytes.begin(), bytes.end());
    }
    // Three recordings of 4,000,000 bytes each.
    ASSERT_EQ(set.size(), 3 * kFileBytes);
    run(u"t2playfile D:\\TamrelData\\RecordEvent\\20261231_235958.wev");
    ASSERT_TRUE(wait_packet(TM_CMD_T2PLAYFILE, TM_RW_ACK, 5s).has_value());
    // The player recognised the file as an event set.
    EXPECT_EQ(comlib::parts_of(*session_).player.kind(), TM_FILE_KIND_EVENT);
    run(u"t2play 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_PLAY);
    // At least twice the set, so playback has wrapped back to its start at least once.
    ASSERT_TRUE(eventually([] { return control::play_stats().received >= 2 * 3 * kFileBytes; }, 60s));
    run(u"t2play 0");
    const auto stats = control::play_stats();
    tamrel::sim::PlayHash expected;
    std::uint64_t left = stats.received;
    // Feeds the set repeatedly until the received count is reached; for 25,000,000 bytes that is
    // 12,000,000, 12,000,000 and then 1,000,000.
    while (left > 0) {
        const std::uint64_t n = std::min<std::uint64_t>(left, set.size());
        expected.update(set.data(), static_cast<std::size_t>(n));
        left -= n;
    }
    // Equal hashes mean playback looped the three recordings in order with no byte lost or added.
    EXPECT_EQ(stats.hash, expected.value()) << "the event did not play as its three recordings joined, in order";
}

}  // namespace
