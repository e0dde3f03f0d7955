// The second generation's record, play and system settings: each command's read, write and usage
// lines exactly (typos included), what the write forms store, what reached the simulated board,
// the windows, the limit set of the system mode, and a device failure reported while the command
// goes on.

#include <functional>
#include <filesystem>

#include "record_fixture.hpp"
#include "tamrelapi/sim/control.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace {

using tamrel::api::DeviceKind;
namespace control = tamrel::sim::control;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

class SecondGenerationSettingsTest : public RecordTest {
protected:
    // The base SetUp creates session_, which the window registration needs; every static window
    // index is registered before the device is opened and connected.
    void SetUp() override {
        RecordTest::SetUp();
        for (unsigned i = 0; i < TM_STATIC_COUNT; ++i) session_->TmSetStaticWinID(i, &static_windows_[i]);
        open_connected(DeviceKind::second_generation);
    }
    // The recording window keeps the last text written to it; it is converted to UTF-8 for
    // comparison.
    std::string window_text(unsigned index) const { return platform::to_utf8(static_windows_[index].window_text()); }

    // Indexed by the TM_STATIC_* constants; each test reads back what the session last showed
    // there.
    platform::RecordingHostWindow static_windows_[TM_STATIC_COUNT];
};

TEST_F(SecondGenerationSettingsTest, RecordPlaybackAndAgcReadWriteAndRefuse) {
    // EXPECT_FORMS runs its lines in order on one session, so a read after a write shows that
    // write; a value outside 0/1 and a surplus value both give the two usage lines, with their
    // "wrtie" spelling kept.
    EXPECT_FORMS({u"t2recordplayback", {"t2recordplayback:Off"}},
                 {u"t2recordplayback 1", {"t2recordplayback:On"}},
                 {u"t2recordplayback", {"t2recordplayback:On"}},
                 {u"t2recordplayback 2", {"Usage(read) : t2recordplayback", "Usage(wrtie) : t2recordplayback 0/1(Off/On)"}},
                 {u"t2recordplayback 1 1", {"Usage(read) : t2recordplayback", "Usage(wrtie) : t2recordplayback 0/1(Off/On)"}},
                 {u"t2recordagc 1", {"t2recordagc:On"}},
                 {u"t2recordagc", {"t2recordagc:On"}},
                 {u"t2recordagc -1", {"Usage(read) : t2recordagc", "Usage(wrtie) : t2recordagc 0/1(Off/On)"}});
    // The last accepted writes (1) are found in all three places: the setting block, the simulated
    // board and the windows.
    EXPECT_EQ(session_->SettingBlock().CaptureLoopThrough, 1U);
    EXPECT_EQ(session_->SettingBlock().CaptureAGC, 1U);
    EXPECT_EQ(control::capture_settings().loop_through, 1U);
    EXPECT_EQ(control::capture_settings().agc, 1U);
    EXPECT_EQ(window_text(TM_STATIC_CAPTURE_LOOP), "Loop Through:On");
    EXPECT_EQ(window_text(TM_STATIC_CAPTURE_AGC), "AGC:On");
    // Writing 0 afterwards reaches the board and the window in the same way.
    EXPECT_EQ(lines_of(u"t2recordplayback 0"), Lines{"t2recordplayback:Off"});
    EXPECT_EQ(control::capture_settings().loop_through, 0U);
    EXPECT_EQ(window_text(TM_STATIC_CAPTURE_LOOP), "Loop Through:Off");
}

TEST_F(SecondGenerationSettingsTest, AgcSpeedAcceptsUpToOneSecondDespiteItsUsageText) {
    const Lines usage = {"Usage(read) : t2recordagcspeed", "Usage(write) : t2recordagcspeed [10~500]([10~500]ms)"};
    // Accepted values run from 10 to 1000 ms, not the 10 to 500 that the usage line gives: 800
    // passes, while 9 and 1001 are refused.
    EXPECT_FORMS({u"t2recordagcspeed 800", {"t2recordagcspeed : 800 ms"}},
                 {u"t2recordagcspeed", {"t2recordagcspeed : 800 ms"}},
                 {u"t2recordagcspeed 10", {"t2recordagcspeed : 10 ms"}},
                 {u"t2recordagcspeed 9", usage},
                 {u"t2recordagcspeed 1001", usage},
                 {u"t2recordagcspeed 4294967306", usage},  // 2^32 + 10: refused, not wrapped into range
                 {u"t2recordagcspeed 1 2", usage});
    // 10 was the last accepted write; the refused lines after it left the board, the block and the
    // window untouched.
    EXPECT_EQ(control::capture_settings().agc_speed, 10U);
    EXPECT_EQ(session_->SettingBlock().CaptureAGCSpeed, 10U);
    EXPECT_EQ(window_text(TM_STATIC_CAPTURE_AGC_SPEED), "AGC Speed:10 ms");
}

