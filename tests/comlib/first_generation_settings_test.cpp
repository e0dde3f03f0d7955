// The first generation's capture, play and system setting commands: each command's read, write
// and usage lines exactly (typos and odd blanks included), what the write forms store, and the
// capture frequency's bounds by bandwidth.

#include "record_fixture.hpp"
#include "tamrelapi/sim/control.hpp"

namespace {

using tamrel::api::DeviceKind;
namespace control = tamrel::sim::control;
using Lines = std::vector<std::string>;

class FirstGenerationSettingsTest : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        open_connected(DeviceKind::first_generation);
    }
};

// The usage lines are fixed text, while the real bounds follow the board's bandwidth. At the
// starting bandwidth, 40000000 is accepted and 33999999 is refused. The upper end is 1000000000,
// since 1000000001 is refused. A write with two arguments is refused as well.
TEST_F(FirstGenerationSettingsTest, CaptureFrequencyBoundsFollowTheBandwidth) {
    const Lines usage = {"Usage(read) : capturefreq",
                         "Usage(write) : capturefreq [50000000~1000000000] ([50000000~1000000000]hz)"};
    // The range is set first so that each accepted frequency write echoes a known gain line, which
    // stays the same through the whole test.
    run(u"capturerange -250");  // the board's gain follows its range: 25 dB
    // Each pair is a command line and the exact lines it prints. The read form prints only the
    // frequency, without the gain line that an accepted write adds.
    EXPECT_FORMS({u"capturefreq 40000000",
                  {"Capture Frequency : 40000000 hz", "Capture Gain:25.0dB"}},
                 {u"capturefreq 33999999", usage},
                 {u"capturefreq 1000000001", usage},
                 {u"capturefreq 4394967296", usage},  // 2^32 + 100 MHz: refused, not wrapped into range
                 {u"capturefreq 1 2", usage},
                 {u"capturefreq", {"Capture Frequency : 40000000 hz"}});
    // Only the accepted write is stored, so the refused forms after it leave 40 MHz in the setting
    // block.
    EXPECT_EQ(session_->SettingBlock().CaptureFreq, 40'000'000U);
    // The bound is the board's bandwidth (an idle "capturebw" reaches the board only when a mode
    // starts).
    ASSERT_TRUE(control::set_capture_bandwidth(1).ok());
    // With bandwidth 1 on the board, 40 MHz falls below the lower bound, while 42 MHz and 1 GHz
    // pass. The lower bound at this bandwidth therefore lies between 40000001 and 42000000.
    EXPECT_FORMS({u"capturefreq 40000000", usage},
                 {u"capturefreq 42000000", {"Capture Frequency : 42000000 hz", "Capture Gain:25.0dB"}},
                 {u"capturefreq 1000000000", {"Capture Frequency : 1000000000 hz", "Capture Gain:25.0dB"}});
}

// A range write prints the range and a gain line without "dB". In these cases the gain is minus
// the range over ten: -200 gives 20.0 and -100 gives 10.0. Below -550 is refused, and with two
// arguments the usage line has an extra blank. Autorange prints "Range:" without a blank, and its
// refused forms print only the write usage line.
TEST_F(FirstGenerationSettingsTest, CaptureRangeSetsTheGainAndAutorangeItsOwnLines) {
    EXPECT_FORMS({u"capturerange", {"Capture Range : -300 x 0.1dBm"}},
                 {u"capturerange -200", {"Capture Range : -200 x 0.1dBm", "Capture Gain:20.0"}},
                 {u"capturerange -551", {"Usage(read) : capturerange", "Usage(write) : capturerange [-550~0] (x 0.1dBm)"}},
                 {u"capturerange 1 2", {"Usage(read) : capturerange", "Usage(write) : capturerange [-550~0] ( x 0.1dBm)"}},
                 {u"autorange -100", {"Capture Range: -100 x 0.1dBm", "Capture Gain:10.0"}},
                 {u"autorange 5", {"Usage(write) : capturerange [-550~0] ( x 0.1dBm)"}},
                 {u"autorange", {"Usage(write) : capturerange [-550~0] ( x 0.1dBm)"}});
    // Autorange stores into the same CaptureRange field that capturerange reads.
    EXPECT_EQ(session_->SettingBlock().CaptureRange, -100);
}

