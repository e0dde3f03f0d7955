// The second generation's record and system switches: each command's read, write and usage lines
// exactly (typos included), what the write forms store, what reached the simulated board, the
// windows, and a device failure reported while the command goes on.

#include "record_fixture.hpp"
#include "tamrelapi/sim/control.hpp"

namespace {

using tamrel::api::DeviceKind;
namespace control = tamrel::sim::control;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// SetUp gives every static index its own recording window before the session is opened, so each
// label a switch command writes lands somewhere window_text can read it back.
class SecondGenerationSwitchesTest : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        for (unsigned i = 0; i < TM_STATIC_COUNT; ++i) session_->TmSetStaticWinID(i, &static_windows_[i]);
        open_connected(DeviceKind::second_generation);
    }
    // Clears the main window first, so only this one command's status lines come back, each
    // converted to UTF-8 for comparison with narrow literals.
    Lines lines_of(const std::u16string& line) {
        window_.clear();
        run(line);
        Lines out;
        for (const auto& text : window_.texts_of()) out.push_back(platform::to_utf8(text));
        return out;
    }
    // Returns the whole label, prefix included, for example "AGC:On" rather than "On".
    std::string window_text(unsigned index) const { return platform::to_utf8(static_windows_[index].window_text()); }

    // The session is handed the addresses of these windows, so they must outlive it; as fixture
    // members they live for the whole test.
    platform::RecordingHostWindow static_windows_[TM_STATIC_COUNT];
};

struct FormCase {
    std::u16string line;
    Lines lines;
};

// The cases run in the order written, so each read form sees whatever the write forms before it
// stored. A failing case is labelled with its console line.
#define EXPECT_FORMS(...)                                                      \
    for (const FormCase& c : std::initializer_list<FormCase>{__VA_ARGS__}) { \
        EXPECT_EQ(lines_of(c.line), c.lines) << platform::to_utf8(c.line);   \
    }

TEST_F(SecondGenerationSwitchesTest, RecordPlaybackAndAgcReadWriteAndRefuse) {
    // Writes 2 and "1 1" are refused with the usage lines and leave the switch On. The AGC write
    // -1 is refused the same way.
    EXPECT_FORMS({u"t2recordplayback", {"t2recordplayback:Off"}},
                 {u"t2recordplayback 1", {"t2recordplayback:On"}},
                 {u"t2recordplayback", {"t2recordplayback:On"}},
                 {u"t2recordplayback 2", {"Usage(read) : t2recordplayback", "Usage(wrtie) : t2recordplayback 0/1(Off/On)"}},
                 {u"t2recordplayback 1 1", {"Usage(read) : t2recordplayback", "Usage(wrtie) : t2recordplayback 0/1(Off/On)"}},
                 {u"t2recordagc 1", {"t2recordagc:On"}},
                 {u"t2recordagc", {"t2recordagc:On"}},
                 {u"t2recordagc -1", {"Usage(read) : t2recordagc", "Usage(wrtie) : t2recordagc 0/1(Off/On)"}});
    // The refused forms changed nothing: the setting block, the simulated board and both labels
    // all still hold the last accepted writes, which were 1 for each switch.
    EXPECT_EQ(session_->SettingBlock().CaptureLoopThrough, 1U);
    EXPECT_EQ(session_->SettingBlock().CaptureAGC, 1U);
    EXPECT_EQ(control::capture_settings().loop_through, 1U);
    EXPECT_EQ(control::capture_settings().agc, 1U);
    EXPECT_EQ(window_text(TM_STATIC_CAPTURE_LOOP), "Loop Through:On");
    EXPECT_EQ(window_text(TM_STATIC_CAPTURE_AGC), "AGC:On");
    // Writing 0 checks that the off value also travels to the board and the label, not only 1.
    EXPECT_EQ(lines_of(u"t2recordplayback 0"), Lines{"t2recordplayback:Off"});
    EXPECT_EQ(control::capture_settings().loop_through, 0U);
    EXPECT_EQ(window_text(TM_STATIC_CAPTURE_LOOP), "Loop Through:Off");
}

TEST_F(SecondGenerationSwitchesTest, AgcSpeedAcceptsUpToOneSecondDespiteItsUsageText) {
    const Lines usage = {"Usage(read) : t2recordagcspeed", "Usage(write) : t2recordagcspeed [10~500]([10~500]ms)"};
    // 10 and 800 are accepted. 9, 1001 and the extra-argument form are all refused, so the value
    // read back after each refusal is the last accepted one.
    EXPECT_FORMS({u"t2recordagcspeed 800", {"t2recordagcspeed : 800 ms"}},
                 {u"t2recordagcspeed", {"t2recordagcspeed : 800 ms"}},
                 {u"t2recordagcspeed 10", {"t2recordagcspeed : 10 ms"}},
                 {u"t2recordagcspeed 9", usage},
                 {u"t2recordagcspeed 1001", usage},
                 {u"t2recordagcspeed 4294967306", usage},  // 2^32 + 10: refused, not wrapped into range
                 {u"t2recordagcspeed 1 2", usage});
    // The last accepted write, 10, is what the board, the block and the label hold.
    EXPECT_EQ(control::capture_settings().agc_speed, 10U);
    EXPECT_EQ(session_->SettingBlock().CaptureAGCSpeed, 10U);
    EXPECT_EQ(window_text(TM_STATIC_CAPTURE_AGC_SPEED), "AGC Speed:10 ms");
}

