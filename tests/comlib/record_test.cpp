// Recording end to end: the console's mode commands through the mode controller, the data
// threads and the simulated capture source to the sample and project files and the host's
// packets.

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <filesystem>

#include "comlib/core/ports.hpp"
#include "record_fixture.hpp"

namespace {

using tamrel::api::DeviceKind;
namespace control = tamrel::sim::control;
using namespace std::chrono_literals;

// One block is 1,048,576 bytes; the counter checks count bytes.size() / 4 samples, so a block
// holds 262,144 samples, the figure the block arithmetic below rests on.
constexpr std::size_t kBlock = 1'048'576;

// With the stop type set to automatic, the recording ends itself at the capture time, but the mode
// stays RECORD until the console's own stop.
TEST_F(RecordTest, FirstGenerationRecordsEverySampleUpToTheCaptureTime) {
    open_connected(DeviceKind::first_generation);
    // Stop type 1 gives the automatic stop, so capturetime 2 ends the writing after two seconds
    // and sends the time-limit notice that the test waits for.
    run(u"capturestoptype 1");
    run(u"capturetime 2");
    run(u"record 1");
    // The mode is already RECORD when run returns: the start is made in the controller before the
    // command line comes back, not later on a data thread.
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD);
    EXPECT_EQ(comlib::parts_of(*session_).state.run_status(), 2U);
    // The start ack comes before the time-limit notice, and the notice comes while the mode is
    // still RECORD.
    ASSERT_TRUE(wait_packet(TM_CMD_RECORD_START, TM_RW_ACK).has_value());
    ASSERT_TRUE(wait_packet(TM_CMD_RECORD_NOTICE, TM_RW_TIME_LIMIT_REACHED).has_value());
    // Both paths are read before the stop, because once the recording ends the drives already hold
    // the next, different name.
    const std::u16string sample = comlib::parts_of(*session_).drives.capture_file_path();
    const std::u16string project = comlib::parts_of(*session_).drives.capture_project_path();
    run(u"record 0");
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_INIT);
    EXPECT_EQ(comlib::parts_of(*session_).state.run_status(), 0U);
    ASSERT_TRUE(wait_packet(TM_CMD_RECORD_STOP, TM_RW_ACK).has_value());

    // Second 2 ends inside block 77 (2 × 10,000,000 / 262,144 = 76.3): 77 blocks were written.
    const std::vector<std::uint8_t> bytes = read_bytes(posix(sample));
    // 2 s × 10,000,000 samples × 4 bytes = 80,000,000 bytes, or 76.3 blocks; the block that holds
    // the end is kept whole, so the file is 77 × 1,048,576 = 80,740,352 bytes.
    ASSERT_EQ(bytes.size(), 77 * kBlock);
    // As its failure message says, this passes only when the counter runs unbroken from 0 through
    // every one of the bytes.size() / 4 samples.
    EXPECT_EQ(first_counter_gap(bytes, 0), bytes.size() / 4) << "a sample was lost, repeated or reordered";

    const std::vector<std::u16string> lines = read_lines(posix(project));
    ASSERT_GE(lines.size(), 3U);
    // The paths use backslashes, so the file name is whatever follows the last one; the header and
    // the console line both carry only that name.
    const std::u16string name = sample.substr(sample.rfind(u'\\') + 1);
    // The header names the sample file and carries the 10,000,000 rate that first-generation
    // recording uses, with no record rate set.
    EXPECT_EQ(lines[0], u"$Ver,1,IQ FileName," + name + u",IQ Rate,10000000,Center,474000000,Tracking,1,AGC,0");
    // 77 blocks are 20,185,088 samples, just over two seconds, so there is one gain line for each
    // whole second and no third line for the 185,088 samples left over.
    EXPECT_EQ(count_prefixed(lines, u"$GAIN,"), 2U);
    EXPECT_TRUE(lines[1].ends_with(u",,,TIME,1")) << platform::to_utf8(lines[1]);
    EXPECT_TRUE(lines[2].ends_with(u",,,TIME,2")) << platform::to_utf8(lines[2]);
    // Each gain line written to the project is also sent to the host, so the packet count matches
    // the line count.
    EXPECT_EQ(count_packets(TM_CMD_GAIN_CHANNEL, TM_RW_GAIN_LINE), 2U);
    EXPECT_EQ(count_packets(TM_CMD_RECORD_NOTICE, TM_RW_TIME_LIMIT_REACHED), 1U);

    // The next recording already has its own fresh name.
    EXPECT_NE(comlib::parts_of(*session_).drives.capture_file_path(), sample);
    // A wait of 0 ms checks only for lines the console already shows; the record line carries the
    // sample file's name.
    EXPECT_TRUE(window_.wait_for_text(u"R-IQW(" + name + u")", 0ms));
    EXPECT_TRUE(window_.wait_for_text(u"RecordStop", 0ms));
}

