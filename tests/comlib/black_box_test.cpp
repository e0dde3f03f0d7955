// The black-box recorder end to end on the simulated instrument: the ring sized from the record
// drive's free space, ring files cut at the exact sample where their last second ends, an event
// keeping its group and writing its event file, the notices, the refusals, the trigger input,
// and a kept set played back byte for byte.
//
// The capture source delivers a counter (sample n is the 32-bit value n), so every byte of every
// ring file can be checked; its run limit holds the recording inside a chosen ring file while a
// test marks an event there.

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "comlib/blackbox/black_box.hpp"
#include "comlib/files/file_names.hpp"
#include "record_fixture.hpp"
#include "tamrelapi/sim/play_hash.hpp"

namespace {

using tamrel::api::DeviceKind;
namespace control = tamrel::sim::control;
using namespace std::chrono_literals;

// One board block is 1 MiB; at 4 bytes per sample that is 262,144 samples, the unit in which the
// capture run limit is set.
constexpr std::size_t kBlock = 1'048'576;
constexpr std::uint64_t kBlockSamples = kBlock / 4;
// kGiB scales the .capacity figures to bytes.
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr unsigned kRate = 1'000'000;  // one 1-second ring file is 4,000,000 bytes
// 4 bytes per sample times kRate samples: 4,000,000 bytes in a complete 1-second ring file.
constexpr std::uint64_t kFileBytes = 4ULL * kRate;

class BlackBoxTest : public RecordTest {
protected:
    // The session's black-box part is looked up afresh on every call, so it stays valid after
    // open() and each start.
    comlib::BlackBox& box() { return comlib::parts_of(*session_).black_box; }

    // The record drive D reports `free_gib` free of 100 GiB.
    void set_free_space(std::uint64_t free_gib) {
        // The .capacity file gets the total and free bytes; free_gib 3 writes 107374182400 and
        // 3221225472. The stream is a temporary, so it is flushed and closed at the end of the
        // statement, before any later command reads it.
        std::ofstream(root_ / "D" / ".capacity") << 100 * kGiB << ' ' << free_gib * kGiB << '\n';
    }

    // A connected instrument whose board delivers nothing until record_until() lets it.
    void open(DeviceKind kind) {
        open_connected(kind);
        // A run limit of 0 keeps the board from delivering any data until record_until raises it.
        control::set_capture_run_limit(0);
        // The first generation records at 10,000,000 samples per second, the rate of capture
        // bandwidth 0.
        rate_ = kind == DeviceKind::second_generation ? kRate : 10'000'000U;
        // The second generation's first block is not recorded, so its run limit has to allow one
        // block more.
        dropped_blocks_ = kind == DeviceKind::second_generation ? 1U : 0U;
    }

    // A second-generation instrument recording at kRate, 1-second ring files, keep count 3.
    void open_second(std::uint64_t free_gib = 3) {
        open(DeviceKind::second_generation);
        // The rate is set both on the simulated board and in the session's setting block, so the
        // data delivered and the rate the session records with agree at kRate.
        ASSERT_TRUE(control::set_record_iq_rate(kRate).ok());
        CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::RecordIQRate, kRate);
        set_free_space(free_gib);
        // A 1-second record time and a keep count of 3.
        run(u"bbrset 1 3");
    }

    // Lets the board produce at least `samples` recorded samples (after the second
    // generation's dropped first block), in whole blocks, and waits until all were written to
    // 1-second ring files.
    void record_until(std::uint64_t samples) {
        // Rounds up to whole blocks: 7,500,000 samples need (7,500,000 + 262,143) / 262,144 = 29
        // blocks, 7,602,176 samples.
        const std::uint64_t blocks = (samples + kBlockSamples - 1) / kBlockSamples;
        // The limit is in bytes and includes the dropped block; for the example, (29 + 1) ×
        // 1,048,576.
        control::set_capture_run_limit((blocks + dropped_blocks_) * kBlock);
        const std::uint64_t recorded = blocks * kBlockSamples;
        // For 7,602,176 recorded samples at 1,000,000 per file: file 7, with 602,176 samples, that
        // is 2,408,704 bytes, already written into it.
        const std::int32_t file = static_cast<std::int32_t>(recorded / rate_);
        const std::uint64_t in_file = (recorded % rate_) * 4;
        // Waits for both the file index and the byte count, so it returns only after the writer
        // has handled every block the limit let through.
        ASSERT_TRUE(eventually([&] { return box().current_file() == file && box().byte_count() == in_file; }, 30s))
            << "recording at file " << box().current_file() << " byte " << box().byte_count() << ", expected file "
            << file << " byte " << in_file;
    }

