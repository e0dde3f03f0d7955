// The capture FIFO's overflows, as the board counts them: one per episode in which the full FIFO
// lost samples, ended by a read that makes room; per run in the statistics, and across runs in
// GetFifoOverflow's free-running count, which only a reset clears.
//
// Every run here is bounded by a run limit, so the samples that arrive, and with them the
// overflows, do not depend on how fast the test runs.

#include "capture_support.hpp"
#include "sim_fixture.hpp"

namespace tamrel::test {
namespace {

using api::DeviceKind;

constexpr api::CapturePacing kFast{false, 20.0};
constexpr std::uint64_t kFifo = 64U << 10;

class FifoOverflow : public SimTest, public ::testing::WithParamInterface<DeviceKind> {
protected:
    void SetUp() override {
        SimTest::SetUp();
        open_fresh(GetParam());
        sim::control::set_capture_content(sim::CaptureContent::counter);
        sim::control::set_capture_fifo_capacity(kFifo);
        ASSERT_TRUE(sim::control::set_capture_pacing(kFast).ok());
        // Nothing is produced until a step lets it.
        sim::control::set_capture_run_limit(0);
    }
    DeviceKind kind() const { return GetParam(); }

    // Lets the run produce up to `limit` bytes in all and waits until it has.
    static void produce_up_to(std::uint64_t limit) {
        sim::control::set_capture_run_limit(limit);
        ASSERT_TRUE(eventually([&] { return sim::control::capture_stats().produced == limit; }));
    }

    unsigned board_count() {
        unsigned count = 0xDEADBEEF;
        EXPECT_EQ(api_.GetFifoOverflow(count), 0U);
        return count;
    }
};

TEST_P(FifoOverflow, CountsEachEpisodeOnceUntilAReadMakesRoom) {
    ASSERT_EQ(start_capture(kind()), 0U);
    struct Step {
        const char* what;
        std::uint64_t limit;      // bytes the run has produced after the step
        unsigned read_before;     // bytes read before the step
        std::uint64_t overflows;  // the run's overflows after it
        std::uint64_t lost;
    };
    const Step steps[] = {
        {"filling the FIFO loses nothing", kFifo, 0, 0, 0},
        {"the full FIFO begins to lose", kFifo + 4096, 0, 1, 4096},
        {"losing more is the same overflow", kFifo + 12288, 0, 1, 12288},
        {"after a read made room, a new one", 2 * kFifo + 12288 + 4096, unsigned{kFifo}, 2, 16384},
        {"a read that leaves room ends it too", 2 * kFifo + 24576, 4096, 3, 20480},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.read_before > 0) {
            ASSERT_EQ(read_block(kind(), step.read_before).size(), step.read_before);
        }
        produce_up_to(step.limit);
        const sim::CaptureStats stats = sim::control::capture_stats();
        EXPECT_EQ(stats.overflows, step.overflows);
        EXPECT_EQ(stats.lost, step.lost);
        EXPECT_EQ(board_count(), step.overflows);
        EXPECT_TRUE(stats_add_up(stats));
    }
}

TEST_P(FifoOverflow, ARunCountsAfreshWhileTheBoardsCountGoesOnUntilAReset) {
    ASSERT_EQ(start_capture(kind()), 0U);
    produce_up_to(kFifo + 4096);
    ASSERT_EQ(sim::control::capture_stats().overflows, 1U);
    ASSERT_EQ(stop_capture(kind()), 0U);
    EXPECT_EQ(sim::control::capture_stats().overflows, 1U) << "kept after the stop";

    sim::control::set_capture_run_limit(0);
    ASSERT_EQ(start_capture(kind()), 0U);
    EXPECT_EQ(sim::control::capture_stats().overflows, 0U) << "a new run";
    EXPECT_EQ(board_count(), 1U) << "no start clears the board's count";
    produce_up_to(kFifo + 4096);
    EXPECT_EQ(sim::control::capture_stats().overflows, 1U);
    EXPECT_EQ(board_count(), 2U);

    open_fresh(kind());
    EXPECT_EQ(board_count(), 0U) << "a reset clears it";
}

TEST_P(FifoOverflow, UnpacedTheFifoNeverOverflows) {
    sim::control::set_capture_run_limit(std::nullopt);
    ASSERT_TRUE(sim::control::set_capture_pacing(api::CapturePacing{true, 1.0}).ok());
    ASSERT_EQ(start_capture(kind()), 0U);
    for (int block = 0; block < 8; ++block) ASSERT_EQ(read_block(kind(), unsigned{kFifo}).size(), kFifo);
    EXPECT_EQ(sim::control::capture_stats().overflows, 0U);
    EXPECT_EQ(board_count(), 0U);
}

INSTANTIATE_TEST_SUITE_P(Generations, FifoOverflow,
                         ::testing::Values(DeviceKind::first_generation, DeviceKind::second_generation),
                         KindName{});

}  // namespace
}  // namespace tamrel::test