// Each switch is read, written with 1 and refused for any value other than 0 or 1. The read after
// playspecinv, extclk and trigger shows that the write stuck.
TEST_F(FirstGenerationSettingsTest, SwitchCommandsReadWriteAndRefuse) {
    EXPECT_FORMS({u"captureamp", {"PreAmp :Off"}},
                 {u"captureamp 1", {"PreAmp :On"}},
                 {u"captureamp 2", {"Usage : captureamp 1(AMP On)", "Usage : captureamp 0(Amp Off)"}},
                 {u"captureloop", {"Loop Through:Off"}},
                 {u"captureloop 1", {"Loop Through:On"}},
                 {u"captureloop 7", {"Usage(read) : captureloop", "Usage(wrtie) : captureloop 0/1(Off/On)"}},
                 {u"captureagc 1", {"AGC:On"}},
                 {u"captureagc -1", {"Usage(read) : captureagc", "Usage(wrtie) : captureagc 0/1(Off/On)"}},
                 {u"playspecinv 1", {"Spectral INV:On"}},
                 {u"playspecinv", {"Spectral INV:On"}},
                 {u"playspecinv 2", {"Usage(read) : playspecinv", "Usage(wrtie) : playspecinv 0/1(Off/On)"}},
                 {u"extclk 1", {"extclk:Ext Clk Enable"}},
                 {u"extclk", {"extclk:Ext Clk Enable"}},
                 {u"extclk 3", {"Usage(read) : extclk", "Usage(write) : extclk 0/1(disable/enable)"}},
                 {u"trigger 1", {"Trigger :On"}},
                 {u"trigger", {"Trigger :On"}},
                 {u"trigger 9", {"Usage(read) : trigger", "Usage(write) : trigger 0/1(Off/On)"}});
    // One copy of the block is taken after all commands. The last accepted write of each switch
    // was 1, and the refused values after it changed nothing.
    const _TmSettingBlock_t block = session_->SettingBlock();
    EXPECT_EQ(block.CapturePreAmp, 1U);
    EXPECT_EQ(block.CaptureLoopThrough, 1U);
    EXPECT_EQ(block.CaptureAGC, 1U);
    EXPECT_EQ(block.PlaySpecInv, 1U);
    EXPECT_EQ(block.RefClock, 1U);
    EXPECT_EQ(block.Trigger, 1U);
    // The trigger write also sends the host an acknowledgement under TM_CMD_TRIGGER, which is
    // polled for up to five seconds.
    EXPECT_TRUE(wait_packet(TM_CMD_TRIGGER, TM_RW_ACK, std::chrono::seconds(5)).has_value());
}

// The usage text says 10~500, yet 800 ms is accepted and stored. The checked limits are 10 and
// 1000, since 9 and 1001 are refused.
TEST_F(FirstGenerationSettingsTest, AgcSpeedAcceptsUpToOneSecondDespiteItsUsageText) {
    const Lines usage = {"Usage(read) : captureagcspeed", "Usage(write) : captureagcspeed [10~500]([10~500]ms)"};
    // 4294967396 would be 100 if cut to 32 bits, and the 23-digit value exceeds 64 bits. Both are
    // refused rather than wrapped.
    EXPECT_FORMS({u"captureagcspeed 800", {"AGC Speed : 800 ms"}},
                 {u"captureagcspeed", {"AGC Speed : 800 ms"}},
                 {u"captureagcspeed 9", usage},
                 {u"captureagcspeed 1001", usage},
                 {u"captureagcspeed 4294967396", usage},  // 2^32 + 100
                 {u"captureagcspeed 99999999999999999999999", usage});
}