// The second generation drops its first block and records at the record rate instead of the fixed
// 10,000,000.
TEST_F(RecordTest, SecondGenerationDropsTheFirstBlockAndRecordsAtTheRecordRate) {
    open_connected(DeviceKind::second_generation);
    // The rate is set both on the simulated board and in the setting block, so the session and the
    // board start out agreeing.
    ASSERT_TRUE(control::set_record_iq_rate(2'000'000).ok());
    CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::RecordIQRate, 2'000'000U);
    run(u"capturestoptype 1");
    run(u"capturetime 3");
    run(u"t2record 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD);
    ASSERT_TRUE(wait_packet(TM_CMD_T2RECORD_START, TM_RW_ACK).has_value());
    ASSERT_TRUE(wait_packet(TM_CMD_RECORD_NOTICE, TM_RW_TIME_LIMIT_REACHED).has_value());
    const std::u16string sample = comlib::parts_of(*session_).drives.capture_file_path();
    const std::u16string project = comlib::parts_of(*session_).drives.capture_project_path();
    run(u"t2record 0");
    ASSERT_TRUE(wait_packet(TM_CMD_T2RECORD_STOP, TM_RW_ACK).has_value());
    EXPECT_TRUE(window_.wait_for_text(u"Tm2RecordStart", 0ms));
    EXPECT_TRUE(window_.wait_for_text(u"Tm2RecordStop", 0ms));

    // 3 × 2,000,000 samples end in block 23 (22.9); the stream starts one block in.
    const std::vector<std::uint8_t> bytes = read_bytes(posix(sample));
    // 23 × 1,048,576 bytes hold 6,029,312 samples, just over the 6,000,000 of three seconds.
    ASSERT_EQ(bytes.size(), 23 * kBlock);
    // Because the first block was dropped, the counter in the file starts at 262,144, the count of
    // samples in one block, and must run on from there with no gap.
    EXPECT_EQ(first_counter_gap(bytes, 262'144), bytes.size() / 4);
    const std::vector<std::u16string> lines = read_lines(posix(project));
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].find(u",IQ Rate,2000000,") != std::u16string::npos);
    // 6,029,312 samples at 2,000,000 per second make three whole seconds, so there are three gain
    // lines.
    EXPECT_EQ(count_prefixed(lines, u"$GAIN,"), 3U);
}

// blocks_produced is how many blocks the simulated source delivers before its signal ends; it is
// turned into bytes for the run limit.
struct ExactCase {
    DeviceKind kind;
    const char16_t* start;
    const char16_t* stop;
    std::size_t blocks_produced;
};

// Takes the recording fixture and adds one ExactCase per instantiation.
class RecordExactTest : public RecordTest, public ::testing::WithParamInterface<ExactCase> {};

// A signal of exactly 100 blocks at 10,000,000 samples per second makes two whole seconds; the
// second generation reads one block more, as it drops the first.
TEST_P(RecordExactTest, HundredBlocksMakeAHundredMebibyteFileAndTwoGainLines) {
    const ExactCase& c = GetParam();
    open_connected(c.kind);
    // The record rate applies only to the second generation; the first records at 10,000,000
    // whatever the setting holds.
    if (c.kind == DeviceKind::second_generation) {
        ASSERT_TRUE(control::set_record_iq_rate(10'000'000).ok());
        CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::RecordIQRate, 10'000'000U);
    }
    // The source stops after blocks_produced × 1,048,576 bytes, so the file can never grow past
    // what was delivered minus any dropped block.
    control::set_capture_run_limit(c.blocks_produced * kBlock);
    run(c.start);
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD);
    const std::u16string sample = comlib::parts_of(*session_).drives.capture_file_path();
    const std::u16string project = comlib::parts_of(*session_).drives.capture_project_path();
    // The signal ends after the run limit; once the file holds 100 blocks nothing more can come.
    const std::string path = posix(sample);
    // The file is polled by size, not by time, because the writer gets there at its own pace;
    // 104,857,600 is 100 × 1,048,576.
    ASSERT_TRUE(eventually(
        [&] {
            std::error_code ignored;
            return std::filesystem::file_size(path, ignored) >= 104'857'600U;
        },
        std::chrono::seconds(90)));
    // Waiting for the engine's queue to empty makes sure every delivered block reached the writer
    // before the stop, so the stop cuts off no queued data.
    ASSERT_TRUE(eventually([&] { return comlib::parts_of(*session_).engine.queue().size() == 0; }));
    run(c.stop);
    // The source must have handed over exactly the bytes of its run limit, no more and no fewer.
    EXPECT_EQ(control::capture_stats().delivered, c.blocks_produced * kBlock);
    // Once the queue is empty and the mode stopped, the file holds exactly 100 blocks; for the
    // second generation that is the 101 delivered minus the dropped first.
    EXPECT_EQ(read_bytes(posix(sample)).size(), 104'857'600U);
    // 100 blocks are 26,214,400 samples, 2.62 s at 10,000,000 per second, so two gain lines.
    EXPECT_EQ(count_prefixed(read_lines(posix(project)), u"$GAIN,"), 2U);
    EXPECT_EQ(control::capture_stats().lost, 0U);
}

