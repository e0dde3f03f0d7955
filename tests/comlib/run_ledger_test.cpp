// What a run lost, counted without a session: the block queue's counts of blocks moved and of
// blocks that found it full, the run ledger that zeroes them at a run's start and keeps them at
// its stop, and the run-losses notice's bytes.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "comlib/stream/block_queue.hpp"
#include "comlib/stream/run_ledger.hpp"

namespace {

using comlib::BlockQueue;
using comlib::RunFigures;
using comlib::RunLedger;

// Fills `queue` to its capacity with blocks of `ring`.
void fill(BlockQueue& queue, std::vector<std::uint8_t>& ring) {
    for (std::size_t i = 0; queue.size() < queue.capacity(); ++i) ASSERT_TRUE(queue.push(&ring[i % ring.size()]));
}

TEST(BlockQueueCounts, ABlockThatFindsTheQueueFullCountsOnceHoweverLongItWaits) {
    std::vector<std::uint8_t> ring(4);
    BlockQueue queue(3);
    EXPECT_TRUE(queue.room_for_next());
    fill(queue, ring);
    EXPECT_EQ(queue.full_blocks(), 0U) << "filling to the brim is no loss";
    for (int look = 0; look < 5; ++look) EXPECT_FALSE(queue.room_for_next());
    EXPECT_EQ(queue.full_blocks(), 1U) << "one block waited, however often it looked";

    queue.pop_front();
    EXPECT_TRUE(queue.room_for_next());
    ASSERT_TRUE(queue.push(&ring[0]));  // that block's turn ends with its push
    EXPECT_FALSE(queue.room_for_next());
    EXPECT_FALSE(queue.room_for_next());
    EXPECT_EQ(queue.full_blocks(), 2U) << "the next block met a full queue too";
    EXPECT_FALSE(queue.push(&ring[1])) << "a push into a full queue still fails";
    EXPECT_EQ(queue.full_blocks(), 2U);
}

TEST(BlockQueueCounts, BlocksTakenOffAreMovedAndClearKeepsTheCountsForTheStoppedRun) {
    std::vector<std::uint8_t> ring(4);
    BlockQueue queue(3);
    fill(queue, ring);
    EXPECT_FALSE(queue.room_for_next());
    queue.pop_front();
    queue.pop_front();
    EXPECT_EQ(queue.moved_blocks(), 2U);
    queue.clear();  // what a stop does
    queue.pop_front();  // nothing left: nothing moved
    EXPECT_EQ(queue.moved_blocks(), 2U);
    EXPECT_EQ(queue.full_blocks(), 1U);

    queue.reset_counts();  // what a capture run's start does
    EXPECT_EQ(queue.moved_blocks(), 0U);
    EXPECT_EQ(queue.full_blocks(), 0U);
    fill(queue, ring);
    EXPECT_FALSE(queue.room_for_next());
    EXPECT_EQ(queue.full_blocks(), 1U) << "a new run's first full turn counts";

    queue.reset_counts(/*count_full=*/false);  // what a play run's start does
    EXPECT_FALSE(queue.room_for_next()) << "still full";
    queue.pop_front();
    ASSERT_TRUE(queue.push(&ring[0]));
    EXPECT_FALSE(queue.room_for_next());
    EXPECT_EQ(queue.full_blocks(), 0U);
    EXPECT_EQ(queue.moved_blocks(), 1U);
}

class Ledger : public ::testing::Test {
protected:
    std::vector<std::uint8_t> ring_ = std::vector<std::uint8_t>(8);
    BlockQueue queue_{4};
    RunLedger ledger_{queue_};
    std::atomic<std::uint64_t> underruns_{0};