TEST_F(SecondGenerationSettingsTest, ReferenceTriggerAndTriggerOutputReachTheBoard) {
    // Each of the three settings reads back as a word rather than as a number, and anything but
    // 0/1 gives usage lines.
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
    // The 1 written for each setting reaches the board's system settings, the block and the
    // windows; the window shows "EXT" where the console shows "external".
    EXPECT_EQ(control::system_settings().ref_10m, 1U);
    EXPECT_EQ(control::system_settings().trigger, 1U);
    EXPECT_EQ(control::system_settings().trigger_out_level, 1U);
    const _TmSettingBlock_t block = session_->SettingBlock();
    EXPECT_EQ(block.RefClock, 1U);
    EXPECT_EQ(block.Trigger, 1U);
    EXPECT_EQ(block.TriggerOutLevel, 1U);
    EXPECT_EQ(window_text(TM_STATIC_REF), "Ref:EXT");
    EXPECT_EQ(window_text(TM_STATIC_TRIGGER), "Trigger:On");
    // A trigger write is also acknowledged to the host; the ACK packet is waited for for up to 5
    // seconds.
    EXPECT_TRUE(wait_packet(TM_CMD_T2TRIGGER, TM_RW_ACK, 5s).has_value());
}

TEST_F(SecondGenerationSettingsTest, RecordFrequencyAndRangeFollowTheLimitSet) {
    // The limit set of mode 3 (LF): 500,000 to 47,500,000 Hz, -450 to 100 x 0.1 dBm.
    ASSERT_EQ(session_->Tm2InitMinMaxValueForSystemMode(static_cast<_Tm2SystemMode_e>(3)), 0U);
    // A value out of range and a surplus value both give this same pair of lines.
    const Lines freq_usage = {"Usage(read) : t2recordfreq", "Usage(write) : t2recordfreq [Min~Max] (hz)"};
    // The range write adds a gain line that is the range negated and divided by 10: -450 gives
    // 45.0. An out-of-range value gets a usage line with "[Min~100]", while a surplus value gets
    // one with "[Min~Max]".
    EXPECT_FORMS({u"t2recordfreq 47500000", {"t2recordfreq : 47500000 hz"}},
                 {u"t2recordfreq", {"t2recordfreq : 47500000 hz"}},
                 {u"t2recordfreq 500000", {"t2recordfreq : 500000 hz"}},
                 {u"t2recordfreq 47500001", freq_usage},
                 {u"t2recordfreq 499999", freq_usage},
                 {u"t2recordfreq 4295467296", freq_usage},  // 2^32 + 500,000: refused, not wrapped
                 {u"t2recordfreq 1 2", freq_usage},
                 {u"t2recordrange -450", {"t2recordrange : -450 x 0.1dBm", "Capture Gain:45.0"}},
                 {u"t2recordrange", {"t2recordrange : -450 x 0.1dBm"}},
                 {u"t2recordrange -451", {"Usage(read) : t2recordrange", "Usage(write) : t2recordrange [Min~100] (x 0.1dBm)"}},
                 {u"t2recordrange 1 2", {"Usage(read) : t2recordrange", "Usage(write) : t2recordrange [Min~Max] ( x 0.1dBm)"}});
    // The frequency reaches the board's transfer settings and the range reaches its capture
    // settings; 500,000 and -450 were the last writes.
    EXPECT_EQ(control::transfer_settings().record_freq, 500'000U);
    EXPECT_EQ(control::capture_settings().range, -450);
    EXPECT_EQ(session_->SettingBlock().CaptureFreq, 500'000U);
    EXPECT_EQ(session_->SettingBlock().CaptureRange, -450);
    EXPECT_EQ(window_text(TM_STATIC_CAPTURE_FREQ), "Frequency:500000 Hz");
    EXPECT_EQ(window_text(TM_STATIC_CAPTURE_RANGE), "Range:-450 X 0.1dBm");
    // The next mode's edges: 48,000,000 was refused in LF and is HF_HP's lowest.
    ASSERT_EQ(session_->Tm2InitMinMaxValueForSystemMode(static_cast<_Tm2SystemMode_e>(1)), 0U);
    // In mode 1 the LF maximum is refused, 48,000,000 is accepted, and -550, below LF's -450, is
    // accepted as well.
    EXPECT_FORMS({u"t2recordfreq 47500000", freq_usage},
                 {u"t2recordfreq 48000000", {"t2recordfreq : 48000000 hz"}},
                 {u"t2recordrange -550", {"t2recordrange : -550 x 0.1dBm", "Capture Gain:55.0"}});
}

TEST_F(SecondGenerationSettingsTest, PlayFrequencyGainAndSpectralInversion) {
    // The default read is 100,000,000; a write answers "Ok" rather than the value, and
    // out-of-range and surplus values get different usage texts.
    EXPECT_FORMS({u"t2playfreq", {"t2playfreq:100000000"}},
                 {u"t2playfreq 600000000", {"t2playfreq:Ok"}},
                 {u"t2playfreq", {"t2playfreq:600000000"}},
                 {u"t2playfreq 99999", {"Usage(read) : t2playfreq", "Usage(write) : t2playfreq Hz"}},
                 {u"t2playfreq 1 2", {"Usage(read) : t2playfreq", "Usage(write) : t2playfreq freq"}},
                 {u"t2playgain -120", {}},
                 {u"t2playgain 65535", {}},  // the low 16 bits, signed: -1
                 {u"t2playgain 301", {"Usage(read) : t2playgain", "Usage(write) : t2playgain a(a x 01dB)"}},
                 {u"t2playgain 1 2", {"Usage(read) : t2playgain", "Usage(write) : t2playgain 01dB"}},
                 {u"t2playspecinv", {"t2playspecinv:Off"}},
                 {u"t2playspecinv 1", {"t2playspecinv:On"}},
                 {u"t2playspecinv 2", {"Usage(read) : t2playspecinv", "Usage(wrtie) : t2playspecinv 0/1(Off/On)"}});
    // 65535 was stored as -1, its low 16 bits read as signed.
    const _TmSettingBlock_t block = session_->SettingBlock();
    EXPECT_EQ(block.PlayFreq, 600'000'000U);
    EXPECT_EQ(block.PlayGain, -1);
    EXPECT_EQ(block.PlaySpecInv, 1U);
    EXPECT_EQ(control::play_settings().tm2_freq, std::optional<unsigned>(600'000'000U));
    EXPECT_EQ(control::play_settings().spectral_inversion, 1U);
    EXPECT_EQ(window_text(TM_STATIC_PLAY_FREQ), "Frequency:600000000 Hz");
    EXPECT_EQ(window_text(TM_STATIC_PLAY_GAIN), "Gain:-1 X0.1dB");
    EXPECT_EQ(window_text(TM_STATIC_PLAY_SPECINV), "Spectral Inv:On");
    // The gain reaches the board through the follower while playing; the read form asks the board.
    ASSERT_EQ(CTamrelAPI().Tm2PlaySetUserGain(-35), 0U);
    EXPECT_EQ(lines_of(u"t2playgain"), Lines{"t2playgain : -35 x 01dB"});
}

TEST_F(SecondGenerationSettingsTest, NoiseInjectionPacksItsLevelsAndReachesTheBoard) {
    const Lines sn_usage = {"Usage(read) : t2playawgnsn", "Usage(write) : t2playawgnsn Signal Noise ([Signal or Noise:0~16384])"};
    // The two levels are packed into one value, with noise in the high 16 bits and signal in the
    // low 16 bits; each level may be 0 to 16384.
    EXPECT_FORMS({u"t2playawgnenb", {"t2playawgnenb:Off"}},
                 {u"t2playawgnenb 1", {"t2playawgnenb:On"}},
                 {u"t2playawgnenb 2", {"Usage(read) : t2playawgnenb", "Usage(wrtie) : t2playawgnenb 0/1(Off/On)"}},
                 {u"t2playawgnsn", {"t2playawgnsn : S/N(0/0)"}},
                 {u"t2playawgnsn 16384 0", {"t2playawgnsn : S/N(16384/0)"}},
                 {u"t2playawgnsn 1000 2000", {"t2playawgnsn : S/N(1000/2000)"}},
                 {u"t2playawgnsn", {"t2playawgnsn : S/N(1000/2000)"}},
                 {u"t2playawgnsn 16385 0", sn_usage},
                 {u"t2playawgnsn 0 -1", sn_usage},
                 {u"t2playawgnsn 5", sn_usage},
                 // Two values are scanned; text after them is ignored as in every command.
                 {u"t2playawgnsn 300 400 3", {"t2playawgnsn : S/N(300/400)"}},
                 // 2^64 + 1 is not wrapped to 1.
                 {u"t2playawgnsn 18446744073709551617 0", sn_usage});
    EXPECT_EQ(session_->SettingBlock().AwgnEnable, 1U);
    // 300 and 400 pack to 400 × 65,536 + 300 = 26,214,700, the same in the block and on the board.
    EXPECT_EQ(session_->SettingBlock().AwgnSN, 400U * 65'536U + 300U);
    EXPECT_EQ(control::play_settings().awgn_enable, 1U);
    EXPECT_EQ(control::play_settings().awgn_levels, 400U * 65'536U + 300U);
}

TEST_F(SecondGenerationSettingsTest, AutorangeAndTheFullBandRange) {
    // t2autorange is write-only, so the bare form gives the usage line; -200 gives a gain of 20.0.
    EXPECT_FORMS({u"t2autorange -200", {"Capture Range: -200 x 0.1dBm", "Capture Gain:20.0"}},
                 {u"t2autorange 101", {"Usage(write) : t2autorange [-550~100] ( x 0.1dBm)"}},
                 {u"t2autorange", {"Usage(write) : t2autorange [-550~100] ( x 0.1dBm)"}},
                 {u"t2fullbandfreq 100000000 500000000", {"Full Band : 100000000 ~ 500000000"}},
                 {u"t2fullbandfreq 100000000", {"Usage(write) : t2fullbandfreq min max"}});
    EXPECT_EQ(control::capture_settings().range, -200);
    // A full-band range is kept as the engine's sweep start and stop, not in the setting block.
    comlib::Engine& engine = comlib::parts_of(*session_).engine;
    EXPECT_EQ(engine.sweep.start_hz.load(), 100'000'000U);
    EXPECT_EQ(engine.sweep.stop_hz.load(), 500'000'000U);
    // Ends outside the limits, or a stop not above the start, are refused and change nothing.
    for (const char16_t* line : {u"t2fullbandfreq 500000000 100000000", u"t2fullbandfreq 40000000 500000000",
                                 u"t2fullbandfreq 100000000 3000000000", u"t2fullbandfreq 300000000 300000000",
                                 u"t2fullbandfreq 100000000 18446744074209551616"}) {  // 2^64 + 500,000,000
        // Each refused line gives two lines, with the usage text second; the first line is not
        // checked.
        const Lines lines = lines_of(line);
        ASSERT_EQ(lines.size(), 2U) << platform::to_utf8(line);
        EXPECT_EQ(lines[1], "Usage(write) : t2fullbandfreq min max");
        EXPECT_EQ(engine.sweep.start_hz.load(), 100'000'000U) << platform::to_utf8(line);
        EXPECT_EQ(engine.sweep.stop_hz.load(), 500'000'000U) << platform::to_utf8(line);
    }
}

TEST_F(SecondGenerationSettingsTest, SystemModesSetDirectionLimitsAndWhatRuns) {
    comlib::SessionParts& parts = comlib::parts_of(*session_);
    // Before any mode is set, the read form gives IDLE and a system frequency of 474,000,000 Hz.
    EXPECT_EQ(lines_of(u"t2sysmode"), (Lines{"T2 Mode : IDLE", "T2 System : 474000000 hz"}));
    struct ModeCase {
        unsigned mode;
        Lines lines;  // the mode's line, then what the mode controller says stopping and starting
        unsigned direction;
        TmMode_e runs;
        unsigned freq_min, freq_max;
    };
    const char* stop = "Tm2RecordPreviewStop";
    const char* start = "Tm2PreviewStart";
    // Rows run in order from IDLE: mode 1 only starts the preview, since nothing is running yet;
    // the other record modes stop it first; PLAY only stops it; HD Radio and IDLE, which follows
    // HD Radio with nothing running, do neither.
    const ModeCase cases[] = {
        {1, {"T2 Mode : HF_HP", start}, 1, TM_MODE_RECORD_PREVIEW, 48'000'000, 2'700'000'000U},
        {2, {"T2 Mode : HF_LP", stop, start}, 1, TM_MODE_RECORD_PREVIEW, 48'000'000, 2'700'000'000U},
        {3, {"T2 Mode : LF", stop, start}, 1, TM_MODE_RECORD_PREVIEW, 500'000, 47'500'000},
        {4, {"T2 Mode : LF_AM", stop, start}, 1, TM_MODE_RECORD_PREVIEW, 1'000'000, 1'000'000},
        {5, {"T2 Mode : FULL_BAND_HF_HP", stop, start}, 1, TM_MODE_RECORD_PREVIEW, 48'000'000, 2'700'000'000U},
        {6, {"T2 Mode : PLAY", stop}, 0, TM_MODE_INIT, 100'000, 2'700'000'000U},
        {7, {"T2 Mode : HD Radio"}, 0, TM_MODE_INIT, 100'000, 200'000'000},
        {0, {"T2 Mode : IDLE"}, 1, TM_MODE_INIT, 100'000, 2'700'000'000U},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        const std::u16string line = u"t2sysmode " + platform::from_utf8(std::to_string(c.mode));
        EXPECT_EQ(lines_of(line), c.lines);
        EXPECT_EQ(control::system_mode(), c.mode);
        EXPECT_EQ(session_->SettingBlock().SystemMode, c.mode);
        EXPECT_EQ(parts.state.direction.load(), c.direction);
        EXPECT_EQ(parts.state.mode.load(), c.runs);
        // The mode's edges: its maximum is accepted, one above it refused.
        const std::string max = std::to_string(c.freq_max);
        EXPECT_EQ(lines_of(u"t2recordfreq " + platform::from_utf8(max)), Lines{"t2recordfreq : " + max + " hz"});
        // Adding 1 in 64 bits keeps the edge from wrapping, whatever the maximum.
        EXPECT_EQ(lines_of(u"t2recordfreq " + platform::from_utf8(std::to_string(std::uint64_t{c.freq_max} + 1))).size(), 2U);
        EXPECT_EQ(lines_of(u"t2recordfreq " + platform::from_utf8(std::to_string(c.freq_min - 1))).size(), 2U);
    }
    // 8 is stored with the general limits and nothing else changes; a surplus value is not answered.
    run(u"t2sysmode 3");
    ASSERT_EQ(parts.state.mode.load(), TM_MODE_RECORD_PREVIEW);
    // 8 is stored in the block with the general limits (maximum 2,700,000,000), but the board and
    // the preview are left as they were, and no line is printed.
    EXPECT_EQ(lines_of(u"t2sysmode 8"), Lines{});
    EXPECT_EQ(session_->SettingBlock().SystemMode, 8U);
    EXPECT_EQ(parts.device.limits().freq_max, 2'700'000'000U);
    EXPECT_EQ(control::system_mode(), 3U) << "the board keeps its mode";
    EXPECT_EQ(parts.state.mode.load(), TM_MODE_RECORD_PREVIEW) << "the preview goes on";
    EXPECT_EQ(lines_of(u"t2sysmode 1 2"), Lines{});
    // 2^32 + 1 is no system mode, and is not wrapped into mode 1.
    EXPECT_EQ(lines_of(u"t2sysmode 4294967297"), Lines{});
    EXPECT_EQ(session_->SettingBlock().SystemMode, 8U);
    // Mode 8 started nothing, so the preview has to be stopped by hand before LF_AM is set.
    run(u"t2preview 0");
    EXPECT_EQ(parts.state.mode.load(), TM_MODE_INIT);
    // LF_AM works at 1 MHz only: the board retunes to it, and the read form says where it works.
    run(u"t2sysmode 4");
    EXPECT_EQ(lines_of(u"t2sysmode"), (Lines{"T2 Mode : LF_AM", "T2 System : 1000000 hz"}));
    // The block takes the centre the board retuned to, so a recording says where it was made,
    // and the preview runs at the only rate the mode has: 2,500,000 samples/s, whose spectrum at
    // resolution index 1 is 500 samples, 2,000 bytes.
    EXPECT_EQ(session_->SettingBlock().CaptureFreq, 1'000'000U);
    EXPECT_EQ(window_text(TM_STATIC_CAPTURE_FREQ), "Frequency:1000000 Hz");
    EXPECT_EQ(session_->SettingBlock().RecordIQRate, 2'500'000U);
    EXPECT_EQ(parts.link.raw_data_limit(), 2'000U);
    run(u"t2preview 0");
}

TEST_F(SecondGenerationSettingsTest, APlayModeClampsThePlayFrequencyIntoItsLimits) {
    // The play frequency is set above HD Radio's 200,000,000 maximum so that the clamp can be
    // seen.
    EXPECT_EQ(lines_of(u"t2playfreq 600000000"), Lines{"t2playfreq:Ok"});
    comlib::SessionParts& parts = comlib::parts_of(*session_);
    // Two different offsets are set so that the working gain shows which one a mode selects: -34
    // (the DAC's) in HD Radio, 12 in PLAY.
    parts.player.offset_gain.store(12);
    parts.player.offset_gain_dac.store(-34);
    run(u"t2sysmode 7");  // HD Radio: 100,000 to 200,000,000 Hz
    EXPECT_EQ(session_->SettingBlock().PlayFreq, 200'000'000U);
    EXPECT_EQ(parts.player.offset_gain_work.load(), -34) << "the RF path from the DAC";
    EXPECT_EQ(lines_of(u"t2sysmode"), (Lines{"T2 Mode : HD Radio", "T2 System : 200000000 hz"}));
    run(u"t2sysmode 6");
    EXPECT_EQ(parts.player.offset_gain_work.load(), 12);
}

TEST_F(SecondGenerationSettingsTest, PlayRateIsCheckedAndSetWhereverPlayCanTakeIt) {
    const Lines usage = {"Usage(read) : t2playiqrate", "Usage(write) : t2playiqrate (Min ~ Max)"};
    // While idle, a write prints only the update-time line; 0 and values outside 1,250,000 to
    // 70,000,000 give usage lines.
    EXPECT_FORMS({u"t2playiqrate", {"t2playiqrate:10000000"}},
                 // Idle: set without a line of its own; the raw-data limit follows the rate.
                 {u"t2playiqrate 20000000", {"Update Time : 85"}},
                 {u"t2playiqrate", {"t2playiqrate:20000000"}},
                 {u"t2playiqrate 0", usage},        // no rate: no bytes per second to count positions with
                 {u"t2playiqrate 1249999", usage},  // outside the general limits
                 {u"t2playiqrate 70000001", usage},
                 {u"t2playiqrate 1 2", usage},
                 {u"t2playiqrate 70000000", {"Update Time : 85"}},
                 {u"t2playiqrate 20000000", {"Update Time : 85"}});
    EXPECT_EQ(session_->SettingBlock().PlayIQRate, 20'000'000U);
    EXPECT_EQ(control::play_settings().tm2_iq_rate, std::optional<unsigned>(20'000'000U));
    // A rate within the limits that the board refuses is reported, and the rate stays.
    ASSERT_TRUE(control::fail_next("Tm2PlaySetIQRate", 1, 0xE006).ok());
    // The refusal prints "Fail" followed by the same update-time line, and the block keeps
    // 20,000,000.
    EXPECT_EQ(lines_of(u"t2playiqrate 30000000"), (Lines{"t2playiqrate:Fail", "Update Time : 85"}));
    EXPECT_EQ(session_->SettingBlock().PlayIQRate, 20'000'000U);
    EXPECT_TRUE(eventually([&] { return count_packets(TM_CMD_ERROR_REPORT, TM_RW_VALUE) == 1U; }, 5s))
        << "the board's refusal is reported";
    // While a record preview runs, a play rate is refused as the wrong mode, the update-time line
    // is still printed, and the rate stays.
    run(u"t2preview 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD_PREVIEW);
    EXPECT_EQ(lines_of(u"t2playiqrate 30000000"), (Lines{"Invalid Play Mode!", "Update Time : 85"}));
    EXPECT_EQ(session_->SettingBlock().PlayIQRate, 20'000'000U);
    run(u"t2preview 0");
    // In a play system mode the raw data sent per spectrum follow the play rate: 25,000,000
    // samples/s at resolution index 1 is 5,000 samples, 20,000 bytes.
    run(u"t2sysmode 6");
    run(u"t2playiqrate 25000000");
    EXPECT_EQ(comlib::parts_of(*session_).link.raw_data_limit(), 20'000U);
}

TEST_F(SecondGenerationSettingsTest, PlayRateChangedWhilePlayingGoesOnFromTheRepeatStartAtTheNewRate) {
    // The sample file grows in 1 MiB blocks; the capture is recorded at 1,250,000 samples/s.
    constexpr std::uint64_t kBlock = 1'048'576;
    constexpr unsigned kRecordRate = 1'250'000;
    ASSERT_TRUE(control::set_play_pacing(tamrel::api::CapturePacing{true, 1.0}).ok());
    ASSERT_TRUE(control::set_record_iq_rate(kRecordRate).ok());
    CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::RecordIQRate, kRecordRate);
    control::set_capture_run_limit(21 * kBlock);  // 20 blocks after the dropped first one
    run(u"t2record 1");
    const std::u16string sample = comlib::parts_of(*session_).drives.capture_file_path();
    const std::u16string project = comlib::parts_of(*session_).drives.capture_project_path();
    // 20 blocks make 20,971,520 bytes, the length that the repeat arithmetic below works from.
    ASSERT_TRUE(eventually([&] { return std::filesystem::file_size(posix(sample)) >= 20 * kBlock; }));
    run(u"t2record 0");
    run(u"t2playfile " + project);
    ASSERT_TRUE(wait_packet(TM_CMD_T2PLAYFILE, TM_RW_ACK, 5s).has_value());
    // The repeat range runs from second 1 to second 3, counted at the recording's rate.
    run(u"t2playrepeat 1 3");
    run(u"t2play 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_PLAY);
    // At least 8 blocks must be played before the rate changes, so the change happens in mid-play.
    ASSERT_TRUE(eventually([] { return control::play_stats().received >= 8 * kBlock; }));

    // Play runs meanwhile: its "File repeat" lines may come between the command's own.
    Lines lines = lines_of(u"t2playiqrate 2500000");
    // Only the command's own lines are compared; any number of "File repeat" lines are dropped
    // first.
    std::erase(lines, "File repeat");
    EXPECT_EQ(lines, (Lines{"t2playiqrate:2500000", "Update Time : 85"}));
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_PLAY);
    EXPECT_EQ(control::transfer_settings().dma_play_rate, 2'500'000U) << "the play DMA runs at the new rate";
    EXPECT_EQ(session_->SettingBlock().PlayIQRate, 2'500'000U);
    // The repeat range keeps its seconds at the new rate: second 1 starts at byte 10,000,000.
    // The 20,971,520-byte recording lasts 2 whole seconds at 2,500,000 samples/s, so the range
    // that reached second 3 ends at second 2 now.
    EXPECT_EQ(session_->PlayRepeatStartByte(), 10'000'000U);
    EXPECT_EQ(session_->SettingBlock().PlayFileLength, 2U);
    EXPECT_EQ(session_->SettingBlock().PlayRepeatEnd, 2U);
    EXPECT_EQ(session_->PlayRepeatEndByte(), 20'000'000U);
    // Progress is measured from this point so that the wait shows play continuing after the
    // change.
    const std::uint64_t before = control::play_stats().received;
    EXPECT_TRUE(eventually([&] { return control::play_stats().received >= before + 4 * kBlock; }))
        << "play goes on after the change";
    run(u"t2play 0");
}

TEST_F(SecondGenerationSettingsTest, ADeviceFailureIsReportedAndTheCommandGoesOn) {
    // When the AGC write fails, the line shows Off and the block keeps 0.
    ASSERT_TRUE(control::fail_next("Tm2RecordSetAGCState", 1, 0xE006).ok());
    EXPECT_EQ(lines_of(u"t2recordagc 1"), Lines{"t2recordagc:Off"}) << "the board refused: the setting stays";
    EXPECT_EQ(session_->SettingBlock().CaptureAGC, 0U);
    ASSERT_TRUE(control::fail_next("Tm2SystemSetTrigger", 1, 0xE006).ok());
    // When the trigger write fails, the code is printed in lowercase hex and the setting is not
    // stored.
    EXPECT_EQ(lines_of(u"t2trigger 1"), Lines{"Err:0xe006"});
    EXPECT_EQ(session_->SettingBlock().Trigger, 0U);
    ASSERT_TRUE(control::fail_next("Tm2RecordSetAGCSpeed", 1, 0xE006).ok());
    // The AGC-speed write prints its value and stores it even though the board refused it.
    EXPECT_EQ(lines_of(u"t2recordagcspeed 300"), Lines{"t2recordagcspeed : 300 ms"}) << "stored all the same";
    EXPECT_EQ(session_->SettingBlock().CaptureAGCSpeed, 300U);
    // All three failures are reported to the host, but the failed trigger is not acknowledged.
    EXPECT_TRUE(eventually([&] { return count_packets(TM_CMD_ERROR_REPORT, TM_RW_VALUE) >= 3U; }, 5s));
    EXPECT_EQ(count_packets(TM_CMD_T2TRIGGER, TM_RW_ACK), 0U) << "a failed trigger is not acknowledged";
}

TEST_F(SecondGenerationSettingsTest, TheMainCallsFailuresAreReportedAndEachCommandGoesOnAsItsRowSays) {
    comlib::SessionParts& parts = comlib::parts_of(*session_);
    struct FailureCase {
        const char* operation;
        std::u16string line;
        Lines lines;
        std::function<void()> check;  // what the command still did, or left alone
    };
    // The frequencies and the noise levels are stored even when the board fails, the two switches
    // only when it succeeds, a failed mode read prints nothing, and a failed mode set is kept in
    // the block and the direction while the board stays at 0.
    const FailureCase cases[] = {
        {"Tm2RecordSetFreq", u"t2recordfreq 600000000", {"t2recordfreq : 600000000 hz"},
         [&] { EXPECT_EQ(session_->SettingBlock().CaptureFreq, 600'000'000U) << "stored even so"; }},
        {"Tm2PlaySetFreq", u"t2playfreq 700000000", {"t2playfreq:Ok"},
         [&] { EXPECT_EQ(session_->SettingBlock().PlayFreq, 700'000'000U) << "stored even so"; }},
        {"Tm2PlaySetAwgnSN", u"t2playawgnsn 5 6", {"t2playawgnsn : S/N(5/6)"},
         [&] { EXPECT_EQ(session_->SettingBlock().AwgnSN, 6U * 65'536U + 5U) << "stored even so"; }},
        {"Tm2PlaySetSpectralInv", u"t2playspecinv 1", {"t2playspecinv:Off"},
         [&] { EXPECT_EQ(session_->SettingBlock().PlaySpecInv, 0U) << "stored only when the board took it"; }},
        {"Tm2PlaySetAwgnEnb", u"t2playawgnenb 1", {"t2playawgnenb:Off"},
         [&] { EXPECT_EQ(session_->SettingBlock().AwgnEnable, 0U) << "stored only when the board took it"; }},
        {"Tm2GetSystemMode", u"t2sysmode", {}, [] {}},
        {"Tm2SetSystemMode", u"t2sysmode 6", {"T2 Mode : PLAY"},
         [&] {
             EXPECT_EQ(session_->SettingBlock().SystemMode, 6U);
             EXPECT_EQ(parts.state.direction.load(), 0U);
             EXPECT_EQ(control::system_mode(), 0U) << "the board kept its mode";
         }},
    };
    // Reports already sent are counted first; each case except the system-mode set must add
    // exactly one.
    std::size_t reports = count_packets(TM_CMD_ERROR_REPORT, TM_RW_VALUE);
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.operation);
        ASSERT_TRUE(control::fail_next(c.operation, 1, 0xE006).ok());
        EXPECT_EQ(lines_of(c.line), c.lines);
        c.check();
        if (std::string_view(c.operation) != "Tm2SetSystemMode") {  // a system-mode change reports nothing
            ++reports;
            EXPECT_TRUE(eventually([&] { return count_packets(TM_CMD_ERROR_REPORT, TM_RW_VALUE) == reports; }, 5s));
        }
    }
    // A preview whose new rate the board refuses stays stopped, and the rate stays.
    run(u"t2sysmode 0");
    run(u"t2preview 1");
    ASSERT_EQ(parts.state.mode.load(), TM_MODE_RECORD_PREVIEW);
    const unsigned rate = session_->SettingBlock().RecordIQRate;
    ASSERT_TRUE(control::fail_next("Tm2RecordSetIQRate", 1, 0xE006).ok());
    run(u"t2recordiqrate 20000000");
    // The failed rate leaves the preview stopped and the block's rate unchanged.
    EXPECT_EQ(parts.state.mode.load(), TM_MODE_INIT);
    EXPECT_EQ(session_->SettingBlock().RecordIQRate, rate);
    // Packets arrive in order: once the refusal's report is in, an acknowledgement would be too.
    ++reports;
    EXPECT_TRUE(eventually([&] { return count_packets(TM_CMD_ERROR_REPORT, TM_RW_VALUE) == reports; }, 5s));
    EXPECT_EQ(count_packets(TM_CMD_T2RECORDIQRATE, TM_RW_ACK), 0U);
}

}  // namespace
