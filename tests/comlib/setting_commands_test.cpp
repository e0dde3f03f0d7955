// The setting commands without a mode change: each form's exact lines (typos and the usage
// texts' odd spacing included), and what the write forms change.

#include "session_fixture.hpp"
#include "platform/text/utf.hpp"
#include "tamrelapi/sim/control.hpp"

namespace {

// Each test starts with the device open; 0 is success.
class SettingCommandTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ASSERT_EQ(session_->TmOpenDevice(), 0U);  // the second generation
    }
};

TEST_F(SettingCommandTest, RemoteUpdateSpeedForms) {
    // The cases run after the preset to 1 below, which the first read depends on. Writing 3 also
    // prints the new update time, 145. Refusals for an extra argument or a non-number end in
    // "slow))", unlike the out-of-range refusals, so both texts are pinned.
    const FormCase cases[] = {
        {u"remoteupdatespeed", {"Update Speed : 1"}},
        {u"remoteupdatespeed 3", {"Update Time : 145", "Update Speed : 3"}},
        {u"remoteupdatespeed 5",
         {"Usage(read) : remoteupdatespeed", "Usage(write) : remoteupdatespeed [0/1/2/3/4/5/6](fast, , , ,slow)"}},
        {u"remoteupdatespeed -1",
         {"Usage(read) : remoteupdatespeed", "Usage(write) : remoteupdatespeed [0/1/2/3/4/5/6](fast, , , ,slow)"}},
        {u"remoteupdatespeed 1 2",
         {"Usage(read) : remoteupdatespeed", "Usage(write) : remoteupdatespeed [0/1/2/3/4/5/6](fast, , , ,slow))"}},
        {u"remoteupdatespeed x",
         {"Usage(read) : remoteupdatespeed", "Usage(write) : remoteupdatespeed [0/1/2/3/4/5/6](fast, , , ,slow))"}},
        {u"remoteupdatespeed", {"Update Speed : 3"}},
    };
    CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::RemoteUpdateSpeed, 1U);
    for (const FormCase& c : cases) EXPECT_EQ(lines_of(c.line), c.lines) << platform::to_utf8(c.line);
    // The engine's update period matches the 145 the write printed.
    EXPECT_EQ(comlib::parts_of(*session_).engine.timing.update_period(), 145U);
}

TEST_F(SettingCommandTest, ResolutionBandwidthForms) {
    // Writing 3 prints the new update time, 85, before the echo. 4 and the extra-argument form are
    // refused, leaving 3 in place for the final read.
    const FormCase cases[] = {
        {u"resbw", {"ResBW(0)"}},
        {u"resbw 3", {"Update Time : 85", "ResBW(3)"}},  // the spectrum size follows, with its update time
        {u"resbw 4", {"Usage(read) : resbw", "Usage(write) : resbw [0/1/2/3]"}},
        {u"resbw 1 2", {"Usage(read) : resbw", "Usage(write) : resbw [0/1/2/3]"}},
        {u"resbw", {"ResBW(3)"}},
    };
    CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::ResBW, 0U);
    for (const FormCase& c : cases) EXPECT_EQ(lines_of(c.line), c.lines) << platform::to_utf8(c.line);
    EXPECT_EQ(session_->SettingBlock().ResBW, 3U);
    // One spectrum at 60,000,000 samples/s and resolution index 3 is 3,000 samples: the raw bytes
    // sent per update are cut there.
    ASSERT_EQ(session_->SettingBlock().RecordIQRate, 60'000'000U);
    // 12,000 bytes is 4 bytes for each of the 3,000 samples.
    EXPECT_EQ(comlib::parts_of(*session_).link.raw_data_limit(), 12'000U);
    // Setting 9 directly bypasses the command's range check, and the read form then prints
    // "Unknown" instead of a number.
    CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::ResBW, 9U);
    EXPECT_EQ(lines_of(u"resbw"), std::vector<std::string>{"ResBW(Unknown)"});
}

TEST_F(SettingCommandTest, CaptureGainReadsTheBoardAndCompensatesTheLoopThrough) {
    // Reset the simulator to the first generation before replacing the session. The move
    // assignment destroys the old session, so the window and the open must be set again.
    tamrel::sim::control::reset(tamrel::api::DeviceKind::first_generation);
    auto first = std::make_unique<CTamrelComMFC>();
    session_ = std::move(first);
    session_->SetMainWndHandle(&window_);
    ASSERT_EQ(session_->TmOpenDevice(), 0U);
    tamrel::sim::control::set_capture_gain(123);
    // The board's 123 is printed in tenths as 12.3. The stray argument is ignored and the line is
    // treated as a read.
    EXPECT_EQ(lines_of(u"capturegain anything"), std::vector<std::string>{"Gain:12.3"});
    EXPECT_FALSE(tamrel::sim::control::outputs().captured_gain.has_value()) << "no loop-through: no compensation";
    CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::CaptureLoopThrough, 1U);
    EXPECT_EQ(lines_of(u"capturegain"), std::vector<std::string>{"Gain:12.3"});
    // With loop-through on, the same read writes the gain back to the board, with speed 250.
    const auto applied = tamrel::sim::control::outputs().captured_gain;
    ASSERT_TRUE(applied.has_value());
    EXPECT_EQ(applied->gain, 123);
    EXPECT_EQ(applied->speed, 250U);
}

}  // namespace