    // The counts a run of that many moved, full and underrun events leaves.
    void count(int moved, int full, std::uint64_t underruns) {
        for (int i = 0; i < full; ++i) {
            fill(queue_, ring_);
            EXPECT_FALSE(queue_.room_for_next());
            queue_.pop_front();
            --moved;
            ASSERT_TRUE(queue_.push(&ring_[0]));
        }
        queue_.clear();
        for (int i = 0; i < moved; ++i) {
            ASSERT_TRUE(queue_.push(&ring_[0]));
            queue_.pop_front();
        }
        underruns_.fetch_add(underruns);
    }
};

TEST_F(Ledger, BeforeTheFirstRunThereIsNone) {
    EXPECT_EQ(ledger_.current(), RunFigures{});
    EXPECT_EQ(ledger_.last_ended(), RunFigures{});
    EXPECT_EQ(ledger_.end(), RunFigures{}) << "ending no run changes nothing";
}

TEST_F(Ledger, ARunCountsFromZeroAndKeepsWhatItEndedWith) {
    ledger_.begin(TM_RUN_RECORD);
    EXPECT_EQ(ledger_.current(), (RunFigures{TM_RUN_RECORD, true, 1, 0, 0, 0, 0}));
    ledger_.note_fifo_overflows(6);
    count(/*moved=*/5, /*full=*/2, /*underruns=*/3);  // play's pop side is not this run's
    EXPECT_EQ(ledger_.current(), (RunFigures{TM_RUN_RECORD, true, 1, 6, 2, 0, 5}));

    const RunFigures ended = ledger_.end();
    EXPECT_EQ(ended, (RunFigures{TM_RUN_RECORD, false, 1, 6, 2, 0, 5}));
    EXPECT_EQ(ledger_.current(), ended);
    EXPECT_EQ(ledger_.last_ended(), ended);
    // Whatever moves the counts after the stop, the stopped run reads as it ended.
    count(4, 1, 7);
    ledger_.note_fifo_overflows(8);
    EXPECT_EQ(ledger_.current(), ended);

    underruns_.store(9);  // an earlier play's
    ledger_.begin(TM_RUN_PLAY, &underruns_);
    EXPECT_EQ(ledger_.current(), (RunFigures{TM_RUN_PLAY, true, 2, 0, 0, 0, 0})) << "all zeroed";
    EXPECT_EQ(ledger_.last_ended(), ended) << "until this run ends";
    count(3, 1, 4);
    EXPECT_EQ(ledger_.current(), (RunFigures{TM_RUN_PLAY, true, 2, 0, 0, 4, 3}))
        << "in play a full queue is the board setting the pace, not a loss";
    EXPECT_EQ(ledger_.end(), (RunFigures{TM_RUN_PLAY, false, 2, 0, 0, 4, 3}));
    EXPECT_EQ(ledger_.last_ended().number, 2U);
}

TEST(RunKinds, EachStreamingModeIsARunOfItsKind) {
    const std::pair<TmMode_e, TmRunKind_e> cases[] = {
        {TM_MODE_RECORD, TM_RUN_RECORD},
        {TM_MODE_RECORD_PREVIEW, TM_RUN_RECORD_PREVIEW},
        {TM_MODE_FULL_BAND_PREVIEW, TM_RUN_FULL_BAND_PREVIEW},
        {TM_MODE_PLAY, TM_RUN_PLAY},
        {TM_MODE_INIT, TM_RUN_NONE},
        {TM_MODE_HDRADIO, TM_RUN_NONE},
    };
    for (const auto& [mode, kind] : cases) EXPECT_EQ(comlib::run_kind_of(mode), kind) << mode;
}

TEST(RunLossesNotice, IsFortyLittleEndianBytesInTheDocumentedOrder) {
    const RunFigures figures{TM_RUN_FULL_BAND_PREVIEW, false, 0x01020304U, 0x1112131415161718ULL, 0x21, 0x31, 0x4142};
    const std::array<std::uint8_t, TM_RUN_LOSSES_SIZE> expected = {
        3,    0,    0,    0,                                 // kind
        0x04, 0x03, 0x02, 0x01,                              // run number
        0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11,      // FIFO overflows
        0x21, 0,    0,    0,    0,    0,    0,    0,         // queue-full blocks
        0x31, 0,    0,    0,    0,    0,    0,    0,         // play underruns
        0x42, 0x41, 0,    0,    0,    0,    0,    0,         // blocks moved
    };
    EXPECT_EQ(comlib::encode_run_losses(figures), expected);
}

}  // namespace