    std::u16string ring_path(int index, std::u16string_view extension) {
        // The drive-D path as the session names it; tests pass it through posix() before touching
        // the file system.
        return u"D:\\TamrelData\\Record\\" + black_box_file_name(kBlackBoxRecordBase, index, extension);
    }

    // The counter value of the first sample of ring file `index` (the stream starts one block in).
    static std::uint32_t first_sample_of(int index) {
        // The kept stream begins at counter kBlockSamples because the first block is dropped; file
        // 7 therefore starts at 262,144 + 7,000,000 = 7,262,144.
        return static_cast<std::uint32_t>(kBlockSamples + static_cast<std::uint64_t>(index) * kRate);
    }

    std::vector<std::int32_t> ints_of(const ReceivedPacket& p) {
        // Payload bytes past a multiple of 4 are ignored; memcpy copies into the ints without
        // alignment concerns.
        std::vector<std::int32_t> values(p.payload.size() / 4);
        std::memcpy(values.data(), p.payload.data(), values.size() * 4);
        return values;
    }

    // Every 63/158 notice so far, as (file, N, available).
    std::vector<std::vector<std::int32_t>> file_notices() {
        std::vector<std::vector<std::int32_t>> notices;
        for (const ReceivedPacket& p : packets()) {
            if (p.cmd == TM_CMD_BBR_STATUS && p.rw == TM_RW_BBR_FILE) notices.push_back(ints_of(p));
        }
        return notices;
    }

    // These defaults match the second generation; open() sets both for the kind it connects.
    unsigned rate_ = kRate;
    std::uint64_t dropped_blocks_ = 1;
};

