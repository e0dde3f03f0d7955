// Values the running board reports, set through the control interface, and outputs the session
// drives, read back through it; the trigger input's latch on both generations.

#include <functional>
#include <limits>
#include <vector>

#include "sim_fixture.hpp"

namespace tamrel::test {
namespace {

using api::DeviceKind;

// The trigger input as the session sees it on each generation: GetTriggerInLevel on the first,
// Tm2GetTriggerInLevel on the second, SetTriggerInLevel on both.
class TriggerInput : public SimTest, public ::testing::WithParamInterface<DeviceKind> {
protected:
    // Runs the base setup first, then opens a fresh board of the parameter's generation, so every
    // case starts with the latch low and a board that is open.
    void SetUp() override {
        SimTest::SetUp();
        open_fresh(GetParam());
    }
    // The returned name must match the operation string the call log records and fail_next
    // targets; a wrong name would make those checks miss the generation's getter.
    const char* getter_name() const {
        return GetParam() == DeviceKind::first_generation ? "GetTriggerInLevel"
                                                          : "Tm2GetTriggerInLevel";
    }
    // The status of the generation's read, `level` written only on success.
    unsigned read(unsigned& level) const {
        return GetParam() == DeviceKind::first_generation ? api_.GetTriggerInLevel(level)
                                                          : api_.Tm2GetTriggerInLevel(level);
    }
    // The seed makes an unwritten output show up as a mismatch instead of passing as zero; a
    // failed read is reported, and the seed is then returned.
    unsigned level() const {
        unsigned value = 0xDEADBEEF;
        EXPECT_EQ(read(value), 0U);
        return value;
    }
};

// Each step acts, then the level is checked twice through the session and once on the board, so
// any step that moved the latch is caught.
TEST_P(TriggerInput, AnEdgeIsHeldUntilTheSessionRearmsIt) {
    struct Step {
        const char* what;
        std::function<unsigned()> act;
        unsigned level;  // read twice after the step: reading never clears the latch
    };
    // Returns 0 so an edge fits Step::act, whose result the loop requires to be 0.
    const auto edge = [] {
        sim::control::raise_trigger();
        return 0U;
    };
    // The value is captured by copy, so each step's closure keeps the level it was built with.
    const auto write = [this](unsigned value) {
        return [this, value] { return api_.SetTriggerInLevel(value); };
    };
    // Reopening the board is expected to drop the latch; the last step checks for 0 after a
    // latched 1.
    const auto fresh_board = [this] {
        open_fresh(GetParam());
        return 0U;
    };
    const std::vector<Step> steps = {
        {"a fresh board", [] { return 0U; }, 0},
        {"an edge", edge, 1},
        {"another edge while high", edge, 1},
        {"rearmed", write(0), 0},
        {"rearmed again while low", write(0), 0},
        {"the next edge", edge, 1},
        {"rearmed", write(0), 0},
        {"set by hand", write(1), 1},
        {"an edge while set", edge, 1},
        {"a reset", fresh_board, 0},
    };
    // For example, "another edge while high" still reads 1, because the latch only holds a high
    // level; only write(0) brings it back to 0.
    for (const Step& step : steps) {
        ASSERT_EQ(step.act(), 0U) << step.what;
        EXPECT_EQ(level(), step.level) << step.what;
        EXPECT_EQ(level(), step.level) << step.what << " (read again)";
        EXPECT_EQ(sim::control::readings().trigger_in_level, step.level) << step.what;
    }
}

// Any value above 1 is refused, and the latched 1 must survive each refusal, including the largest
// unsigned value.
TEST_P(TriggerInput, ARefusedOrFailedRearmLeavesTheLevelHigh) {
    sim::control::raise_trigger();
    for (const unsigned value : {2U, 255U, std::numeric_limits<unsigned>::max()}) {
        EXPECT_EQ(api_.SetTriggerInLevel(value), api::status_invalid_argument) << value;
        EXPECT_EQ(level(), 1U) << value;
    }

    // One injected device error on the rearm must leave the latch high, just as a refused value
    // does.
    ASSERT_TRUE(sim::control::fail_next("SetTriggerInLevel", 1, api::status_device_error).ok());
    EXPECT_EQ(api_.SetTriggerInLevel(0), api::status_device_error);
    EXPECT_EQ(level(), 1U);
    // An injected timeout on the getter must leave the caller's variable at 7, which confirms the
    // output is written only on success.
    ASSERT_TRUE(sim::control::fail_next(getter_name(), 1, api::status_timeout).ok());
    unsigned untouched = 7;
    EXPECT_EQ(read(untouched), api::status_timeout);
    EXPECT_EQ(untouched, 7U);

    // Closed, the board refuses the rearm; an edge still reaches the latch and waits there.
    ASSERT_EQ(GetParam() == DeviceKind::first_generation ? api_.Close() : api_.Tm2Close(), 0U);
    // While closed, both the rearm and the read report status_not_open.
    EXPECT_EQ(api_.SetTriggerInLevel(0), api::status_not_open);
    EXPECT_EQ(read(untouched), api::status_not_open);
    // This edge arrives while the session is closed; after reopening, the read still sees 1.
    sim::control::raise_trigger();
    ASSERT_EQ(GetParam() == DeviceKind::first_generation ? api_.Open(0) : api_.Tm2Open(0), 0U);
    EXPECT_EQ(level(), 1U);
    EXPECT_EQ(api_.SetTriggerInLevel(0), 0U);
    EXPECT_EQ(level(), 0U);
}

// A level() read and two rearms give three log entries. raise_trigger is a control call and is not
// logged, while the refused value 9 is still logged with its argument.
TEST_P(TriggerInput, TheRearmAndTheReadAreLogged) {
    sim::control::raise_trigger();
    ASSERT_EQ(level(), 1U);
    ASSERT_EQ(api_.SetTriggerInLevel(0), 0U);
    EXPECT_EQ(api_.SetTriggerInLevel(9), api::status_invalid_argument);
    const std::vector<sim::CallRecord> calls = sim::control::calls();
    ASSERT_EQ(calls.size(), 3U);
    EXPECT_EQ(calls[0].operation, getter_name());
    EXPECT_EQ(calls[0].arguments, "");
    EXPECT_EQ(calls[1].operation, "SetTriggerInLevel");
    EXPECT_EQ(calls[1].arguments, "level=0");
    EXPECT_EQ(calls[2].operation, "SetTriggerInLevel");
    EXPECT_EQ(calls[2].arguments, "level=9");
}

// KindName names each instance after its generation.
INSTANTIATE_TEST_SUITE_P(Generations, TriggerInput,
                         ::testing::Values(DeviceKind::first_generation,
                                           DeviceKind::second_generation),
                         KindName{});

// Values are set through the control interface and read back through the session; the negative
// gain checks that the signed short survives the round trip.
TEST_F(SimTest, SecondGenerationReportsGainTriggerAndFifoAsSet) {
    open_fresh(DeviceKind::second_generation);
    sim::control::set_capture_gain(-125);
    sim::control::set_trigger_in_level(1);
    // 3U << 20 is 3,145,728 bytes.
    sim::control::set_fifo_level(3U << 20);

    short gain = 0;
    unsigned level = 0;
    unsigned fifo = 0;
    ASSERT_EQ(api_.Tm2RecordGetGain(gain), 0U);
    ASSERT_EQ(api_.Tm2GetTriggerInLevel(level), 0U);
    ASSERT_EQ(api_.GetFifo(fifo), 0U);
    EXPECT_EQ(gain, -125);
    EXPECT_EQ(level, 1U);
    EXPECT_EQ(fifo, 3U << 20);

    sim::control::set_trigger_in_level(0);
    ASSERT_EQ(api_.Tm2GetTriggerInLevel(level), 0U);
    EXPECT_EQ(level, 0U);
}

// Before anything is set, the session's DMA speed must equal the board's default, and that default
// is nonzero.
TEST_F(SimTest, FirstGenerationReportsGainDmaSpeedAndFifoAsSet) {
    open_fresh(DeviceKind::first_generation);
    unsigned speed = 0;
    ASSERT_EQ(api_.GetDMASpeed(speed), 0U);
    EXPECT_EQ(speed, sim::control::readings().dma_speed);
    EXPECT_NE(speed, 0U);

    sim::Readings readings;
    readings.capture_gain = 253;
    readings.dma_speed = 212;
    readings.fifo_bytes = 4096;
    // set_readings replaces gain, speed and FIFO level together; set_dma_speed later changes only
    // the speed.
    sim::control::set_readings(readings);

    short gain = 0;
    unsigned fifo = 0;
    ASSERT_EQ(api_.CaptureGetGain(gain), 0U);
    ASSERT_EQ(api_.GetDMASpeed(speed), 0U);
    ASSERT_EQ(api_.GetFifo(fifo), 0U);
    EXPECT_EQ(gain, 253);
    EXPECT_EQ(speed, 212U);
    EXPECT_EQ(fifo, 4096U);

    sim::control::set_dma_speed(99);
    ASSERT_EQ(api_.GetDMASpeed(speed), 0U);
    EXPECT_EQ(speed, 99U);
}

TEST_F(SimTest, CapturedGainCompensationIsKeptAsAppliedAndABadBandwidthRefused) {
    open_fresh(DeviceKind::first_generation);
    // A fresh board holds no compensation yet.
    EXPECT_FALSE(sim::control::outputs().captured_gain.has_value());

    // After two applied calls, only the second one's values are kept, while the count records
    // both.
    ASSERT_EQ(api_.PlaySetCapturingGainOrSetCapturedGain(1, 253, 250), 0U);
    ASSERT_EQ(api_.PlaySetCapturingGainOrSetCapturedGain(0, -40, 250), 0U);
    sim::Outputs out = sim::control::outputs();
    ASSERT_TRUE(out.captured_gain.has_value());
    EXPECT_EQ(*out.captured_gain, (sim::CapturedGainCompensation{0, -40, 250}));
    EXPECT_EQ(out.captured_gain_count, 2U);

    // A first argument of 2 is refused, and the whole outputs record, count included, must stay
    // unchanged.
    EXPECT_EQ(api_.PlaySetCapturingGainOrSetCapturedGain(2, 10, 250),
              api::status_invalid_argument);
    EXPECT_EQ(sim::control::outputs(), out);
}

// Slots 0 to 3 are accepted; 4 is refused and leaves the last accepted slot, 3, in place.
TEST_F(SimTest, ImageLoadAcceptsTheFourSlotsOnly) {
    open_fresh(DeviceKind::first_generation);
    ASSERT_EQ(api_.SetImageType(0), 0U);
    EXPECT_EQ(sim::control::outputs().image_type, 0U);
    ASSERT_EQ(api_.SetImageType(3), 0U);
    EXPECT_EQ(sim::control::outputs().image_type, 3U);
    EXPECT_EQ(api_.SetImageType(4), api::status_invalid_argument);
    EXPECT_EQ(sim::control::outputs().image_type, 3U);
}

}  // namespace
}  // namespace tamrel::test