// The second generation is given 101 blocks so that, after it drops one, both cases write the same
// 100.
INSTANTIATE_TEST_SUITE_P(Generations, RecordExactTest,
                         ::testing::Values(ExactCase{DeviceKind::first_generation, u"record 1", u"record 0", 100},
                                           ExactCase{DeviceKind::second_generation, u"t2record 1", u"t2record 0", 101}));

// i and q are the one sample the source repeats; line is the whole gain line, line ending
// included, that the host must receive for it.
struct PowerCase {
    std::int16_t i, q;
    const char16_t* line;
};

class RecordPowerTest : public RecordTest, public ::testing::WithParamInterface<PowerCase> {};

TEST_P(RecordPowerTest, GainLinesCarryTheMeasuredPower) {
    open_connected(DeviceKind::first_generation);
    // Constant content makes every sample the same pair, so the measured power is fixed by i and q
    // alone.
    control::set_capture_content(tamrel::sim::CaptureContent::constant);
    control::set_constant_sample(GetParam().i, GetParam().q);
    tamrel::sim::Calibration calibration = control::calibration();
    // With the capture power offset at zero, the POWER field carries only what the meter measures
    // from the samples.
    calibration.capture_iq_power_offset_db = 0.0F;
    control::set_calibration(calibration);
    ASSERT_EQ(session_->TmOpenDevice(), 0U);  // reads the calibration again
    run(u"capturestoptype 1");
    run(u"capturetime 1");
    run(u"record 1");
    // The first gain line is sent after the first second, hence TIME,1.
    auto line = wait_packet(TM_CMD_GAIN_CHANNEL, TM_RW_GAIN_LINE);
    ASSERT_TRUE(line.has_value());
    // The packet text is compared whole, the CRLF at the end included.
    EXPECT_EQ(line->text(), GetParam().line);
    run(u"record 0");
}

INSTANTIATE_TEST_SUITE_P(KnownSignals, RecordPowerTest,
                         ::testing::Values(PowerCase{1000, 1000, u"$GAIN,0.0,POWER,-39.7,,,TIME,1\r\n"},
                                           PowerCase{-32768, -32768, u"$GAIN,0.0,POWER,-9.4,,,TIME,1\r\n"}));

TEST_F(RecordTest, StartsAreRefusedBeforeConnectAndWhileAModeRuns) {
    // The device is reset and opened but no host is connected, so the first start is refused and
    // the mode stays INIT.
    control::reset(DeviceKind::first_generation);
    ASSERT_EQ(session_->TmOpenDevice(), 0U);
    EXPECT_EQ(session_->TmPlayRecord(TM_MODE_RECORD, 1), 4096U);  // no host connected
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_INIT);

    // The socket is made, the fixture listens on the host port and connect is sent; only after
    // this can a start succeed.
    ASSERT_EQ(session_->CreateUDP_Socket(), 0);
    host_ = listen_on(comlib::kHostPort);
    run(u"connect");
    // Counter content fills the capture, as the other recording tests use it.
    control::set_capture_content(tamrel::sim::CaptureContent::counter);
    ASSERT_EQ(session_->TmPlayRecord(TM_MODE_RECORD, 1), 0U);
    const std::u16string sample = comlib::parts_of(*session_).drives.capture_file_path();
    // While RECORD runs, a second record start and a preview start are both refused with 4096; a
    // preview stop is answered with 1 because preview is not the mode that runs.
    EXPECT_EQ(session_->TmPlayRecord(TM_MODE_RECORD, 1), 4096U);  // a second start
    EXPECT_EQ(session_->TmPlayRecord(TM_MODE_RECORD_PREVIEW, 1), 4096U);
    EXPECT_EQ(session_->TmPlayRecord(TM_MODE_RECORD_PREVIEW, 0), 1U);  // not the current mode
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD);
    // The refused starts took no new file name; the recording keeps the path it began with.
    EXPECT_EQ(comlib::parts_of(*session_).drives.capture_file_path(), sample);
    EXPECT_EQ(session_->TmPlayRecord(TM_MODE_RECORD, 0), 0U);
    // The stop is synchronous: when it returns, no data thread is still running.
    EXPECT_FALSE(comlib::parts_of(*session_).engine.threads_running());
}

// second picks Tm2PlayRecord over TmPlayRecord; result and mode_after are the expected return
// value and mode after one call from idle.
struct ControllerCase {
    bool second;
    TmMode_e mode;
    int action;
    unsigned result;
    TmMode_e mode_after;
};

