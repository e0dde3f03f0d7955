// The connection commands and the record-limit commands: their lines, packets and state.

#include "comlib/core/ports.hpp"
#include "record_fixture.hpp"

namespace {

using tamrel::api::DeviceKind;
namespace control = tamrel::sim::control;
using namespace std::chrono_literals;

// A first connect takes the session and answers with the setting block; a second connect while it
// is held fails.
TEST_F(RecordTest, ConnectTakesTheSessionOnceAndAnswersWithTheSettings) {
    open_connected(DeviceKind::second_generation);
    EXPECT_EQ(session_->SettingBlock().Connected, 1U);
    // A successful connect sets the expire count to 8.
    EXPECT_EQ(session_->GetExpireCount(), 8U);
    EXPECT_TRUE(window_.wait_for_text(u"Connect:Ok", 0ms));
    auto reply = wait_packet(TM_CMD_CONNECT, TM_RW_ACK);
    ASSERT_TRUE(reply.has_value());
    // The connect ack carries the whole setting block as its payload.
    EXPECT_EQ(reply->payload.size(), sizeof(_TmSettingBlock_t));

    // The expire count is changed first so that the failed connect can be shown to leave it alone.
    session_->SetExpireCount(3);
    run(u"connect");
    EXPECT_TRUE(window_.wait_for_text(u"Connect:Fail", 0ms));
    EXPECT_EQ(session_->GetExpireCount(), 3U);
    // Still only the first connect's ack: the failed one sent none.
    EXPECT_EQ(count_packets(TM_CMD_CONNECT, TM_RW_ACK), 1U);

    run(u"syncdata");
    auto sync = wait_packet(TM_CMD_SYNCDATA, TM_RW_ACK);
    ASSERT_TRUE(sync.has_value());
    // Syncdata sends the same bytes as the connect reply, as no setting changed between them.
    EXPECT_EQ(sync->payload, reply->payload);
}

TEST_F(RecordTest, ConnectWithoutADeviceFails) {
    // The simulated device is reset to none, so the open is expected to fail and its result is
    // ignored.
    control::reset(DeviceKind::none);
    (void)session_->TmOpenDevice();
    run(u"connect");
    EXPECT_TRUE(window_.wait_for_text(u"Connect:Fail", 0ms));
    // The failed connect leaves the connection state at 0.
    EXPECT_EQ(comlib::parts_of(*session_).state.connection.load(), 0U);
}

TEST_F(RecordTest, DisconnectStopsTheModeAndPowersTheBoardDown) {
    open_connected(DeviceKind::first_generation);
    run(u"record 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD);
    // The next SetPowerOffMode call fails once with 0xE005; it is the capture power-off that gets
    // the failure.
    ASSERT_TRUE(control::fail_next("SetPowerOffMode", 1, 0xE005).ok());
    run(u"disconnect");
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_INIT);
    EXPECT_EQ(comlib::parts_of(*session_).state.connection.load(), 0U);
    EXPECT_EQ(session_->SettingBlock().Connected, 0U);
    EXPECT_EQ(session_->SettingBlock().DriveIndex, 3U);
    // The disconnect first stops the running recording, so the record-stop ack is sent as well as
    // the disconnect ack.
    EXPECT_TRUE(wait_packet(TM_CMD_RECORD_STOP, TM_RW_ACK).has_value());
    EXPECT_TRUE(wait_packet(TM_CMD_DISCONNECT, TM_RW_ACK).has_value());
    // The capture power-off failed (reported, sent while still connected? no: after the state
    // dropped, so only the lines show it), the play power-off went through.
    EXPECT_TRUE(window_.wait_for_text(u"Capture Power Off:Fail", 0ms));
    // The play power-off, called after the failed one, went through: no fail line for it.
    EXPECT_FALSE(window_.wait_for_text(u"PLAY Power Off:Fail", 0ms));
    EXPECT_TRUE(window_.wait_for_text(u"Disconnect:Ok", 0ms));
    std::size_t power_off_calls = 0;
    for (const std::string& name : control::call_names()) power_off_calls += name == "SetPowerOffMode" ? 1U : 0U;
    // SetPowerOffMode is called twice, the failure of the first not keeping the second from being
    // made.
    EXPECT_EQ(power_off_calls, 2U);
}

TEST_F(RecordTest, SearchAnswersTheSearchRequester) {
    open_connected(DeviceKind::second_generation);
    // The fixture listens on the search port, and the answer to search goes there, not to the host
    // port.
    auto searcher = listen_on(comlib::kHostSearchPort);
    run(u"search");
    std::uint8_t buffer[512];
    auto got = searcher->receive(buffer, sizeof buffer, 5000);
    ASSERT_TRUE(got.ok());
    // The answer is 20 bytes plus the whole setting block.
    EXPECT_EQ(got->size, 20 + sizeof(_TmSettingBlock_t));
}

// line is the command; replies is every console line it must print; stop_type and time are the
// settings it must leave.
struct LimitCase {
    const char16_t* line;
    std::vector<std::u16string> replies;
    std::uint32_t stop_type, time;
};

class LimitCommandTest : public RecordTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitCommandTest, ReadWriteAndUsageForms) {
    // Both settings are preset, so that every refused form can be shown to leave 0 and 60
    // unchanged.
    CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::CaptureStopType, 0U);
    CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::CaptureTime, 60U);
    window_.clear();
    run(GetParam().line);
    // The console lines are compared in full and in order; a refused form prints the two usage
    // lines and nothing else.
    EXPECT_EQ(window_.texts_of(), GetParam().replies);
    EXPECT_EQ(session_->SettingBlock().CaptureStopType, GetParam().stop_type);
    EXPECT_EQ(session_->SettingBlock().CaptureTime, GetParam().time);
}

