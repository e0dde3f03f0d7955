// The full-band preview's sweep: the centres it steps through and where it wraps, and the
// fullbandrequest / t2fullbandrequest lines with their packets on the simulated instrument.

#include "comlib/stream/full_band_sweep.hpp"
#include "record_fixture.hpp"

namespace {

using tamrel::api::DeviceKind;
namespace control = tamrel::sim::control;
using namespace std::chrono_literals;
using comlib::SweepStep;

// One row of the parameterised sweep test. It holds a label, the step function under test, the
// index already taken, and the index and centre frequency expected next.
struct NextCase {
    const char* name;
    SweepStep (*next)(std::uint32_t);
    std::uint32_t taken;
    std::uint32_t index;
    std::uint32_t centre;
};

class SweepNextTest : public ::testing::TestWithParam<NextCase> {};

TEST_P(SweepNextTest, StepsAndWrapsAtTheEndOfTheBand) {
    const NextCase& c = GetParam();
    const SweepStep next = c.next(c.taken);
    EXPECT_EQ(next.index, c.index) << c.name;
    EXPECT_EQ(next.centre, c.centre) << c.name;
}

// These adapters give each sweep function the one-argument shape NextCase::next needs. The first
// generation takes a flag for the 24 MHz band, and the second generation takes fixed band
// arguments and a hardware variant.
SweepStep first_8(std::uint32_t i) { return comlib::first_sweep_next(i, false); }
SweepStep first_24(std::uint32_t i) { return comlib::first_sweep_next(i, true); }
SweepStep second_v1(std::uint32_t k) { return comlib::second_sweep_next(k, 48'000'000, 960'000'000, 1); }
SweepStep second_v2(std::uint32_t k) { return comlib::second_sweep_next(k, 48'000'000, 960'000'000, 2); }

// The rows trace simple ladders: 8 MHz centres are 34 MHz plus 8 MHz per index (119 gives 986
// MHz), and 24 MHz centres are 42 plus 24 (39 gives 978). Variant 1 runs 72 plus 48 (18 gives
// 936), and variant 2 runs 76 plus 56 (15 gives 916). Past the last index each wraps to 0, and so
// does a counter far beyond the band.
INSTANTIATE_TEST_SUITE_P(
    Bands, SweepNextTest,
    ::testing::Values(NextCase{"8 MHz first step", first_8, 0, 1, 42'000'000},
                      NextCase{"8 MHz last centre", first_8, 118, 119, 986'000'000},
                      NextCase{"8 MHz wraps", first_8, 119, 0, 34'000'000},
                      NextCase{"24 MHz first step", first_24, 0, 1, 66'000'000},
                      NextCase{"24 MHz last centre", first_24, 38, 39, 978'000'000},
                      NextCase{"24 MHz wraps", first_24, 39, 0, 42'000'000},
                      NextCase{"variant 1 first step", second_v1, 0, 1, 120'000'000},
                      NextCase{"variant 1 last centre", second_v1, 17, 18, 936'000'000},
                      NextCase{"variant 1 wraps", second_v1, 18, 0, 72'000'000},
                      NextCase{"variant 2 first step", second_v2, 0, 1, 132'000'000},
                      NextCase{"variant 2 last centre", second_v2, 14, 15, 916'000'000},
                      NextCase{"variant 2 wraps", second_v2, 15, 0, 76'000'000},
                      NextCase{"a step counter far beyond the band", first_8, 4'000'000'000U, 0, 34'000'000}));

class FullBandTest : public RecordTest {
protected:
    // This is a reference to the session's live sweep counter, so a test can jump the sweep to
    // near the band's end.
    std::atomic<unsigned>& step() { return comlib::parts_of(*session_).engine.preview.full_band_segment; }

    // The payload is read as a 32-bit value in host byte order, and any payload not exactly four
    // bytes long reads as 0.
    std::uint32_t u32_of(const ReceivedPacket& p) {
        std::uint32_t value = 0;
        if (p.payload.size() == 4) std::memcpy(&value, p.payload.data(), 4);
        return value;
    }

    // This collects the index carried by each step packet under the given command, in the order
    // the packets were received.
    std::vector<std::uint32_t> steps_sent(std::uint32_t row) {
        std::vector<std::uint32_t> steps;
        for (const ReceivedPacket& p : packets()) {
            if (p.cmd == row && p.rw == TM_RW_FULLBAND_STEP) steps.push_back(u32_of(p));
        }
        return steps;
    }
};

TEST_F(FullBandTest, TheFirstGenerationSweepsTheBandAndWrapsToItsFirstCentre) {
    open_connected(DeviceKind::first_generation);
    run(u"fullbandpreview 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_FULL_BAND_PREVIEW);
    // Request 0 starts the sweep at index 0. The start packet carries four zero bytes, and the
    // board is tuned to 34 MHz.
    run(u"fullbandrequest 0");
    const auto started = wait_packet(TM_CMD_FULLBANDREQUEST, TM_RW_FULLBAND_START, 5s);
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->payload, std::vector<std::uint8_t>(4, 0));
    EXPECT_TRUE(window_.wait_for_text(u"Start Full Band(Center:34000000 Hz)", 0ms));
    EXPECT_EQ(control::capture_settings().center_freq, 34'000'000U);

    // Request 1 advances one step to 42 MHz. It sends a gain packet, and the step's spectrum goes
    // out as one raw packet.
    run(u"fullbandrequest 1");
    EXPECT_TRUE(window_.wait_for_text(u"Center:42000000 Hz", 0ms));
    EXPECT_EQ(control::capture_settings().center_freq, 42'000'000U);
    EXPECT_TRUE(wait_packet(TM_CMD_GAIN_CHANNEL, TM_RW_GAIN, 5s).has_value());
    EXPECT_TRUE(eventually([&] { return count_packets(TM_CMD_FULLBAND_RAW, TM_RW_RAW_FIRST) == 1; }, 5s))
        << "the step's spectrum goes out under 69";

    // With the counter at 118, the next request lands on 119 (986 MHz), and the one after wraps to
    // 0 (34 MHz).
    step().store(118);
    run(u"fullbandrequest 1");
    EXPECT_TRUE(window_.wait_for_text(u"Center:986000000 Hz", 0ms));
    run(u"fullbandrequest 1");
    EXPECT_TRUE(window_.wait_for_text(u"Center:34000000 Hz", 0ms));
    EXPECT_EQ(step().load(), 0U);
    // Each step packet carries the index the step was taken from: 0, then 118 and 119. The start
    // packet has a different kind and is not counted.
    EXPECT_TRUE(eventually([&] { return steps_sent(TM_CMD_FULLBANDREQUEST) == std::vector<std::uint32_t>{0, 118, 119}; }, 5s));
    run(u"fullbandpreview 0");
    EXPECT_TRUE(wait_packet(TM_CMD_PREVIEW_STOP, TM_RW_ACK, 5s).has_value());
}

// Capture bandwidth 1 selects the 24 MHz sweep, so the start is 42 MHz, and from index 38 the next
// centre is 978 MHz.
TEST_F(FullBandTest, AtTwentyFourMegahertzTheSweepStartsAtFortyTwo) {
    open_connected(DeviceKind::first_generation);
    run(u"capturebw 1");
    run(u"fullbandrequest 0");
    EXPECT_TRUE(window_.wait_for_text(u"Start Full Band(Center:42000000 Hz)", 0ms));
    step().store(38);
    run(u"fullbandrequest 1");  // no preview runs: the step sends what the buffer holds, after 3 s
    EXPECT_TRUE(window_.wait_for_text(u"Center:978000000 Hz", 0ms));
}

// "2" and "-1" print nothing and send nothing. A missing, extra or non-numeric argument prints the
// usage text, and no start packet is ever sent.
TEST_F(FullBandTest, OnlyASingleZeroOrOneIsARequest) {
    open_connected(DeviceKind::first_generation);
    window_.clear();
    run(u"fullbandrequest 2");
    run(u"fullbandrequest -1");
    EXPECT_FALSE(window_.wait_until([](const auto& entries) { return !entries.empty(); }, 0ms));
    EXPECT_TRUE(steps_sent(TM_CMD_FULLBANDREQUEST).empty());
    for (const char16_t* line : {u"fullbandrequest", u"fullbandrequest 1 1", u"fullbandrequest x"}) {
        window_.clear();
        run(line);
        EXPECT_TRUE(window_.wait_for_text(u"Usage(read) : fullbandrequest", 0ms)) << platform::to_utf8(line);
    }
    EXPECT_EQ(count_packets(TM_CMD_FULLBANDREQUEST, TM_RW_FULLBAND_START), 0U);
}

TEST_F(FullBandTest, TheSecondGenerationsOffsetAndStepFollowTheHardwareVariant) {
    open_connected(DeviceKind::second_generation);
    for (const auto& [variant, first, second] :
         {std::tuple{1U, 72'000'000U, 120'000'000U}, std::tuple{2U, 76'000'000U, 132'000'000U}}) {
        // The hardware variant is read from the upper 16 bits of PumpFpgaVer. Variants 1 and 2
        // give the 72/120 MHz and 76/132 MHz first centres from the sweep table.
        CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::PumpFpgaVer, variant << 16);
        window_.clear();
        run(u"t2fullbandrequest 0");
        EXPECT_TRUE(window_.wait_for_text(u"Start Full Band(Center:" + std::u16string(platform::from_utf8(std::to_string(first))) + u" Hz)", 0ms));
        // The second generation tunes through the transfer settings' record frequency, not the
        // capture centre.
        EXPECT_EQ(control::transfer_settings().record_freq, first);
        run(u"t2fullbandpreview 1");
        ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_FULL_BAND_PREVIEW);
        run(u"t2fullbandrequest 1");
        EXPECT_EQ(control::transfer_settings().record_freq, second) << "variant " << variant;
        run(u"t2fullbandpreview 0");
    }
    EXPECT_TRUE(wait_packet(TM_CMD_T2FULLBANDREQUEST, TM_RW_FULLBAND_START, 5s).has_value());
    window_.clear();
    // Without an argument the request prints its usage text.
    run(u"t2fullbandrequest");
    EXPECT_TRUE(window_.wait_for_text(u"Usage(read) : t2fullbandrequest", 0ms));
}

}  // namespace