class ControllerRuleTest : public RecordTest, public ::testing::WithParamInterface<ControllerCase> {};

// Each row makes one call to the controller from INIT and checks its return value, the mode it
// leaves and what a stop does to the run status.
TEST_P(ControllerRuleTest, AnswersFromIdle) {
    const ControllerCase& c = GetParam();
    open_connected(c.second ? DeviceKind::second_generation : DeviceKind::first_generation);
    // The run status is set to a non-zero value first, so a stop row can show it being put back to
    // 0.
    CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::RunStatus, 7U);
    // The row's mode and action go straight to the controller, with no console command in between.
    const unsigned result = c.second ? session_->Tm2PlayRecord(c.mode, c.action) : session_->TmPlayRecord(c.mode, c.action);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), c.mode_after);
    // Every stop from idle clears the run status, even when the call returns 1.
    if (c.action == 0) {
        EXPECT_EQ(comlib::parts_of(*session_).state.run_status(), 0U);  // a stop while idle resets it
    }
    // A row whose start left a mode running is stopped again at once, and that stop must return 0.
    if (c.mode_after != TM_MODE_INIT) {
        EXPECT_EQ((c.second ? session_->Tm2PlayRecord(c.mode_after, 0) : session_->TmPlayRecord(c.mode_after, 0)), 0U);
    }
}

// In the table, play preview, HD radio and event record starts return 0 yet leave INIT; record
// with action 4, mode 9 and second-generation record with action 6 get 4096; play with actions 2
// or 3 gets 1; only the two previews leave their mode running.
INSTANTIATE_TEST_SUITE_P(
    Table, ControllerRuleTest,
    ::testing::Values(ControllerCase{false, TM_MODE_INIT, 1, 4096, TM_MODE_INIT},
                      ControllerCase{false, TM_MODE_PLAY_PREVIEW, 1, 0, TM_MODE_INIT},
                      ControllerCase{false, TM_MODE_PLAY_PREVIEW, 0, 1, TM_MODE_INIT},
                      ControllerCase{false, TM_MODE_HDRADIO, 1, 0, TM_MODE_INIT},
                      ControllerCase{false, TM_MODE_EVENT_RECORD, 1, 0, TM_MODE_INIT},
                      ControllerCase{false, TM_MODE_RECORD, 0, 1, TM_MODE_INIT},
                      ControllerCase{false, TM_MODE_RECORD, 4, 4096, TM_MODE_INIT},
                      ControllerCase{false, TM_MODE_PLAY, 3, 1, TM_MODE_INIT},
                      ControllerCase{false, TM_MODE_PLAY, 2, 1, TM_MODE_INIT},
                      ControllerCase{false, static_cast<TmMode_e>(9), 1, 4096, TM_MODE_INIT},
                      ControllerCase{false, TM_MODE_RECORD_PREVIEW, 1, 0, TM_MODE_RECORD_PREVIEW},
                      ControllerCase{false, TM_MODE_FULL_BAND_PREVIEW, 1, 0, TM_MODE_FULL_BAND_PREVIEW},
                      ControllerCase{true, TM_MODE_RECORD, 6, 4096, TM_MODE_INIT},
                      ControllerCase{true, TM_MODE_HDRADIO, 5, 1, TM_MODE_INIT},
                      ControllerCase{true, TM_MODE_RECORD_PREVIEW, 1, 0, TM_MODE_RECORD_PREVIEW},
                      ControllerCase{true, TM_MODE_FULL_BAND_PREVIEW, 1, 0, TM_MODE_FULL_BAND_PREVIEW}));

// Below 2 GB free, a record start runs a record preview instead and reports 6924 to the host.
TEST_F(RecordTest, RecordIntoLowSpaceRunsAPreviewAndSays6924) {
    {
        // The capacity file is written on the simulated D drive before the session reads drive
        // sizes; the second figure is the free space.
        std::ofstream capacity(root_ / "D" / ".capacity");
        capacity << "100000000000 1000000000\n";  // 1 GB free
    }
    open_connected(DeviceKind::first_generation);
    session_->UpdateSSDSize();
    // UpdateSSDSize must have taken the new figures, or the start below would record normally.
    ASSERT_EQ((comlib::parts_of(*session_).drives.low_space() ? 1U : 0U), 1U);
    run(u"record 1");
    // The start fell back to preview: the mode is RECORD_PREVIEW, not RECORD.
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD_PREVIEW);
    auto report = wait_packet(TM_CMD_ERROR_REPORT, TM_RW_VALUE);
    ASSERT_TRUE(report.has_value());
    // The report's payload is one 4-byte value, copied out in host byte order.
    ASSERT_EQ(report->payload.size(), 4U);
    std::uint32_t status = 0;
    std::memcpy(&status, report->payload.data(), 4);
    EXPECT_EQ(status, 6924U);
    EXPECT_TRUE(wait_packet(TM_CMD_PREVIEW_START, TM_RW_ACK).has_value());
    // No record-start ack is ever sent; the host sees a preview start only.
    EXPECT_EQ(count_packets(TM_CMD_RECORD_START, TM_RW_ACK), 0U);
    // The preview that the fallback began is ended here with preview 0.
    run(u"preview 0");
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_INIT);
    EXPECT_TRUE(wait_packet(TM_CMD_PREVIEW_STOP, TM_RW_ACK).has_value());
}