const std::vector<std::u16string> kStopUsage = {u"Usage(read) : capturelimit",
                                                u"Usage(write) : capturelimit [0/1](manual/auto)"};
const std::vector<std::u16string> kTimeUsage = {u"Usage(read) : capturetime",
                                                u"Usage(write) : capturetime [1~7200]([1~7200]sec)"};

// In the table, a bare command reads the setting, a value in range is stored and echoed, and any
// other value, a second argument, text or a number past 32 bits prints the usage; 86400 is stored
// and 86401 refused.
INSTANTIATE_TEST_SUITE_P(
    Table, LimitCommandTest,
    ::testing::Values(LimitCase{u"capturestoptype", {u"Record Stop : manual"}, 0, 60},
                      LimitCase{u"capturestoptype 1", {u"Record Stop : auto"}, 1, 60},
                      LimitCase{u"capturestoptype 2", kStopUsage, 0, 60},
                      LimitCase{u"capturestoptype 1 1", kStopUsage, 0, 60},
                      LimitCase{u"capturestoptype x", kStopUsage, 0, 60},
                      LimitCase{u"capturetime", {u"Record Time : 60 Sec"}, 0, 60},
                      LimitCase{u"capturetime 86400", {u"Record Time : 86400 Sec"}, 0, 86400},
                      LimitCase{u"capturetime 86401", kTimeUsage, 0, 60},
                      LimitCase{u"capturetime 0", kTimeUsage, 0, 60},
                      LimitCase{u"capturetime -5", kTimeUsage, 0, 60},
                      LimitCase{u"capturetime 5 6", kTimeUsage, 0, 60},
                      // 2^32 + 5 and 2^32 + 1: refused, not wrapped into range
                      LimitCase{u"capturetime 4294967301", kTimeUsage, 0, 60},
                      LimitCase{u"capturestoptype 4294967297", kStopUsage, 0, 60}));

// A capture bandwidth set while idle is what the board records at; once recording runs, the
// command changes nothing.
TEST_F(RecordTest, TheCaptureRateChosenWhileIdleIsWhatTheBoardRecords) {
    open_connected(DeviceKind::first_generation);
    window_.clear();
    run(u"capturebw 1");
    // Setting the bandwidth also prints the gain line after it.
    EXPECT_TRUE(window_.wait_for_text(u"Capture BW:24MHz", 0ms));
    EXPECT_TRUE(window_.wait_for_text(u"Gain:0.0", 0ms));
    EXPECT_EQ(session_->SettingBlock().CaptureBW, 1U);
    run(u"record 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD);
    EXPECT_EQ(control::capture_bandwidth(), 1U);
    // Bandwidth 1 gives the board a 30,000,000 capture rate, which the project header records.
    EXPECT_EQ(control::capture_stats().rate, 30'000'000U);
    window_.clear();
    // The lines show the stored value, 24MHz, not the 8MHz the command asked for, and the setting
    // stays at 1.
    run(u"capturebw 0");  // while recording nothing changes; the lines show the stored value
    EXPECT_TRUE(window_.wait_for_text(u"Capture BW:24MHz", 0ms));
    EXPECT_FALSE(window_.wait_for_text(u"Capture BW:8MHz", 0ms));
    EXPECT_EQ(session_->SettingBlock().CaptureBW, 1U);
    const std::u16string project = comlib::parts_of(*session_).drives.capture_project_path();
    run(u"record 0");
    const std::vector<std::u16string> header = read_lines(posix(project));
    ASSERT_FALSE(header.empty());
    EXPECT_NE(header[0].find(u",IQ Rate,30000000,"), std::u16string::npos);
}

// Changing the record rate during a record preview restarts the preview at the new rate; the mode
// stays RECORD_PREVIEW throughout.
TEST_F(RecordTest, TheRecordRateChangeRestartsARunningPreview) {
    open_connected(DeviceKind::second_generation);
    run(u"t2preview 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD_PREVIEW);
    window_.clear();
    run(u"t2recordiqrate 2000000");
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD_PREVIEW);
    EXPECT_EQ(control::capture_stats().rate, 2'000'000U);
    EXPECT_TRUE(wait_packet(TM_CMD_T2RECORDIQRATE, TM_RW_ACK).has_value());
    // The bandwidth line shows 1,600,000 Hz for a 2,000,000 rate, 0.8 of the rate, as the table
    // below shows 48,000,000 Hz for 60,000,000.
    EXPECT_TRUE(window_.wait_for_text(u"Capture BW:1600000 Hz", 0ms));
    run(u"t2preview 0");
}

struct RateFormCase {
    const char16_t* line;
    std::vector<std::u16string> replies;
};

class RateCommandFormTest : public RecordTest, public ::testing::WithParamInterface<RateFormCase> {};

TEST_P(RateCommandFormTest, ReadAndUsageForms) {
    // Both settings are preset, so that every read and refused form can be shown to leave them
    // unchanged.
    CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::CaptureBW, 0U);
    CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::RecordIQRate, 60'000'000U);
    window_.clear();
    run(GetParam().line);
    EXPECT_EQ(window_.texts_of(), GetParam().replies);
    EXPECT_EQ(session_->SettingBlock().CaptureBW, 0U);
    EXPECT_EQ(session_->SettingBlock().RecordIQRate, 60'000'000U);
}