TEST_F(SecondGenerationSwitchesTest, ReferenceTriggerAndTriggerOutputReachTheBoard) {
    // Each switch reads its default 0 (internal, Off, low), then is written to 1. Values 2 and 5
    // are refused.
    EXPECT_FORMS({u"t2refclk", {"t2refclk:internal"}},
                 {u"t2refclk 1", {"t2refclk:external"}},
                 {u"t2refclk 2", {"Usage(read) : t2refclk", "Usage(write) : t2refclk 0/1(Internal/External)"}},
                 {u"t2trigger", {"t2trigger :Off"}},
                 {u"t2trigger 1", {"t2trigger :On"}},
                 {u"t2trigger", {"t2trigger :On"}},
                 {u"t2trigger 5", {"Usage(read) : t2trigger", "Usage(write) : t2trigger 0/1(Off/On)"}},
                 {u"t2trgoutlevel", {"t2trgoutlevel:low"}},
                 {u"t2trgoutlevel 1", {"t2trgoutlevel:high"}},
                 {u"t2trgoutlevel 2", {"Usage(read) : t2trgoutlevel", "Usage(write) : t2trgoutlevel 0/1(low/high)"}});
    EXPECT_EQ(control::system_settings().ref_10m, 1U);
    EXPECT_EQ(control::system_settings().trigger, 1U);
    EXPECT_EQ(control::system_settings().trigger_out_level, 1U);
    // One copy of the block, so all three fields come from the same snapshot.
    const _TmSettingBlock_t block = session_->SettingBlock();
    EXPECT_EQ(block.RefClock, 1U);
    EXPECT_EQ(block.Trigger, 1U);
    EXPECT_EQ(block.TriggerOutLevel, 1U);
    EXPECT_EQ(window_text(TM_STATIC_REF), "Ref:EXT");
    EXPECT_EQ(window_text(TM_STATIC_TRIGGER), "Trigger:On");
    // A successful trigger write also sends a TM_CMD_T2TRIGGER acknowledgement; the test waits up
    // to five seconds for it to arrive.
    EXPECT_TRUE(wait_packet(TM_CMD_T2TRIGGER, TM_RW_ACK, 5s).has_value());
}

TEST_F(SecondGenerationSwitchesTest, ADeviceFailureIsReportedAndTheCommandGoesOn) {
    // Arms the named device call to fail with 0xE006. Each of the three failures below reaches the
    // board in a different way.
    ASSERT_TRUE(control::fail_next("Tm2RecordSetAGCState", 1, 0xE006).ok());
    // The AGC command prints the value it kept (Off), not the one asked for, and the block stays
    // 0.
    EXPECT_EQ(lines_of(u"t2recordagc 1"), Lines{"t2recordagc:Off"}) << "the board refused: the setting stays";
    EXPECT_EQ(session_->SettingBlock().CaptureAGC, 0U);
    ASSERT_TRUE(control::fail_next("Tm2SystemSetTrigger", 1, 0xE006).ok());
    // The trigger failure is printed instead as the code in lowercase hex, and the block's Trigger
    // stays 0.
    EXPECT_EQ(lines_of(u"t2trigger 1"), Lines{"Err:0xe006"});
    EXPECT_EQ(session_->SettingBlock().Trigger, 0U);
    ASSERT_TRUE(control::fail_next("Tm2RecordSetAGCSpeed", 1, 0xE006).ok());
    // The AGC speed is stored and printed even though the board refused it.
    EXPECT_EQ(lines_of(u"t2recordagcspeed 300"), Lines{"t2recordagcspeed : 300 ms"}) << "stored all the same";
    EXPECT_EQ(session_->SettingBlock().CaptureAGCSpeed, 300U);
    // Each of the three failures sends one error report. Counting waits up to five seconds,
    // because the reports may arrive after the commands return.
    EXPECT_TRUE(eventually([&] { return count_packets(TM_CMD_ERROR_REPORT, TM_RW_VALUE) >= 3U; }, 5s));
    EXPECT_EQ(count_packets(TM_CMD_T2TRIGGER, TM_RW_ACK), 0U) << "a failed trigger is not acknowledged";
}

}  // namespace