// The operator at the console is told why no recording is being made, and the record stop ends
// the preview the record start made.
class LowSpaceRecordTest : public RecordTest, public ::testing::WithParamInterface<DeviceKind> {};

// The console is told why no recording is made, and the record stop ends the preview that the
// record start began.
TEST_P(LowSpaceRecordTest, TheConsoleIsToldAndTheRecordStopEndsThePreview) {
    const bool second = GetParam() == DeviceKind::second_generation;
    {
        std::ofstream capacity(root_ / "D" / ".capacity");
        capacity << "100000000000 1000000000\n";  // 1 GB free
    }
    open_connected(GetParam());
    session_->UpdateSSDSize();
    run(second ? u"t2record 1" : u"record 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD_PREVIEW);
    EXPECT_TRUE(window_.wait_for_text(
        u"Record drive has less than 2 GB free: no recording is made, record preview runs instead (6924)",
        std::chrono::seconds(5)));
    // The report count is taken before the stop, so that the stop can be shown to add no report of
    // its own.
    const std::size_t reports = count_packets(TM_CMD_ERROR_REPORT, TM_RW_VALUE);
    run(second ? u"t2record 0" : u"record 0");
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_INIT);
    EXPECT_TRUE(wait_packet(second ? TM_CMD_T2PREVIEW_STOP : TM_CMD_PREVIEW_STOP, TM_RW_ACK).has_value());
    EXPECT_EQ(count_packets(TM_CMD_ERROR_REPORT, TM_RW_VALUE), reports) << "the stop was refused";
    // Once stopped, a second record stop has nothing to stop.
    run(second ? u"t2record 0" : u"record 0");
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_INIT);
}

// Only a preview begun by a record start is ended by a record stop; one begun by the preview
// command must wait for the preview stop.
TEST_P(LowSpaceRecordTest, APreviewStartedAsSuchIsNotEndedByARecordStop) {
    const bool second = GetParam() == DeviceKind::second_generation;
    open_connected(GetParam());
    run(second ? u"t2preview 1" : u"preview 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD_PREVIEW);
    run(second ? u"t2record 0" : u"record 0");
    // The record stop was ignored, and the preview started as such still runs.
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD_PREVIEW);
    run(second ? u"t2preview 0" : u"preview 0");
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_INIT);
}

// The name generator gives the two instances the suffixes First and Second instead of index
// numbers.
INSTANTIATE_TEST_SUITE_P(BothGenerations, LowSpaceRecordTest,
                         ::testing::Values(DeviceKind::first_generation, DeviceKind::second_generation),
                         [](const auto& param_info) {
                             return std::string(param_info.param == DeviceKind::second_generation ? "Second"
                                                                                                  : "First");
                         });

// A normal start and stop from idle send no error report at all.
TEST_F(RecordTest, AStartFromIdleSendsNoErrorReport) {
    open_connected(DeviceKind::first_generation);
    run(u"record 1");
    run(u"record 0");
    ASSERT_TRUE(wait_packet(TM_CMD_RECORD_STOP, TM_RW_ACK).has_value());
    EXPECT_EQ(count_packets(TM_CMD_ERROR_REPORT, TM_RW_VALUE), 0U);
}

TEST_F(RecordTest, ARecordingNeverReplacesAnotherFile) {
    open_connected(DeviceKind::first_generation);
    // TmCheckDrive sets the next capture name on D, and the test then puts a 7-byte file there
    // under that very name.
    session_->TmCheckDrive(TM_DRIVE_D);
    const std::u16string taken = comlib::parts_of(*session_).drives.capture_file_path();
    {
        std::ofstream existing(posix(taken), std::ios::binary);
        existing << "keep me";
    }
    // Finding its chosen name taken, the start picks another and records there instead.
    run(u"record 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD);
    const std::u16string used = comlib::parts_of(*session_).drives.capture_file_path();
    run(u"record 0");
    EXPECT_NE(used, taken);
    // The 7 bytes of "keep me" are still there: the taken file was neither truncated nor written.
    EXPECT_EQ(read_bytes(posix(taken)).size(), 7U);

    // An operator's name that is taken fails the start and leaves the file alone.
    CTamrelComMFCTestPeer::set_record_override(*session_, taken, u"");
    // A taken name set by the operator is not replaced: the start fails with 6916, the same status
    // the full-disk test gets for a sample file that cannot be written.
    EXPECT_EQ(session_->TmPlayRecord(TM_MODE_RECORD, 1), 6916U);
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_INIT);
    EXPECT_EQ(read_bytes(posix(taken)).size(), 7U);
    EXPECT_TRUE(window_.wait_for_text(u"IQW File Create Error", 0ms));
    // The failed start sent no ack; only the first recording's start counts.
    EXPECT_EQ(count_packets(TM_CMD_RECORD_START, TM_RW_ACK), 1U);  // only the first start
}

