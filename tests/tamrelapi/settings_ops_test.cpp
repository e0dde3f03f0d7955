// The first generation's recorded settings: play gain, rate and spectral inversion, the capture
// path (centre frequency, input range, pre-amp, loop-through, AGC), the board mode, reference,
// trigger and trigger input, and the DAC's symbol rate. Values inside the ranges read back, values
// outside them are refused and change nothing, a reset restores the defaults, and the input range
// sets the capture gain the board reports.

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "sim_fixture.hpp"
#include "tamrelapi/converters.hpp"
#include "tamrelapi/sim/capture_settings.hpp"
#include "tamrelapi/sim/system_settings.hpp"

namespace tamrel::test {
namespace {

using api::DeviceKind;

// A getter through the device library, its value widened so one table holds all of them.
using ReadBack = std::function<unsigned(long long& value)>;

// Adapts any const CTamrelAPI getter that fills a T& into a ReadBack. For example, a short range
// of -300 comes out as the long long -300, so one Case table can hold short, unsigned and flag
// getters together.
template <typename T>
ReadBack via(unsigned (CTamrelAPI::*member)(T&) const) {
    return [member](long long& value) {
        T read{};
        // Each read goes through a temporary CTamrelAPI rather than the fixture's api_, so the
        // value compared is what that getter reports for the opened board.
        const unsigned status = (CTamrelAPI{}.*member)(read);
        // The widening is implicit and loses nothing for short or 32-bit unsigned values. For
        // example, 474000000 stays 474000000.
        value = read;
        return status;
    };
}

// A setting only the control interface shows (the switches that have no getter).
ReadBack recorded(std::function<long long()> read) {
    // The control interface read has no status of its own, so these readers always report 0. Only
    // the value can then fail a case.
    return [read = std::move(read)](long long& value) {
        value = read();
        return 0U;
    };
}

// The symbol rate is read through the global gc_AD9789 instead of CTamrelAPI. Otherwise it has the
// same shape as via: the unsigned rate is widened and the call's status is passed through.
const ReadBack kArbSymRate = [](long long& value) {
    unsigned rate = 0;
    const unsigned status = gc_AD9789.GetArbSymRate(rate);
    value = rate;
    return status;
};

// The settings every refused or faulted call must leave as they were.
struct Snapshot {
    // Every group is read when a Snapshot is constructed. Building a second one after a call and
    // comparing it with the defaulted == shows whether any play, capture, system, reading or
    // transfer value moved in between.
    sim::PlaySettings play = sim::control::play_settings();
    sim::CaptureSettings capture = sim::control::capture_settings();
    sim::SystemSettings system = sim::control::system_settings();
    sim::Readings readings = sim::control::readings();
    sim::TransferSettings transfer = sim::control::transfer_settings();

    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// Every test starts on a freshly opened first-generation board. Tests that need the second
// generation call open_fresh again, which replaces this state.
class Settings : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        open_fresh(DeviceKind::first_generation);
    }
};

// Checks that reopening restores each default in the table. Getters go through via, and the
// switches without a getter go through recorded.
TEST_F(Settings, AFreshBoardReportsTheDefaults) {
    struct Case {
        const char* what;
        ReadBack read;
        long long expected;
    };
    const std::vector<Case> cases = {
        {"capture centre", via(&CTamrelAPI::CaptureGetCenterFreq), 474'000'000},
        {"capture range", via(&CTamrelAPI::CaptureGetRange), -300},
        {"pre-amp", via(&CTamrelAPI::CaptureGetPreAmp), 0},
        {"loop-through", recorded([] { return sim::control::capture_settings().loop_through; }), 0},
        {"AGC", recorded([] { return sim::control::capture_settings().agc; }), 0},
        {"AGC speed", via(&CTamrelAPI::CaptureGetAGCSpeed), 100},
        {"play gain", via(&CTamrelAPI::PlayGetGain), 0},
        {"play centre", via(&CTamrelAPI::PlayGetCenterFreq), 100'000'000},
        {"play rate", via(&CTamrelAPI::PlayGetBW), 10'000'000},
        {"symbol rate", kArbSymRate, 10'000'000},
        {"spectral inversion",
         recorded([] { return sim::control::play_settings().spectral_inversion; }), 0},
        {"board mode", recorded([] { return sim::control::system_settings().board_mode; }), 1},
        {"reference", via(&CTamrelAPI::GetRef10M), 0},
        {"trigger", via(&CTamrelAPI::GetTrigger), 0},
        {"trigger input", via(&CTamrelAPI::GetTriggerInLevel), 0},
    };
    // Changed first, so the defaults seen are the reset's work and not the start-up values.
    ASSERT_EQ(api_.CaptureSetRange(-100), 0U);
    // Each change moves a value off the default the table expects: AGC speed 900 against 100, mode
    // 0 against 1, trigger 1 against 0, and play gain 55 against 0.
    ASSERT_EQ(api_.CaptureSetAGCSpeed(900), 0U);
    ASSERT_EQ(api_.SetCapturePlayMode(0), 0U);
    ASSERT_EQ(api_.SetTrigger(1), 0U);
    ASSERT_EQ(api_.PlaySetGain(55), 0U);
    // An edge on the trigger input before reopening, so the trigger input entry's expected 0 must
    // also survive that edge.
    sim::control::raise_trigger();
    // Reopening the same generation is the reset whose results the loop reads.
    open_fresh(DeviceKind::first_generation);
    for (const Case& c : cases) {
        long long value = std::numeric_limits<long long>::min();
        // ASSERT stops at the first failed read, and c.what names the entry. The value is only
        // compared after its getter returned 0.
        ASSERT_EQ(c.read(value), 0U) << c.what;
        EXPECT_EQ(value, c.expected) << c.what;
    }
}

// Each case is a setter paired with the reader that should show its value. The values sit on the
// accepted edges: play gain ±300, capture centre 34 MHz and 1 GHz, range -550 and 0, and AGC speed
// 10 and 1000. The next test refuses one step past each of these.
TEST_F(Settings, ValuesInsideTheRangesReadBackAsTheLastSet) {
    struct Case {
        const char* what;
        // Setters are called on a const CTamrelAPI&, so every setter used here is a const member.
        std::function<unsigned(const CTamrelAPI&)> set;
        ReadBack read;
        long long expected;
    };
    // Takes a pointer to a CaptureSettings member and builds a reader of that field from a fresh
    // capture_settings() call each time it runs. The system helper does the same for
    // SystemSettings.
    const auto capture = [](auto field) {
        return recorded([field] { return sim::control::capture_settings().*field; });
    };
    const auto system = [](auto field) {
        return recorded([field] { return sim::control::system_settings().*field; });
    };
    using C = sim::CaptureSettings;
    using S = sim::SystemSettings;
    // These readers are shared by the several cases that check the same setting at both of its
    // edges.
    const ReadBack play_gain = via(&CTamrelAPI::PlayGetGain);
    const ReadBack spectral =
        recorded([] { return sim::control::play_settings().spectral_inversion; });
    const ReadBack capture_centre = via(&CTamrelAPI::CaptureGetCenterFreq);
    const ReadBack range = via(&CTamrelAPI::CaptureGetRange);
    const ReadBack agc_speed = via(&CTamrelAPI::CaptureGetAGCSpeed);
    // PlaySetBW is used twice. With first argument 2 it sets the play rate read by PlayGetBW; with
    // 1 it sets the symbol rate read through gc_AD9789.
    const std::vector<Case> cases = {
        {"play gain -300", [](const CTamrelAPI& a) { return a.PlaySetGain(-300); }, play_gain,
         -300},
        {"play gain 300", [](const CTamrelAPI& a) { return a.PlaySetGain(300); }, play_gain, 300},
        {"spectral inversion on", [](const CTamrelAPI& a) { return a.PlaySetSpectralInv(1); },
         spectral, 1},
        {"play centre", [](const CTamrelAPI& a) { return a.PlaySetCenterFreq(433'920'000); },
         via(&CTamrelAPI::PlayGetCenterFreq), 433'920'000},
        {"play rate", [](const CTamrelAPI& a) { return a.PlaySetBW(2, 2'343'751); },
         via(&CTamrelAPI::PlayGetBW), 2'343'751},
        {"symbol rate", [](const CTamrelAPI& a) { return a.PlaySetBW(1, 30'000'000); }, kArbSymRate,
         30'000'000},
        {"capture centre 34000000",
         [](const CTamrelAPI& a) { return a.CaptureSetCenterFreq(34'000'000); }, capture_centre,
         34'000'000},
        {"capture centre 1000000000",
         [](const CTamrelAPI& a) { return a.CaptureSetCenterFreq(1'000'000'000); }, capture_centre,
         1'000'000'000},
        {"range -550", [](const CTamrelAPI& a) { return a.CaptureSetRange(-550); }, range, -550},
        {"range 0", [](const CTamrelAPI& a) { return a.CaptureSetRange(0); }, range, 0},
        {"pre-amp on", [](const CTamrelAPI& a) { return a.CaptureSetPreAmp(1); },
         via(&CTamrelAPI::CaptureGetPreAmp), 1},
        {"loop-through on", [](const CTamrelAPI& a) { return a.CaptureSetLoopThr(1); },
         capture(&C::loop_through), 1},
        {"AGC on", [](const CTamrelAPI& a) { return a.CaptureSetAGC(1); }, capture(&C::agc), 1},
        {"AGC speed 10", [](const CTamrelAPI& a) { return a.CaptureSetAGCSpeed(10); }, agc_speed,
         10},
        {"AGC speed 1000", [](const CTamrelAPI& a) { return a.CaptureSetAGCSpeed(1'000); },
         agc_speed, 1'000},
        {"mode play", [](const CTamrelAPI& a) { return a.SetCapturePlayMode(0); },
         system(&S::board_mode), 0},
        {"mode full-band", [](const CTamrelAPI& a) { return a.SetCapturePlayMode(3); },
         system(&S::board_mode), 3},
        {"external reference", [](const CTamrelAPI& a) { return a.SetRef10M(1); },
         via(&CTamrelAPI::GetRef10M), 1},
        {"trigger on", [](const CTamrelAPI& a) { return a.SetTrigger(1); },
         via(&CTamrelAPI::GetTrigger), 1},
        {"trigger input set by hand", [](const CTamrelAPI& a) { return a.SetTriggerInLevel(1); },
         via(&CTamrelAPI::GetTriggerInLevel), 1},
        {"trigger input rearmed after an edge",
         [](const CTamrelAPI& a) {
             // The edge is raised inside the set step, so the read that follows checks that
             // setting level 0 rearms the input after an edge.
             sim::control::raise_trigger();
             return a.SetTriggerInLevel(0);
         },
         via(&CTamrelAPI::GetTriggerInLevel), 0},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh open, so no case sees another's value. For example, "mode
        // play" reads 0 only because of its own setter.
        open_fresh(DeviceKind::first_generation);
        ASSERT_EQ(c.set(api_), 0U) << c.what;
        long long value = std::numeric_limits<long long>::min();
        ASSERT_EQ(c.read(value), 0U) << c.what;
        EXPECT_EQ(value, c.expected) << c.what;
    }
}

// Turns each switch on and then off again, ending with mode 1. The last two checks then need a
// fresh board's system and capture groups to equal the value-initialised structs, including
// board_mode 1 from the defaults table.
TEST_F(Settings, ASwitchTurnsBackOff) {
    ASSERT_EQ(api_.SetTrigger(1), 0U);
    ASSERT_EQ(api_.SetTrigger(0), 0U);
    ASSERT_EQ(api_.CaptureSetPreAmp(1), 0U);
    ASSERT_EQ(api_.CaptureSetPreAmp(0), 0U);
    ASSERT_EQ(api_.SetCapturePlayMode(0), 0U);
    ASSERT_EQ(api_.SetCapturePlayMode(1), 0U);
    EXPECT_EQ(sim::control::system_settings(), sim::SystemSettings{});
    EXPECT_EQ(sim::control::capture_settings(), sim::CaptureSettings{});
}

// Every value is one step outside an edge the previous test accepted: gain ±301, centres 33999999
// and 1000000001, range -551 and 1, AGC speed 9 and 1001, and modes 2 and 4 between or beside the
// accepted 0, 1 and 3.
TEST_F(Settings, ValuesOutsideTheRangesAreRefusedAndChangeNothing) {
    struct Case {
        const char* what;
        std::function<unsigned(const CTamrelAPI&)> set;
    };
    // The largest unsigned is included for the AGC switch and the trigger input, so a value far
    // above 1 is refused as well as the next one up.
    const std::vector<Case> cases = {
        {"play gain -301", [](const CTamrelAPI& a) { return a.PlaySetGain(-301); }},
        {"play gain 301", [](const CTamrelAPI& a) { return a.PlaySetGain(301); }},
        {"spectral inversion 2", [](const CTamrelAPI& a) { return a.PlaySetSpectralInv(2); }},
        {"capture centre 33999999",
         [](const CTamrelAPI& a) { return a.CaptureSetCenterFreq(33'999'999); }},
        {"capture centre 1000000001",
         [](const CTamrelAPI& a) { return a.CaptureSetCenterFreq(1'000'000'001); }},
        {"range -551", [](const CTamrelAPI& a) { return a.CaptureSetRange(-551); }},
        {"range 1", [](const CTamrelAPI& a) { return a.CaptureSetRange(1); }},
        {"pre-amp 2", [](const CTamrelAPI& a) { return a.CaptureSetPreAmp(2); }},
        {"loop-through 2", [](const CTamrelAPI& a) { return a.CaptureSetLoopThr(2); }},
        {"AGC 4294967295",
         [](const CTamrelAPI& a) { return a.CaptureSetAGC(std::numeric_limits<unsigned>::max()); }},
        {"AGC speed 9", [](const CTamrelAPI& a) { return a.CaptureSetAGCSpeed(9); }},
        {"AGC speed 1001", [](const CTamrelAPI& a) { return a.CaptureSetAGCSpeed(1'001); }},
        {"mode 2", [](const CTamrelAPI& a) { return a.SetCapturePlayMode(2); }},
        {"mode 4", [](const CTamrelAPI& a) { return a.SetCapturePlayMode(4); }},
        {"reference 2", [](const CTamrelAPI& a) { return a.SetRef10M(2); }},
        {"trigger 2", [](const CTamrelAPI& a) { return a.SetTrigger(2); }},
        {"trigger input 2", [](const CTamrelAPI& a) { return a.SetTriggerInLevel(2); }},
        {"trigger input 4294967295",
         [](const CTamrelAPI& a) {
             return a.SetTriggerInLevel(std::numeric_limits<unsigned>::max());
         }},
    };
    for (const Case& c : cases) {
        open_fresh(DeviceKind::first_generation);
        // The snapshot is taken after the reopen, so the comparison covers only the refused call.
        const Snapshot before;
        // The refusal must be status_invalid_argument in particular, not just any non-zero status.
        EXPECT_EQ(c.set(api_), api::status_invalid_argument) << c.what;
        EXPECT_EQ(Snapshot{}, before) << c.what;
    }
}

// Runs the ranges in order on one board without reopening, so each range must replace the gain
// left by the previous one. For example, -550 gives gain 550, and 0 gives 0.
TEST_F(Settings, TheRangeSetsTheCaptureGainToItsNegative) {
    struct Case {
        short range;
        short gain;
    };
    for (const Case c : {Case{-550, 550}, Case{-300, 300}, Case{-1, 1}, Case{0, 0}}) {
        ASSERT_EQ(api_.CaptureSetRange(c.range), 0U) << c.range;
        // Starts from a pattern that equals none of the expected gains, so the {0, 0} case passes
        // only if the getter writes the 0.
        short gain = 0x5A5A;
        ASSERT_EQ(api_.CaptureGetGain(gain), 0U) << c.range;
        EXPECT_EQ(gain, c.gain) << c.range;
    }
}

TEST_F(Settings, AGainSetThroughTheControlInterfaceOverridesTheRangeUntilTheNextRange) {
    ASSERT_EQ(api_.CaptureSetRange(-300), 0U);
    // The control interface sets the gain to -125. This is not the 300 that range -300 would give,
    // and the range read next must stay -300.
    sim::control::set_capture_gain(-125);
    short gain = 0;
    ASSERT_EQ(api_.CaptureGetGain(gain), 0U);
    EXPECT_EQ(gain, -125);
    short range = 0;
    ASSERT_EQ(api_.CaptureGetRange(range), 0U);
    EXPECT_EQ(range, -300) << "the range is kept";

    // A new range replaces the override with its own negation: -420 gives 420.
    ASSERT_EQ(api_.CaptureSetRange(-420), 0U);
    ASSERT_EQ(api_.CaptureGetGain(gain), 0U);
    EXPECT_EQ(gain, 420);
}

// On a second-generation board, every first-generation setter and getter, and the gc_AD9789
// symbol-rate read, must answer status_wrong_generation.
TEST_F(Settings, ASecondGenerationBoardRefusesThemAndKeepsItsSettings) {
    open_fresh(DeviceKind::second_generation);
    const Snapshot before;
    const CTamrelAPI& a = api_;
    // Sentinels in the getters' outputs. After all the refusals they must still hold these
    // patterns, so a refused getter writes nothing.
    unsigned u = 0xDEADBEEF;
    short s = 0x5A5A;
    // All the calls in the braced list run left to right before the loop starts, and the loop then
    // checks each collected status.
    for (const unsigned status :
         {a.PlaySetGain(10), a.PlaySetSpectralInv(1), a.CaptureSetCenterFreq(100'000'000),
          a.CaptureSetRange(-200), a.CaptureSetPreAmp(1), a.CaptureSetLoopThr(1),
          a.CaptureSetAGC(1), a.CaptureSetAGCSpeed(500), a.SetCapturePlayMode(0), a.SetRef10M(1),
          a.SetTrigger(1), a.PlayGetGain(s), a.CaptureGetRange(s), a.PlayGetBW(u),
          a.CaptureGetAGCSpeed(u), a.GetTrigger(u), a.GetTriggerInLevel(u),
          gc_AD9789.GetArbSymRate(u)}) {
        EXPECT_EQ(status, api::status_wrong_generation);
    }
    EXPECT_EQ(u, 0xDEADBEEF);
    EXPECT_EQ(s, 0x5A5A);
    EXPECT_EQ(Snapshot{}, before);
}

// The second generation's record and system settings: each in range reads back (through its
// getter or the control interface), each out of range is refused and changes nothing.
TEST_F(Settings, SecondGenerationRecordAndSystemSettingsKeepWhatIsInRange) {
    // Reopens as second generation, so the power-on values read next come from this open.
    open_fresh(DeviceKind::second_generation);
    const CTamrelAPI& a = api_;
    unsigned play_freq = 0;
    // Starts at 7 so that the expected 0 has to be written by Tm2PlayGetUserGain.
    short user_gain = 7;
    ASSERT_EQ(a.Tm2PlayGetFreq(play_freq), 0U);
    ASSERT_EQ(a.Tm2PlayGetUserGain(user_gain), 0U);
    EXPECT_EQ(play_freq, 100'000'000U) << "the power-on play frequency";
    EXPECT_EQ(user_gain, 0);
    struct Case {
        const char* what;
        std::function<unsigned(const CTamrelAPI&)> set;
        ReadBack read;
        long long expected;
    };
    // The cases run in order on one board with no reopen, so later cases build on earlier ones.
    // "trigger output low again" follows "high", and range -420 follows 100 and reads back as gain
    // 420, the same negation as the first generation.
    const Case accepted[] = {
        {"record playback on", [](const CTamrelAPI& c) { return c.Tm2RecordSetPlayBackEnb(1); },
         recorded([] { return sim::control::capture_settings().loop_through; }), 1},
        {"AGC on", [](const CTamrelAPI& c) { return c.Tm2RecordSetAGCState(1); },
         recorded([] { return sim::control::capture_settings().agc; }), 1},
        {"AGC speed 10", [](const CTamrelAPI& c) { return c.Tm2RecordSetAGCSpeed(10); },
         via(&CTamrelAPI::Tm2RecordGetAGCSpeed), 10},
        {"AGC speed 1000", [](const CTamrelAPI& c) { return c.Tm2RecordSetAGCSpeed(1'000); },
         via(&CTamrelAPI::Tm2RecordGetAGCSpeed), 1'000},
        {"external reference", [](const CTamrelAPI& c) { return c.Tm2SystemSetRef10MHz(1); },
         via(&CTamrelAPI::Tm2SystemGetRef10MHz), 1},
        {"trigger on", [](const CTamrelAPI& c) { return c.Tm2SystemSetTrigger(1); },
         via(&CTamrelAPI::Tm2SystemGetTrigger), 1},
        {"trigger output high", [](const CTamrelAPI& c) { return c.Tm2SystemSetTriggerOutLevel(1); },
         via(&CTamrelAPI::Tm2SystemGetTriggerOutLevel), 1},
        {"trigger output low again", [](const CTamrelAPI& c) { return c.Tm2SystemSetTriggerOutLevel(0); },
         via(&CTamrelAPI::Tm2SystemGetTriggerOutLevel), 0},
        {"range +10.0 dBm", [](const CTamrelAPI& c) { return c.Tm2RecordSetRange(100); },
         via(&CTamrelAPI::Tm2RecordGetRange), 100},
        {"its capture gain", [](const CTamrelAPI& c) { return c.Tm2RecordSetRange(-420); },
         via(&CTamrelAPI::Tm2RecordGetGain), 420},
        {"play spectral inversion", [](const CTamrelAPI& c) { return c.Tm2PlaySetSpectralInv(1); },
         recorded([] { return sim::control::play_settings().spectral_inversion; }), 1},
        {"play frequency", [](const CTamrelAPI& c) { return c.Tm2PlaySetFreq(600'000'000); },
         via(&CTamrelAPI::Tm2PlayGetFreq), 600'000'000},
        {"play rate", [](const CTamrelAPI& c) { return c.Tm2PlaySetIQRate(20'000'000); },
         via(&CTamrelAPI::Tm2PlayGetIQRate), 20'000'000},
        {"user gain", [](const CTamrelAPI& c) { return c.Tm2PlaySetUserGain(-120); },
         via(&CTamrelAPI::Tm2PlayGetUserGain), -120},
        {"noise injection on", [](const CTamrelAPI& c) { return c.Tm2PlaySetAwgnEnb(1); },
         recorded([] { return sim::control::play_settings().awgn_enable; }), 1},
        {"noise 16384, signal 16384", [](const CTamrelAPI& c) { return c.Tm2PlaySetAwgnSN(0x40004000); },
         via(&CTamrelAPI::Tm2PlayGetAwgnSN), 0x40004000},
    };
    for (const Case& c : accepted) {
        ASSERT_EQ(c.set(a), 0U) << c.what;
        // Starts at -1, which no expected value equals, but every ReadBack assigns value before
        // returning.
        long long value = -1;
        ASSERT_EQ(c.read(value), 0U) << c.what;
        EXPECT_EQ(value, c.expected) << c.what;
    }
    // Taken after the accepted cases, so the refused calls below are compared against that state
    // and not the power-on one.
    const Snapshot before;
    // The bounds come from the accepted cases. AGC speed must stay within 10..1000 and range
    // within -550..100, and each switch refuses 2. Per its label, 0x4000 in each half of the
    // noise-and-signal word is accepted, while 0x4001 in either half alone is refused.
    for (const unsigned status :
         {a.Tm2RecordSetPlayBackEnb(2), a.Tm2RecordSetAGCState(2), a.Tm2RecordSetAGCSpeed(9),
          a.Tm2RecordSetAGCSpeed(1'001), a.Tm2SystemSetRef10MHz(2), a.Tm2SystemSetTrigger(2),
          a.Tm2SystemSetTriggerOutLevel(2), a.Tm2RecordSetRange(-551), a.Tm2RecordSetRange(101),
          a.Tm2PlaySetSpectralInv(2), a.Tm2PlaySetAwgnEnb(2), a.Tm2PlaySetAwgnSN(0x00004001),
          a.Tm2PlaySetAwgnSN(0x40010000)}) {
        EXPECT_EQ(status, api::status_invalid_argument);
    }
    EXPECT_EQ(Snapshot{}, before);
    // The first generation's board has none of them.
    open_fresh(DeviceKind::first_generation);
    unsigned u = 0;
    for (const unsigned status : {a.Tm2RecordSetAGCSpeed(100), a.Tm2SystemGetTrigger(u), a.Tm2SystemSetRef10MHz(1)}) {
        EXPECT_EQ(status, api::status_wrong_generation);
    }
}

// The board stays open across modes, so each mode is entered with the values left by the previous
// one. Mode 4's band is a single point: its minimum and maximum frequency are both 1 MHz and both
// rates are 2.5 MS/s.
TEST_F(Settings, EachSystemModeAcceptsItsOwnRangesAndRefusesOneStepBeyond) {
    open_fresh(DeviceKind::second_generation);
    const CTamrelAPI& a = api_;
    struct ModeCase {
        unsigned mode;
        unsigned freq_min, freq_max, rate_min, rate_max;
        short range_min, range_max;
        unsigned play_freq_max;
    };
    // Columns follow ModeCase. Mode 2 caps the range at -300, mode 3 only records between 0.5 and
    // 47.5 MHz with at most 60 MS/s, and mode 7 alone limits the play frequency, to 200 MHz.
    const ModeCase cases[] = {
        {0, 100'000, 2'700'000'000U, 1'000, 70'000'000, -550, 100, 2'700'000'000U},
        {1, 48'000'000, 2'700'000'000U, 1'250'000, 70'000'000, -550, 100, 2'700'000'000U},
        {2, 48'000'000, 2'700'000'000U, 1'250'000, 70'000'000, -550, -300, 2'700'000'000U},
        {3, 500'000, 47'500'000, 1'250'000, 60'000'000, -450, 100, 2'700'000'000U},
        {4, 1'000'000, 1'000'000, 2'500'000, 2'500'000, -450, 100, 2'700'000'000U},
        {5, 48'000'000, 2'700'000'000U, 1'250'000, 70'000'000, -550, 100, 2'700'000'000U},
        {6, 100'000, 2'700'000'000U, 1'000, 70'000'000, -550, 100, 2'700'000'000U},
        {7, 100'000, 2'700'000'000U, 1'000, 70'000'000, -550, 100, 200'000'000},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE("system mode " + std::to_string(c.mode));
        ASSERT_EQ(a.Tm2SetSystemMode(c.mode), 0U);
        // Both edges of each range must be accepted, and the last accepted value is the one kept.
        for (const unsigned hz : {c.freq_min, c.freq_max}) EXPECT_EQ(a.Tm2RecordSetFreq(hz), 0U) << hz;
        for (const unsigned rate : {c.rate_min, c.rate_max}) EXPECT_EQ(a.Tm2RecordSetIQRate(rate), 0U) << rate;
        for (const short range : {c.range_min, c.range_max}) EXPECT_EQ(a.Tm2RecordSetRange(range), 0U) << range;
        EXPECT_EQ(a.Tm2PlaySetFreq(c.play_freq_max), 0U);
        const Snapshot before;
        // One step beyond each edge. The range bounds are cast back to short because short
        // arithmetic is done in int. The play frequency's lower bound, 100000, is the same in
        // every mode, so 99999 is refused throughout.
        for (const unsigned status :
             {a.Tm2RecordSetFreq(c.freq_min - 1), a.Tm2RecordSetFreq(c.freq_max + 1),
              a.Tm2RecordSetIQRate(c.rate_min - 1), a.Tm2RecordSetIQRate(c.rate_max + 1),
              a.Tm2RecordSetRange(static_cast<short>(c.range_min - 1)),
              a.Tm2RecordSetRange(static_cast<short>(c.range_max + 1)), a.Tm2PlaySetFreq(99'999),
              a.Tm2PlaySetFreq(c.play_freq_max + 1)}) {
            EXPECT_EQ(status, api::status_invalid_argument);
        }
        // None of the refused calls in this mode may change any settings group.
        EXPECT_EQ(Snapshot{}, before);
        // The play path takes any recording's rate in every mode.
        for (const unsigned rate : {1'000U, 70'000'000U}) EXPECT_EQ(a.Tm2PlaySetIQRate(rate), 0U) << rate;
    }
}

// Sets values that mode 4 would refuse, then enters it. Frequency 474 MHz becomes 1 MHz, rate 60
// MS/s becomes 2.5 MS/s, and range -500 becomes -450. Each is the nearest value that mode still
// accepts.
TEST_F(Settings, EnteringASystemModeRetunesWhatItWouldRefuseToTheNearestEdge) {
    open_fresh(DeviceKind::second_generation);
    const CTamrelAPI& a = api_;
    // These are all accepted under the power-on mode, so they are in place before the switch.
    ASSERT_EQ(a.Tm2RecordSetFreq(474'000'000), 0U);
    ASSERT_EQ(a.Tm2RecordSetIQRate(60'000'000), 0U);
    ASSERT_EQ(a.Tm2RecordSetRange(-500), 0U);
    ASSERT_EQ(a.Tm2PlaySetFreq(600'000'000), 0U);
    ASSERT_EQ(a.Tm2SetSystemMode(4), 0U);  // LF_AM: 1 MHz, 2.5 MS/s, -45.0 dBm and up
    unsigned value = 0;
    short range = 0;
    ASSERT_EQ(a.Tm2RecordGetFreq(value), 0U);
    EXPECT_EQ(value, 1'000'000U);
    ASSERT_EQ(a.Tm2RecordGetIQRate(value), 0U);
    EXPECT_EQ(value, 2'500'000U);
    ASSERT_EQ(a.Tm2RecordGetRange(range), 0U);
    EXPECT_EQ(range, -450);
    // The range variable is reused for the gain, which must now be 450: the negation of the
    // retuned -450, not of the -500 that was set.
    ASSERT_EQ(a.Tm2RecordGetGain(range), 0U);
    EXPECT_EQ(range, 450) << "the capture gain follows the retuned range";
    ASSERT_EQ(a.Tm2PlayGetFreq(value), 0U);
    EXPECT_EQ(value, 600'000'000U) << "LF_AM leaves the play path alone";
    // Mode 7 limits the play frequency to 200 MHz, so the 600 MHz kept by mode 4 becomes 200 MHz.
    // The record frequency of 1 MHz is inside mode 7's range and stays.
    ASSERT_EQ(a.Tm2SetSystemMode(7), 0U);  // HD Radio plays up to 200 MHz
    ASSERT_EQ(a.Tm2PlayGetFreq(value), 0U);
    EXPECT_EQ(value, 200'000'000U);
    ASSERT_EQ(a.Tm2RecordGetFreq(value), 0U);
    EXPECT_EQ(value, 1'000'000U) << "values inside the new mode's ranges stay";
}

// Each case arms one counted fault for its operation. The first call must return that status with
// no effect on settings or outputs, and the second must succeed because the count was 1.
TEST_F(Settings, AnInjectedFaultFailsTheCallWithoutEffectAndThenItWorks) {
    struct Case {
        const char* operation;
        std::function<unsigned(const CTamrelAPI&)> call;
    };
    // The getter cases capture these by reference, so their outputs can be checked after the
    // failed call.
    unsigned u = 0xDEADBEEF;
    short s = 0x5A5A;
    const std::vector<Case> cases = {
        {"CaptureSetRange", [](const CTamrelAPI& a) { return a.CaptureSetRange(-200); }},
        {"SetCapturePlayMode", [](const CTamrelAPI& a) { return a.SetCapturePlayMode(3); }},
        {"PlaySetGain", [](const CTamrelAPI& a) { return a.PlaySetGain(-45); }},
        {"CaptureGetAGCSpeed", [&](const CTamrelAPI& a) { return a.CaptureGetAGCSpeed(u); }},
        {"PlayGetGain", [&](const CTamrelAPI& a) { return a.PlayGetGain(s); }},
        {"SetTriggerInLevel", [](const CTamrelAPI& a) { return a.SetTriggerInLevel(1); }},
        {"GetTriggerInLevel", [&](const CTamrelAPI& a) { return a.GetTriggerInLevel(u); }},
        {"CAD9789::GetArbSymRate", [&](const CTamrelAPI&) { return gc_AD9789.GetArbSymRate(u); }},
    };
    for (const Case& c : cases) {
        open_fresh(DeviceKind::first_generation);
        // Reset for each case, because the previous case's successful second call overwrote them.
        u = 0xDEADBEEF;
        s = 0x5A5A;
        const Snapshot before;
        // The operation name is the logged one. For the symbol-rate read this is the qualified
        // CAD9789::GetArbSymRate, not a CTamrelAPI member.
        ASSERT_TRUE(sim::control::fail_next(c.operation, 1, api::status_device_error).ok())
            << c.operation;
        EXPECT_EQ(c.call(api_), api::status_device_error) << c.operation;
        EXPECT_EQ(Snapshot{}, before) << c.operation;
        EXPECT_EQ(u, 0xDEADBEEF) << c.operation;
        EXPECT_EQ(s, 0x5A5A) << c.operation;
        // The single fault has been consumed, so the same call now returns 0.
        EXPECT_EQ(c.call(api_), 0U) << c.operation;
    }
}

// Each call must leave exactly one log entry, whose arguments are written as name=value with the
// value as passed.
TEST_F(Settings, SettersLogTheirArguments) {
    struct Case {
        std::function<unsigned(const CTamrelAPI&)> call;
        const char* operation;
        const char* arguments;
    };
    const std::vector<Case> cases = {
        {[](const CTamrelAPI& a) { return a.PlaySetGain(-45); }, "PlaySetGain", "gain=-45"},
        {[](const CTamrelAPI& a) { return a.PlaySetSpectralInv(1); }, "PlaySetSpectralInv", "on=1"},
        {[](const CTamrelAPI& a) { return a.CaptureSetCenterFreq(474'000'000); },
         "CaptureSetCenterFreq", "hz=474000000"},
        {[](const CTamrelAPI& a) { return a.CaptureSetRange(-550); }, "CaptureSetRange",
         "range=-550"},
        {[](const CTamrelAPI& a) { return a.CaptureSetAGCSpeed(250); }, "CaptureSetAGCSpeed",
         "ms=250"},
        {[](const CTamrelAPI& a) { return a.SetCapturePlayMode(3); }, "SetCapturePlayMode",
         "mode=3"},
        {[](const CTamrelAPI& a) { return a.SetRef10M(1); }, "SetRef10M", "external=1"},
        {[](const CTamrelAPI& a) { return a.SetTrigger(0); }, "SetTrigger", "on=0"},
        {[](const CTamrelAPI& a) { return a.SetTriggerInLevel(0); }, "SetTriggerInLevel",
         "level=0"},
        // Logged before the range is checked, so a refused value shows too.
        {[](const CTamrelAPI& a) { return a.CaptureSetAGC(7); }, "CaptureSetAGC", "on=7"},
        {[](const CTamrelAPI& a) { return a.SetTriggerInLevel(3); }, "SetTriggerInLevel",
         "level=3"},
    };
    for (const Case& c : cases) {
        open_fresh(DeviceKind::first_generation);
        // The status is ignored because two of the cases are refused calls, and those are logged
        // too.
        c.call(api_);
        const std::vector<sim::CallRecord> calls = sim::control::calls();
        // Exactly one record here also shows that open_fresh leaves the call log empty.
        ASSERT_EQ(calls.size(), 1U) << c.operation;
        EXPECT_EQ(calls[0].operation, c.operation);
        EXPECT_EQ(calls[0].arguments, c.arguments) << c.operation;
    }
}

}  // namespace
}  // namespace tamrel::test