TEST_F(FirstGenerationSettingsTest, PlayFrequencyGainAndRate) {
    // Playfreq prints "Ok" on write and the bare value on read. Playgain 65535 is kept as its low
    // 16 bits read as signed, which shows as -1. A refused gain write leaves -1 in place, and
    // values past 32 bits are refused for playfreq and arb.
    EXPECT_FORMS({u"playfreq 100000000", {"playfreq:Ok"}},
                 {u"playfreq", {"playfreq:100000000"}},
                 {u"playfreq 49999999", {"Usage(read) : playfreq", "Usage(write) : playfreq freq"}},
                 {u"playfreq 4394967296", {"Usage(read) : playfreq", "Usage(write) : playfreq freq"}},
                 {u"arb 4294967297", {"Usage(read) : arb", "Usage(write) : arb a(2343751 ~ 30000000)"}},
                 {u"playgain -120", {"playgain:Ok", "Play Gain : -120 x 01dB"}},
                 {u"playgain", {"Play Gain : -120 x 01dB"}},
                 {u"playgain 65535", {"playgain:Ok", "Play Gain : -1 x 01dB"}},  // the low 16 bits, signed
                 {u"playgain 301", {"Usage(read) : playgain", "Usage(write) : playgain a(a x 01dB)"}},
                 {u"playgain", {"Play Gain : -1 x 01dB"}},
                 {u"playgain 1 2", {"Usage(read) : playgain", "Usage(write) : playgain 01dB"}},
                 {u"arb 1 2", {"Usage(read) : arb", "Usage(write) : arb a(2343751 ~ 30000000)"}});
    // While idle the rate is set without a line of its own; a rate the board refuses is not kept.
    lines_of(u"arb 20000000");
    // The idle write prints nothing of its own but is stored in the block.
    EXPECT_EQ(session_->SettingBlock().PlayIQRate, 20'000'000U);
    EXPECT_EQ(lines_of(u"arb"), Lines{"I/Q Rate:20000000"});
    // The board refuses a rate of zero, so the block keeps 20000000.
    lines_of(u"arb 0");
    EXPECT_EQ(session_->SettingBlock().PlayIQRate, 20'000'000U);
    // While a recording runs, a rate write is refused with its own two lines. The recording is
    // stopped again at the end of the test.
    run(u"record 1");
    EXPECT_EQ(lines_of(u"arb 10000000"), (Lines{"Invalid Play Mode!", "Update Time : 100"}));
    run(u"record 0");
}

// A read prints the current mode, "0" switches to play (direction 0), "1" switches back to capture
// (direction 1), and any other value fails without moving the direction.
TEST_F(FirstGenerationSettingsTest, ModechangeSwitchesTheBoardAndTheDirection) {
    EXPECT_EQ(lines_of(u"modechange"), Lines{"Capture Mode"});
    const Lines to_play = lines_of(u"modechange 0");
    // The assertion guards front() against an empty result.
    ASSERT_FALSE(to_play.empty());
    EXPECT_EQ(to_play.front(), "modechange:Ok");
    EXPECT_EQ(comlib::parts_of(*session_).state.direction.load(), 0U);
    EXPECT_EQ(lines_of(u"modechange"), Lines{"Play Mode"});
    EXPECT_EQ(lines_of(u"modechange 2"), Lines{"modechange:Fail"});
    EXPECT_EQ(comlib::parts_of(*session_).state.direction.load(), 0U);
    // Back to capture: a connected host gets a record preview.
    const Lines to_capture = lines_of(u"modechange 1");
    ASSERT_FALSE(to_capture.empty());
    EXPECT_EQ(to_capture.front(), "modechange:Ok");
    EXPECT_EQ(comlib::parts_of(*session_).state.direction.load(), 1U);
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD_PREVIEW);
    // After the switch back to capture, the host is connected, so a record preview runs with run
    // status 5.
    EXPECT_EQ(comlib::parts_of(*session_).state.run_status(), 5U);
    run(u"preview 0");
    // Stopping the preview returns the mode to TM_MODE_INIT.
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_INIT);
}

// Each fail_next call makes the next call of the named device function fail once with 0xE006. The
// code is printed in lowercase hex, or as "Fail" for playfreq.
TEST_F(FirstGenerationSettingsTest, ADeviceFailureIsReportedAndTheCommandGoesOn) {
    ASSERT_TRUE(control::fail_next("PlaySetCenterFreq", 1, 0xE006).ok());
    EXPECT_EQ(lines_of(u"playfreq 200000000"), Lines{"playfreq:Fail"});
    EXPECT_EQ(session_->SettingBlock().PlayFreq, 200'000'000U) << "stored before the call";
    ASSERT_TRUE(control::fail_next("CaptureGetPreAmp", 1, 0xE006).ok());
    EXPECT_EQ(lines_of(u"captureamp"), Lines{"Err:0xe006"});
    ASSERT_TRUE(control::fail_next("SetTrigger", 1, 0xE006).ok());
    EXPECT_EQ(lines_of(u"trigger 1"), Lines{"Err:0xe006"});
    // Unlike PlayFreq, Trigger is stored only after its device call succeeds, so the failed write
    // leaves 0.
    EXPECT_EQ(session_->SettingBlock().Trigger, 0U);
    // The three failures above must each have reached the host as an error report packet.
    EXPECT_GE(count_packets(TM_CMD_ERROR_REPORT, TM_RW_VALUE), 3U);
}

}  // namespace