TEST_F(RecordTest, TheOperatorsNameIsUsedOnceThenCleared) {
    open_connected(DeviceKind::first_generation);
    // The operator's names are used as they are, in the Record folder of D.
    CTamrelComMFCTestPeer::set_record_override(*session_, u"D:\\TamrelData\\Record\\mine.iqw",
                                               u"D:\\TamrelData\\Record\\mine.wpj");
    run(u"record 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD);
    run(u"record 0");
    EXPECT_TRUE(std::filesystem::exists(root_ / "D" / "TamrelData" / "Record" / "mine.iqw"));
    EXPECT_TRUE(std::filesystem::exists(root_ / "D" / "TamrelData" / "Record" / "mine.wpj"));
    // The override is emptied after one use, and the next capture goes back to the generated Cap_
    // names.
    EXPECT_TRUE(CTamrelComMFCTestPeer::record_override(*session_).empty());
    EXPECT_TRUE(comlib::parts_of(*session_).drives.capture_file_path().find(u"\\Cap_") != std::u16string::npos);
}

TEST_F(RecordTest, AProjectFileThatCannotBeMadeLeavesNothingBehind) {
    open_connected(DeviceKind::first_generation);
    CTamrelComMFCTestPeer::set_record_override(*session_, u"D:\\TamrelData\\Record\\a.iqw",
                                               u"D:\\TamrelData\\NoSuchFolder\\a.wpj");
    // A project file that cannot be made, here in a folder that does not exist, fails the start
    // with 6917, and the mode stays INIT.
    EXPECT_EQ(session_->TmPlayRecord(TM_MODE_RECORD, 1), 6917U);
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_INIT);
    // The sample file, which could have been made, is not left behind.
    EXPECT_FALSE(std::filesystem::exists(root_ / "D" / "TamrelData" / "Record" / "a.iqw"));
    EXPECT_TRUE(window_.wait_for_text(u"WPJ File Create Error", 0ms));
}