// A bare capturebw or t2recordiqrate reads the stored value; values out of range, text, a second
// argument or numbers past 32 bits print only the usage lines.
INSTANTIATE_TEST_SUITE_P(
    Table, RateCommandFormTest,
    ::testing::Values(
        RateFormCase{u"capturebw", {u"Capture BW:8MHz"}},
        RateFormCase{u"capturebw 2", {u"Usage(read) : capturebw", u"Usage(wrtie) : capturebw 0/1(8M/24M)"}},
        RateFormCase{u"capturebw 0 1", {u"Usage(read) : capturebw", u"Usage(wrtie) : capturebw 0/1(8M/24M)"}},
        RateFormCase{u"t2recordiqrate", {u"Capture BW:48000000 Hz"}},
        RateFormCase{u"t2recordiqrate 70000001",
                     {u"Usage(read) : t2recordiqrate", u"Usage(wrtie) : t2recordiqrate [1250000 ~ 70000000]"}},
        // 2^32 + 2,000,000: refused, not wrapped to a rate in range
        RateFormCase{u"t2recordiqrate 4296967296",
                     {u"Usage(read) : t2recordiqrate", u"Usage(wrtie) : t2recordiqrate [1250000 ~ 70000000]"}},
        RateFormCase{u"capturebw 4294967297", {u"Usage(read) : capturebw", u"Usage(wrtie) : capturebw 0/1(8M/24M)"}},
        RateFormCase{u"t2recordiqrate x",
                     {u"Usage(read) : t2recordiqrate", u"Usage(wrtie) : t2recordiqrate [1250000 ~ 70000000]"}}));

struct ModeUsageCase {
    const char16_t* line;
    std::vector<std::u16string> replies;
};

// Each form either reads the mode or prints the usage; no form starts anything, so the mode stays
// INIT.
class ModeCommandFormTest : public RecordTest, public ::testing::WithParamInterface<ModeUsageCase> {};

TEST_P(ModeCommandFormTest, ReadAndUsageForms) {
    window_.clear();
    run(GetParam().line);
    EXPECT_EQ(window_.texts_of(), GetParam().replies);
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_INIT);
}

// A bare record or t2preview reads the mode; the refused t2preview prints the preview usage lines,
// not t2preview ones.
INSTANTIATE_TEST_SUITE_P(
    Table, ModeCommandFormTest,
    ::testing::Values(
        ModeUsageCase{u"record", {u"Mode:INIT"}},
        ModeUsageCase{u"record 2", {u"Usage(read) : record", u"Usage(write) : record [0/1](Stop/Start)"}},
        ModeUsageCase{u"record 1 1", {u"Usage(read) : record", u"Usage(write) : record [0/1](Stop/Start)"}},
        // 2^32 + 1: refused, not wrapped to "record 1"
        ModeUsageCase{u"record 4294967297", {u"Usage(read) : record", u"Usage(write) : record [0/1](Stop/Start)"}},
        ModeUsageCase{u"preview x", {u"Usage(read) : preview", u"Usage(write) : preview [0/1](Stop/Start)"}},
        ModeUsageCase{u"t2record 3", {u"Usage(read) : t2record", u"Usage(write) : t2record [0/1](Stop/Start)"}},
        ModeUsageCase{u"t2preview", {u"Mode:INIT"}},
        ModeUsageCase{u"t2preview 7", {u"Usage(read) : preview", u"Usage(write) : preview [0/1](Stop/Start)"}}));

}  // namespace