// Ring size for 12 GB free, 10 MS/s and 60 s: (12 - 2) × 1024 ÷ (60 × 40,000,000 ÷ 2^20) = 4.47,
// rounded down to 4 files.
TEST_F(BlackBoxTest, TheWorkedExampleBuildsFourRingFilesAndSaysSo) {
    // 12 GB free, 10 MS/s, 60 s: (12 - 2) × 1024 ÷ (60 × 40,000,000 ÷ 2^20) = 4.47 → 4 files.
    open(DeviceKind::first_generation);
    set_free_space(12);
    run(u"bbrset 60 3");
    run(u"bbrrecord 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_BBR_RECORD);
    ASSERT_TRUE(wait_packet(TM_CMD_BBRRECORD_START, TM_RW_ACK, 5s).has_value());
    const auto opened = wait_packet(TM_CMD_BBR_STATUS, TM_RW_BBR_FILE, 5s);
    ASSERT_TRUE(opened.has_value());
    // The first file notice reads current file 0, 4 files in the ring, 4 available.
    EXPECT_EQ(ints_of(*opened), (std::vector<std::int32_t>{0, 4, 4}));
    EXPECT_TRUE(window_.wait_for_text(u"R-IQW(bbr_record_0000.iqw)", 0ms));
    EXPECT_TRUE(window_.wait_for_text(u"R-WPJ(bbr_record_0000.wpj)", 0ms));
    EXPECT_EQ(comlib::parts_of(*session_).state.run_status(), 2U);
    run(u"bbrrecord 0");
    ASSERT_TRUE(wait_packet(TM_CMD_BBRRECORD_STOP, TM_RW_ACK, 5s).has_value());
    EXPECT_TRUE(window_.wait_for_text(u"BlackBoxRecordStop", 0ms));
    // Exactly the four ring files 0 to 3 are made up front; no index 4 exists.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::filesystem::exists(posix(ring_path(i, u"iqw")))) << i;
    EXPECT_FALSE(std::filesystem::exists(posix(ring_path(4, u"iqw"))));
    const std::vector<std::u16string> header = read_lines(posix(ring_path(0, u"wpj")));
    ASSERT_FALSE(header.empty());
    // The project header records the first generation's rate, 10000000.
    EXPECT_TRUE(header[0].starts_with(u"$Ver,1,IQ FileName,bbr_record_0000.iqw,IQ Rate,10000000,Center,"));
}

TEST_F(BlackBoxTest, AnEventInFileSevenKeepsSixSevenAndEightCutAtTheExactSamples) {
    open_second();
    run(u"t2bbrrecord 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_BBR_RECORD);
    ASSERT_TRUE(wait_packet(TM_CMD_T2BBRRECORD_START, TM_RW_ACK, 5s).has_value());
    EXPECT_TRUE(window_.wait_for_text(u"Tm2BlackBoxRecordStart", 0ms));
    // 3 GB free at 4,000,000 bytes per file: 1024 ÷ 3.8147 = 268 files.
    EXPECT_EQ(box().ring().size(), 268);

    // 7,500,000 samples round up to 7,602,176, so the recording sits inside file 7 when the event
    // is marked.
    ASSERT_NO_FATAL_FAILURE(record_until(7 * kRate + 500'000));
    run(u"bbrevent");
    EXPECT_TRUE(window_.wait_for_text(u"Curr Idx :  7", 0ms));
    // Marks file 7, byte position 1000, type 6; the event file below writes type 6 as TRIGGER.
    run(u"bbrevent 7 1000 6");
    EXPECT_TRUE(window_.wait_for_text(u"bbrevent Ok (Idx:7, Position:1000, Type:6)", 0ms));
    // Files 6, 7 and 8 are promised to the event: 268 - 3 = 265 stay available.
    EXPECT_EQ(box().ring().available(), 265);

    // Recording on into file 9 closes file 8, the last of the set, and that saves the event.
    ASSERT_NO_FATAL_FAILURE(record_until(9 * kRate + 600'000));
    const auto saved = wait_packet(TM_CMD_BBR_STATUS, TM_RW_BBR_EVENT_SAVED, 5s);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(ints_of(*saved), (std::vector<std::int32_t>{0, 3, 6, 7, 8, -1, -1}));
    run(u"t2bbrrecord 0");
    ASSERT_TRUE(wait_packet(TM_CMD_T2BBRRECORD_STOP, TM_RW_ACK, 5s).has_value());

    // Files 0 to 8 hold one second each, exactly, continuing the counter; file 9 the rest.
    for (int i = 0; i <= 9; ++i) {
        const std::vector<std::uint8_t> bytes = read_bytes(posix(ring_path(i, u"iqw")));
        // File 9 holds the rest: 9,600,000 samples round up to 37 blocks, 9,699,328 samples, minus
        // 9,000,000 leaves 699,328 samples, 2,797,312 bytes.
        const std::uint64_t expected = i < 9 ? kFileBytes : (((9 * kRate + 600'000 + kBlockSamples - 1) / kBlockSamples) *
                                                             kBlockSamples - 9 * kRate) * 4;
        ASSERT_EQ(bytes.size(), expected) << "ring file " << i;
        // The counter must run unbroken to the end of each file, starting at that file's
        // first_sample_of value.
        EXPECT_EQ(first_counter_gap(bytes, first_sample_of(i)), bytes.size() / 4) << "ring file " << i;
        const std::vector<std::u16string> lines = read_lines(posix(ring_path(i, u"wpj")));
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines[0].find(u"IQ FileName," + black_box_file_name(kBlackBoxRecordBase, i, u"iqw") + u","),
                  std::u16string::npos);
        // Each closed file carries one $GAIN line; file 9, still open when the recording stopped,
        // has none.
        EXPECT_EQ(count_prefixed(lines, u"$GAIN,"), i < 9 ? 1U : 0U) << "ring file " << i;
        if (i < 9) {
            EXPECT_TRUE(lines[1].ends_with(u",TIME,1")) << "gain lines count from 1 in every file";
        }
    }
    const std::vector<std::u16string> event = read_lines(posix(u"D:\\TamrelData\\Record\\bbr_event_0000.bbr"));
    EXPECT_EQ(event, (std::vector<std::u16string>{
                         u"$Ver,1,Total,3,Event,bbr_record_0007.wpj,Position,1000,Mask,TRIGGER,,,,",
                         u"$File,bbr_record_0006.wpj,", u"$File,bbr_record_0007.wpj,", u"$File,bbr_record_0008.wpj,"}));
    // File 5 went back to free while 6 to 8 are kept, so the next index after 5 skips them and
    // lands on 9.
    EXPECT_EQ(box().ring().state(5), TM_BBR_FILE_FREE);
    for (int i : {6, 7, 8}) EXPECT_EQ(box().ring().state(i), TM_BBR_FILE_KEPT);
    EXPECT_EQ(box().ring().next_index(5), 9);
    // The file notices: 0 at the start, then every switch up to 9.
    const auto notices = file_notices();
    // Ten notices: file 0 at start, then one for each switch to files 1 to 9.
    ASSERT_EQ(notices.size(), 10U);
    EXPECT_EQ(notices[8], (std::vector<std::int32_t>{8, 268, 265}));
    EXPECT_EQ(notices[9], (std::vector<std::int32_t>{9, 268, 265}));
}

TEST_F(BlackBoxTest, TheRecordingPlacePairsEachFileWithItsOwnByteCount) {
    // A host reads the place while the pop thread switches files: within one file the count only
    // grows, never passes a file's length, and the file only moves on to the next one.
    open_second();
    run(u"t2bbrrecord 1");
    ASSERT_TRUE(wait_packet(TM_CMD_T2BBRRECORD_START, TM_RW_ACK, 5s).has_value());
    std::atomic<bool> done{false};
    std::vector<std::string> faults;
    int switches = 0;
    std::thread reader([&] {
        comlib::BlackBox::RecordingPlace last = box().recording_place();
        // The loop ends after five faults so the list stays short. faults is written only by the
        // reader thread and read only after join, so it needs no lock.
        while (!done.load() && faults.size() < 5) {
            const comlib::BlackBox::RecordingPlace now = box().recording_place();
            const bool same_file = now.file == last.file;
            // Three faults: a position past a whole file, a position that moves backwards within
            // one file, or a jump to any file other than the next one.
            if (now.position > kFileBytes || (same_file && now.position < last.position) ||
                (!same_file && now.file != last.file + 1)) {
                faults.push_back("(" + std::to_string(last.file) + ", " + std::to_string(last.position) + ") then (" +
                                 std::to_string(now.file) + ", " + std::to_string(now.position) + ")");
            }
            if (!same_file) ++switches;
            last = now;
            std::this_thread::yield();
        }
    });
    // Not wrapped in ASSERT_NO_FATAL_FAILURE, so the test always reaches join; leaving a joinable
    // std::thread to be destroyed would call std::terminate.
    record_until(5 * kRate + 100'000);
    done.store(true);
    reader.join();
    run(u"t2bbrrecord 0");
    ASSERT_TRUE(wait_packet(TM_CMD_T2BBRRECORD_STOP, TM_RW_ACK, 5s).has_value());
    // The streamed message is evaluated only when the expectation fails, so faults.front() is
    // never read from an empty vector.
    EXPECT_TRUE(faults.empty()) << faults.front();
    // 5,100,000 samples pass through files 0 to 5, enough for several switches to be seen.
    EXPECT_GE(switches, 3) << "the reader saw too few file switches to say anything";
}

TEST_F(BlackBoxTest, AKeptSetPlaysAcrossItsFilesByteForByte) {
    open_second();
    ASSERT_TRUE(control::set_play_pacing(tamrel::api::CapturePacing{true, 1.0}).ok());
    run(u"t2bbrrecord 1");
    ASSERT_NO_FATAL_FAILURE(record_until(1 * kRate + 100'000));
    // An event in file 1 with keep count 3 keeps files 0, 1 and 2.
    run(u"bbrevent 1 0 0");
    ASSERT_NO_FATAL_FAILURE(record_until(3 * kRate + 100'000));
    run(u"t2bbrrecord 0");
    ASSERT_TRUE(wait_packet(TM_CMD_T2BBRRECORD_STOP, TM_RW_ACK, 5s).has_value());

    std::vector<std::uint8_t> set;
    for (int i : {0, 1, 2}) {
        const std::vector<std::uint8_t> bytes = read_bytes(posix(ring_path(i, u"iqw")));
        set.insert(set.end(), bytes.begin(), bytes.end());
    }
    // Three complete files: 3 × 4,000,000 = 12,000,000 bytes.
    ASSERT_EQ(set.size(), 3 * kFileBytes);
    run(u"t2playfile D:\\TamrelData\\Record\\bbr_event_0000.bbr");
    ASSERT_TRUE(wait_packet(TM_CMD_T2PLAYFILE, TM_RW_ACK, 5s).has_value());
    run(u"t2play 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_PLAY);
    // Waits for two full passes of the set, so the test also covers playback wrapping back to the
    // first file.
    ASSERT_TRUE(eventually([] { return control::play_stats().received >= 2 * 3 * kFileBytes; }, 60s));
    run(u"t2play 0");
    const auto stats = control::play_stats();
    tamrel::sim::PlayHash expected;
    std::uint64_t left = stats.received;
    // The expected hash repeats the set for exactly the bytes received; 25,000,000 received hashes
    // the set twice and then its first 1,000,000 bytes.
    while (left > 0) {
        const std::uint64_t n = std::min<std::uint64_t>(left, set.size());
        expected.update(set.data(), static_cast<std::size_t>(n));
        left -= n;
    }
    EXPECT_EQ(stats.hash, expected.value()) << "the set did not play as its three files joined, in order";
}

TEST_F(BlackBoxTest, AStartThatDoesNotFitDeletesNothing) {
    // 2 GiB free is too little for the ring, so the start is refused and the files from before
    // must survive.
    open_second(/*free_gib=*/2);
    const std::filesystem::path folder = root_ / "D/TamrelData/Record";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "bbr_record_0000.iqw") << "kept from before";
    std::ofstream(folder / "bbr_event_0000.bbr") << "kept from before";
    run(u"t2bbrrecord 1");
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_INIT);
    const auto report = wait_packet(TM_CMD_ERROR_REPORT, TM_RW_VALUE, 5s);
    ASSERT_TRUE(report.has_value());
    // The refusal is reported with code 7168, and no start acknowledgement is sent.
    EXPECT_EQ(ints_of(*report), (std::vector<std::int32_t>{7168}));
    EXPECT_EQ(count_packets(TM_CMD_T2BBRRECORD_START, TM_RW_ACK), 0U);
    EXPECT_TRUE(std::filesystem::exists(folder / "bbr_record_0000.iqw"));
    EXPECT_TRUE(std::filesystem::exists(folder / "bbr_event_0000.bbr"));
}

TEST_F(BlackBoxTest, AStartDeletesThePreviousRingAndEventFilesWhenTheNewRingFits) {
    open_second();
    const std::filesystem::path folder = root_ / "D/TamrelData/Record";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "bbr_record_0999.iqw") << "old";
    std::ofstream(folder / "bbr_event_0004.bbr") << "old";
    std::ofstream(folder / "Cap_20170315_142501.iqw") << "a recording";
    run(u"t2bbrrecord 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_BBR_RECORD);
    run(u"t2bbrrecord 0");
    EXPECT_FALSE(std::filesystem::exists(folder / "bbr_record_0999.iqw"));
    EXPECT_FALSE(std::filesystem::exists(folder / "bbr_event_0004.bbr"));
    // Only files with the black-box names are deleted; the other recording in the folder is left
    // alone.
    EXPECT_TRUE(std::filesystem::exists(folder / "Cap_20170315_142501.iqw"));
}

TEST_F(BlackBoxTest, AnEventFileThatCannotBeMadeGivesItsFilesBackAndRecordingGoesOn) {
    open_second();
    const std::filesystem::path folder = root_ / "D/TamrelData/Record";
    // A folder where the event file should go makes creating that file fail.
    std::filesystem::create_directories(folder / "bbr_event_0000.bbr");  // a folder where the file goes
    run(u"t2bbrrecord 1");
    ASSERT_NO_FATAL_FAILURE(record_until(1 * kRate + 100'000));
    run(u"bbrevent 1 0 0");
    EXPECT_EQ(box().ring().available(), 265);
    ASSERT_NO_FATAL_FAILURE(record_until(3 * kRate + 100'000));
    EXPECT_TRUE(window_.wait_for_text(u"Event File Create Error", 5s));
    // After the failed save, the three files promised to the event go back to the ring: 265
    // available becomes 268 again.
    EXPECT_EQ(box().ring().available(), 268) << "the promised files return to the ring";
    EXPECT_EQ(box().ring().state(2), TM_BBR_FILE_RECORDED);
    EXPECT_EQ(count_packets(TM_CMD_BBR_STATUS, TM_RW_BBR_EVENT_SAVED), 0U);
    // The ring goes on as if no event had come, and takes the next one.
    EXPECT_EQ(box().ring().next_index(2), 3);
    run(u"bbrevent 3 0 0");
    EXPECT_TRUE(window_.wait_for_text(u"bbrevent Ok (Idx:3, Position:0, Type:0)", 0ms));
    run(u"t2bbrrecord 0");
    EXPECT_EQ(read_bytes(posix(ring_path(2, u"iqw"))).size(), kFileBytes);
}

TEST_F(BlackBoxTest, ARingFileThatCannotBeOpenedStopsTheWritingAndKeepsEveryEarlierFile) {
    open_second();
    run(u"t2bbrrecord 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_BBR_RECORD);
    // Ring file 2's project file is replaced by a folder: the switch to it fails.
    const std::string project = posix(ring_path(2, u"wpj"));
    std::filesystem::remove(project);
    std::filesystem::create_directory(project);
    // 3,000,000 / 262,144 = 11, plus 3 gives 14 blocks, one of them dropped: 13 recorded blocks,
    // 3,407,872 samples, which reaches past the switch to file 2 at 2,000,000.
    control::set_capture_run_limit((3 * kRate / kBlockSamples + 3) * kBlock);
    EXPECT_TRUE(window_.wait_for_text(u"WPJ File Create Error", 30s));
    const auto report = wait_packet(TM_CMD_ERROR_REPORT, TM_RW_VALUE, 5s);
    ASSERT_TRUE(report.has_value());
    // The failed switch is reported with code 6917; the sink stops writing while the mode stays in
    // black-box recording.
    EXPECT_EQ(ints_of(*report), (std::vector<std::int32_t>{6917}));
    EXPECT_FALSE(box().sink().writing());
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_BBR_RECORD) << "recording goes on until stopped";
    run(u"t2bbrrecord 0");
    ASSERT_TRUE(wait_packet(TM_CMD_T2BBRRECORD_STOP, TM_RW_ACK, 5s).has_value());
    for (int i : {0, 1}) {
        const std::vector<std::uint8_t> bytes = read_bytes(posix(ring_path(i, u"iqw")));
        ASSERT_EQ(bytes.size(), kFileBytes) << i;
        EXPECT_EQ(first_counter_gap(bytes, first_sample_of(i)), bytes.size() / 4) << i;
        EXPECT_EQ(count_prefixed(read_lines(posix(ring_path(i, u"wpj"))), u"$GAIN,"), 1U) << i;
    }
}

struct SettingCase {
    const char16_t* line;
    bool accepted;
};

class BlackBoxSettingTest : public BlackBoxTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(BlackBoxSettingTest, StoresOnlyARecordTimeOfOneOrMoreAndAKeepCountOfOneToFive) {
    run(GetParam().line);
    _TmBBRSetting_t setting{};
    session_->TmGetBlackBoxSetting(setting);
    if (GetParam().accepted) {
        EXPECT_FALSE(window_.wait_for_text(u"Usage(write) : bbrset [60/120 3/5](record_time keep_cnt)", 0ms));
        EXPECT_TRUE(window_.wait_for_text(platform::from_utf8("bbrset[Time:" + std::to_string(setting.RecordTime) + "]"), 0ms));
    } else {
        EXPECT_TRUE(window_.wait_for_text(u"Usage(read) : bbrset", 0ms));
        EXPECT_TRUE(window_.wait_for_text(u"Usage(write) : bbrset [60/120 3/5](record_time keep_cnt)", 0ms));
        // A refused line leaves the defaults in place: record time 60, keep count 3.
        EXPECT_EQ(setting.RecordTime, 60);
        EXPECT_EQ(setting.KeepCnt, 3);
    }
}

// Accepted are the bare read and record time ≥ 1 with keep count 1 to 5. Refused are a keep count
// of 6 or 0, a record time of 0 or less, a negative count, and a missing field, an extra field or
// a non-number.
INSTANTIATE_TEST_SUITE_P(
    Lines, BlackBoxSettingTest,
    ::testing::Values(SettingCase{u"bbrset", true}, SettingCase{u"bbrset 120 5", true}, SettingCase{u"bbrset 1 1", true},
                      SettingCase{u"bbrset 60 6", false}, SettingCase{u"bbrset 60 0", false},
                      SettingCase{u"bbrset 0 3", false}, SettingCase{u"bbrset -5 3", false},
                      SettingCase{u"bbrset 60 -1", false}, SettingCase{u"bbrset 60", false},
                      SettingCase{u"bbrset 60 3 9", false}, SettingCase{u"bbrset x", false}));

TEST_F(BlackBoxTest, BbreventNeedsExactlyThreeFieldsAndARing) {
    for (const char16_t* line : {u"bbrevent 1 2", u"bbrevent 1 2 3 4", u"bbrevent x"}) {
        window_.clear();
        run(line);
        EXPECT_TRUE(window_.wait_for_text(u"Usage(write) : bbrevent", 0ms)) << platform::to_utf8(line);
    }
    window_.clear();
    run(u"bbrevent 0 0 6");
    EXPECT_TRUE(window_.wait_for_text(u"bbrevent Fail", 0ms)) << "no ring exists yet";
    // The largest int as index and a negative position are refused even though the line has three
    // fields.
    run(u"bbrevent 2147483647 -1 6");
    EXPECT_TRUE(window_.wait_for_text(u"bbrevent Fail", 0ms));
}

// Packet 65 as a remote host sends it: the 56-byte event request.
void receive_event_request(CTamrelComMFC& session, std::int32_t mask, std::int32_t index, std::int64_t position,
                           const double (&values)[3]) {
    // The 20-byte header is followed by a 56-byte payload. The header array fills only 16 bytes,
    // so bytes 16 to 19 stay zero. In the payload, the mask is at 0, the index at 8, the position
    // at 16 and the three doubles at 24 to 47.
    std::uint8_t datagram[20 + 56] = {};
    const std::uint32_t header[] = {TM_PACKET_MAGIC, TM_CMD_BBREVENT, 0, 56};
    std::memcpy(datagram, header, sizeof header);
    std::memcpy(datagram + 20, &mask, 4);
    std::memcpy(datagram + 20 + 8, &index, 4);
    std::memcpy(datagram + 20 + 16, &position, 8);
    std::memcpy(datagram + 20 + 24, values, sizeof values);
    CTamrelComMFCTestPeer::receive(session, datagram, sizeof datagram, 0x0100007FU);
}

TEST_F(BlackBoxTest, TheRemoteEventBeforeAnyConnectOrRingIsRefusedSafely) {
    // Index 1,000,000 is past any ring, and no ring exists yet; the request is still decoded and
    // stored with that index.
    receive_event_request(*session_, 0, 1'000'000, 0, {0, 0, 0});
    EXPECT_EQ(comlib::decode_event_request(comlib::parts_of(*session_).link.black_box_event_request()).file_index,
              1'000'000);
    // The line the translation makes of it is refused, and the ring is untouched.
    run(u"bbrevent 1000000 0 0");
    EXPECT_TRUE(window_.wait_for_text(u"bbrevent Fail", 0ms));
    EXPECT_FALSE(box().ring().exists());
}

TEST_F(BlackBoxTest, ARemoteRequestsMeasurementsReachTheEventFileAndAConsoleEventCarriesNone) {
    open_second();
    run(u"t2bbrrecord 1");
    ASSERT_NO_FATAL_FAILURE(record_until(1 * kRate + 100'000));
    receive_event_request(*session_, TM_BBR_MASK_ATSC, 1, 4096, {11.6, 2.25, -3.5});
    // The console line repeats the request's index, position and type; the values reach the event
    // file only through the stored remote request.
    run(u"bbrevent 1 4096 1");  // the line the translation makes of the request
    ASSERT_TRUE(window_.wait_for_text(u"bbrevent Ok (Idx:1, Position:4096, Type:1)", 0ms));
    ASSERT_NO_FATAL_FAILURE(record_until(3 * kRate + 100'000));
    // A console event of another place takes its type from the line, and no values.
    run(u"bbrevent 3 8 7");
    ASSERT_TRUE(window_.wait_for_text(u"bbrevent Ok (Idx:3, Position:8, Type:7)", 0ms));
    ASSERT_NO_FATAL_FAILURE(record_until(6 * kRate + 100'000));  // its set closes with file 5
    run(u"t2bbrrecord 0");
    const std::u16string folder = u"D:\\TamrelData\\Record\\";
    const std::vector<std::u16string> first = read_lines(posix(folder + u"bbr_event_0000.bbr"));
    const std::vector<std::u16string> second = read_lines(posix(folder + u"bbr_event_0001.bbr"));
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // The values appear in the event file's own short form: 11.6 as 12 and 2.25 as 2.2, as the
    // expected line shows.
    EXPECT_EQ(first[0], u"$Ver,1,Total,3,Event,bbr_record_0001.wpj,Position,4096,Mask,ATSC,12,2.2,-3.5,");
    // Type 7 from the console gives the BWPOWER mask and zero values, since no remote request came
    // with it.
    EXPECT_EQ(second[0], u"$Ver,1,Total,3,Event,bbr_record_0003.wpj,Position,8,Mask,BWPOWER,0.0,0.0,0.0,");
}

class BlackBoxTriggerTest : public BlackBoxTest, public ::testing::WithParamInterface<DeviceKind> {};

// The trigger input seen while the ring records is told to the host once (63/160); the host
// marks a TRIGGER event; the saved event rearms the input.
TEST_P(BlackBoxTriggerTest, ATriggerIsToldOnceAndTheHostsEventKeepsItsSet) {
    const bool second = GetParam() == DeviceKind::second_generation;
    open(GetParam());
    set_free_space(10);
    if (second) {
        ASSERT_TRUE(control::set_record_iq_rate(kRate).ok());
        CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::RecordIQRate, kRate);
    }
    run(u"bbrset 1 1");
    run(second ? u"t2bbrrecord 1" : u"bbrrecord 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_BBR_RECORD);
    control::raise_trigger();
    // One and a half seconds of samples: 1,500,000 on the second generation, 15,000,000 on the
    // first, which puts the recording in file 1.
    ASSERT_NO_FATAL_FAILURE(record_until(rate_ + rate_ / 2));
    // The second generation's follower polls the input; the first generation's reporter polls
    // it with every second recorded.
    ASSERT_TRUE(eventually([&] {
        // The second generation's input is polled only when a follower pass runs, so the test
        // drives each pass by hand.
        if (second) CTamrelComMFCTestPeer::follower_pass(*session_);
        return count_packets(TM_CMD_BBR_STATUS, TM_RW_BBR_TRIGGER_IN) > 0;
    }, 30s));
    // One more pass after the notice confirms that the trigger is not reported a second time.
    if (second) CTamrelComMFCTestPeer::follower_pass(*session_);
    EXPECT_EQ(count_packets(TM_CMD_BBR_STATUS, TM_RW_BBR_TRIGGER_IN), 1U) << "told once";

    ASSERT_EQ(box().current_file(), 1);
    run(u"bbrevent 1 0 6");
    ASSERT_TRUE(window_.wait_for_text(u"bbrevent Ok (Idx:1, Position:0, Type:6)", 0ms));
    ASSERT_NO_FATAL_FAILURE(record_until(2 * rate_ + rate_ / 2));
    ASSERT_TRUE(wait_packet(TM_CMD_BBR_STATUS, TM_RW_BBR_EVENT_SAVED, 30s).has_value());
    // Saving the event returns the latched trigger input to 0.
    EXPECT_EQ(control::readings().trigger_in_level, 0U) << "the saved event rearms the input";
    run(second ? u"t2bbrrecord 0" : u"bbrrecord 0");
    const std::vector<std::u16string> event = read_lines(posix(u"D:\\TamrelData\\Record\\bbr_event_0000.bbr"));
    // With keep count 1, the event file holds its header line and a single file line.
    ASSERT_EQ(event.size(), 2U);
    EXPECT_NE(event[0].find(u",Mask,TRIGGER,,,,"), std::u16string::npos);
}

INSTANTIATE_TEST_SUITE_P(Generations, BlackBoxTriggerTest,
                         ::testing::Values(DeviceKind::first_generation, DeviceKind::second_generation));

}  // namespace