TEST_F(RecordTest, ADiskThatFillsUpStopsTheWritingAndKeepsTheFilesWhole) {
    open_connected(DeviceKind::first_generation);
    // The file-size limit stands in for a full disk: writes past it fail with EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // The original limit is kept so that it can be put back before any assertion can end the test.
    const rlimit original = limit;
    // 40.5 blocks: the 41st block fits only in half, so a write of that block is the one that
    // fails.
    limit.rlim_cur = 40 * kBlock + kBlock / 2;  // a block that fits only in part
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    run(u"record 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD);
    // The report is waited for while the mode still runs, since the write failure comes from the
    // data thread.
    auto report = wait_packet(TM_CMD_ERROR_REPORT, TM_RW_VALUE);
    const std::u16string sample = comlib::parts_of(*session_).drives.capture_file_path();
    const std::u16string project = comlib::parts_of(*session_).drives.capture_project_path();
    run(u"record 0");
    // The limit is restored before the first assertion after the stop; an ASSERT that failed ahead
    // of this line would leave it in force on the whole test process.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &original), 0);
    ASSERT_TRUE(report.has_value());
    std::uint32_t status = 0;
    std::memcpy(&status, report->payload.data(), 4);
    EXPECT_EQ(status, 6916U);
    // One report only: after the first failure the writing stops, so the blocks after it add no
    // more reports.
    EXPECT_EQ(count_packets(TM_CMD_ERROR_REPORT, TM_RW_VALUE), 1U);
    EXPECT_TRUE(window_.wait_for_text(u"IQW File Write Error", 0ms));
    const std::vector<std::uint8_t> bytes = read_bytes(posix(sample));
    // The half-written block is not kept; the file ends at the last whole block, 40 × 1,048,576
    // bytes.
    EXPECT_EQ(bytes.size(), 40 * kBlock);
    EXPECT_EQ(first_counter_gap(bytes, 0), bytes.size() / 4);
    // 40 blocks hold one whole second at 10 MS/s: one gain line, for samples that are on disk.
    EXPECT_EQ(count_prefixed(read_lines(posix(project)), u"$GAIN,"), 1U);
}

// Preview produces spectrum copies and gain lines but writes no file.
TEST_F(RecordTest, PreviewStreamsSpectrumBlocksAndGainLinesWithoutFiles) {
    open_connected(DeviceKind::second_generation);
    // Set while idle, the rate is only stored; the preview start below is what puts it on the
    // board.
    run(u"t2recordiqrate 2000000");  // stored while idle, put on the board by the start
    run(u"t2preview 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD_PREVIEW);
    EXPECT_EQ(comlib::parts_of(*session_).state.run_status(), 5U);
    // The rate is in the setting block, on the board and in the capture itself.
    EXPECT_EQ(session_->SettingBlock().RecordIQRate, 2'000'000U);
    EXPECT_EQ(control::record_iq_rate(), 2'000'000U);
    EXPECT_EQ(control::capture_stats().rate, 2'000'000U);
    // preview_ready turns 1 once a copy of preview data is waiting for the status thread.
    ASSERT_TRUE(eventually([&] { return CTamrelComMFCTestPeer::preview_ready(*session_) == 1; }));
    // The copy is the start of one block of the counter: consecutive samples.
    std::vector<std::uint8_t> copy(CTamrelComMFCTestPeer::preview_buffer(*session_),
                                   CTamrelComMFCTestPeer::preview_buffer(*session_) + comlib::PreviewHandover::kBytes);
    std::uint32_t first = 0;
    std::memcpy(&first, copy.data(), 4);
    // The copy begins at a block boundary: its first counter value is a multiple of 262,144.
    EXPECT_EQ(first % 262'144, 0U);
    EXPECT_EQ(first_counter_gap(copy, first), copy.size() / 4);
    // One pass of the status thread sends the copy and clears the flag back to 0.
    CTamrelComMFCTestPeer::status_pass(*session_);  // the status thread's turn: send it
    EXPECT_EQ(CTamrelComMFCTestPeer::preview_ready(*session_), 0U);
    ASSERT_TRUE(wait_packet(TM_CMD_GAIN_CHANNEL, TM_RW_GAIN_LINE).has_value());
    run(u"t2preview 0");
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_INIT);
    EXPECT_TRUE(wait_packet(TM_CMD_T2PREVIEW_STOP, TM_RW_ACK).has_value());
    // The Record folder is still empty after the preview.
    EXPECT_TRUE(std::filesystem::is_empty(root_ / "D" / "TamrelData" / "Record"));
}

TEST_F(RecordTest, WithPreviewDisabledNoCopyIsMade) {
    open_connected(DeviceKind::first_generation);
    // With preview disabled, the data path still measures and sends gain lines but makes no copy.
    CTamrelComMFCTestPeer::set_preview_enable(*session_, 0);
    run(u"preview 1");
    // A gain line marks that at least one second of data went by, long enough that a copy would
    // have been made.
    ASSERT_TRUE(wait_packet(TM_CMD_GAIN_CHANNEL, TM_RW_GAIN_LINE).has_value());  // a second went by
    EXPECT_EQ(CTamrelComMFCTestPeer::preview_ready(*session_), 0U);
    run(u"preview 0");
}

TEST_F(RecordTest, FullBandPreviewCopiesOneBlockPerRequest) {
    open_connected(DeviceKind::first_generation);
    ASSERT_EQ(session_->TmPlayRecord(TM_MODE_FULL_BAND_PREVIEW, 1), 0U);
    // The start leaves the request flag at 1; each time the test clears it to 0, a block is
    // expected to be copied and the flag set back to 1.
    EXPECT_EQ(CTamrelComMFCTestPeer::fullband_request(*session_), 1U);
    CTamrelComMFCTestPeer::set_fullband_request(*session_, 0);
    ASSERT_TRUE(eventually([&] { return CTamrelComMFCTestPeer::fullband_request(*session_) == 1; }));
    // No gain measurement is made in full-band preview: the meter has counted no seconds.
    EXPECT_EQ(comlib::parts_of(*session_).recorder.sink().meter().seconds(), 0U);  // no measurement in this mode
    // A full-band preview stop is acked with the same preview-stop packet as the record preview.
    EXPECT_EQ(session_->TmPlayRecord(TM_MODE_FULL_BAND_PREVIEW, 0), 0U);
    EXPECT_TRUE(wait_packet(TM_CMD_PREVIEW_STOP, TM_RW_ACK).has_value());
}

TEST_F(RecordTest, ABoardThatDoesNotStartIsNotReportedAsRecording) {
    open_connected(DeviceKind::first_generation);
    // The board's next Start call fails once, with the status 0xE005.
    ASSERT_TRUE(control::fail_next("Start", 1, 0xE005).ok());
    run(u"record 1");
    // After a board that does not start, the mode, run status and threads are all back at rest, no
    // ack was sent and no file was made; only an error report goes out.
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_INIT);
    EXPECT_EQ(comlib::parts_of(*session_).state.run_status(), 0U);
    EXPECT_FALSE(comlib::parts_of(*session_).engine.threads_running());
    EXPECT_EQ(count_packets(TM_CMD_RECORD_START, TM_RW_ACK), 0U);
    EXPECT_TRUE(std::filesystem::is_empty(root_ / "D" / "TamrelData" / "Record"));
    auto report = wait_packet(TM_CMD_ERROR_REPORT, TM_RW_VALUE);
    ASSERT_TRUE(report.has_value());
}

TEST_F(RecordTest, PauseHoldsPlayAtTheStartOfTheSecond) {
    open_connected(DeviceKind::first_generation);
    const std::string path = (root_ / "D" / "play.iqw").string();
    // An empty play file is made on D for the play state to point at.
    ASSERT_TRUE(platform::File::open(path, platform::FileMode::read_write_truncate).ok());
    // The session is put straight into PLAY at a 10,000,000 rate with run status 8, without
    // starting the data threads.
    CTamrelComMFCTestPeer::set_play_state(*session_, 7, 0, u"D:\\play.iqw");
    CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::PlayIQRate, 10'000'000U);
    CTamrelComMFCTestPeer::set_mode(*session_, TM_MODE_PLAY);
    CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::RunStatus, 8U);
    EXPECT_EQ(session_->TmPlayRecord(TM_MODE_PLAY, 2), 0U);
    // The expected position, 280,000,000, equals 7 × 10,000,000 × 4: the 7 given to
    // set_play_state, the play rate set above and four bytes per sample.
    EXPECT_EQ(CTamrelComMFCTestPeer::play_file_position(*session_), 280'000'000U);
    EXPECT_EQ(CTamrelComMFCTestPeer::play_pop_position(*session_), 280'000'000U);
    EXPECT_EQ(comlib::parts_of(*session_).state.run_status(), 10U);
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_PLAY);
    EXPECT_TRUE(wait_packet(TM_CMD_PLAY_PAUSE, TM_RW_ACK).has_value());
    // A second pause is refused with 1, and so is a resume given for a mode that is not the one
    // running.
    EXPECT_EQ(session_->TmPlayRecord(TM_MODE_PLAY, 2), 1U);  // already paused
    EXPECT_EQ(session_->TmPlayRecord(TM_MODE_RECORD, 3), 1U);  // resume of another mode
    EXPECT_FALSE(comlib::parts_of(*session_).engine.threads_running());
}

TEST_F(RecordTest, TheWatchdogEndsARecordingCleanly) {
    open_connected(DeviceKind::first_generation);
    run(u"record 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD);
    const std::u16string project = comlib::parts_of(*session_).drives.capture_project_path();
    // With the expire count at 0, the next status pass acts as the watchdog: it stops the
    // recording and drops the connection.
    session_->SetExpireCount(0);
    CTamrelComMFCTestPeer::status_pass(*session_);
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_INIT);
    EXPECT_EQ(comlib::parts_of(*session_).state.connection.load(), 0U);
    EXPECT_FALSE(comlib::parts_of(*session_).engine.threads_running());
    // The project file was closed with its lines written, not left empty.
    EXPECT_FALSE(read_lines(posix(project)).empty());
}

}  // namespace

namespace {

// The console, the watchdog and power-off reach the controller from different threads: starts
// and stops racing each other must leave one consistent mode and never two pairs of data threads.
TEST_F(RecordTest, RacingStartsAndStopsLeaveOneConsistentMode) {
    open_connected(tamrel::api::DeviceKind::second_generation);
    std::atomic<int> started{0};
    // Each pass of churn starts a record preview and stops it, four times over; either thread's
    // start can lose to the other's running mode.
    auto churn = [&] {
        for (int i = 0; i < 4; ++i) {
            // Only starts that returned 0 are counted, so the count must match the start acks
            // sent.
            if (session_->Tm2PlayRecord(TM_MODE_RECORD_PREVIEW, 1) == 0) ++started;
            (void)session_->Tm2PlayRecord(TM_MODE_RECORD_PREVIEW, 0);
        }
    };
    std::thread other(churn);
    churn();
    other.join();
    // A thread that stopped its own preview last leaves INIT for its next start, so each thread
    // wins at least one of its four turns; the total over both is at least 4.
    EXPECT_GE(started.load(), 4);  // each thread starts at least when it stopped its own last time
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_INIT);
    EXPECT_FALSE(comlib::parts_of(*session_).engine.threads_running());
    EXPECT_EQ(comlib::parts_of(*session_).state.run_status(), 0U);
    EXPECT_EQ(count_packets(TM_CMD_T2PREVIEW_START, TM_RW_ACK), static_cast<std::size_t>(started.load()));
}

}  // namespace
