// The data threads' reports on their way to the reporter: a burst larger than the queue waits for
// room instead of losing reports, order is kept, texts travel by value, and only a reporter that
// never takes makes a report drop (counted).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "comlib/stream/data_events.hpp"

namespace {

using namespace std::chrono_literals;
using comlib::DataEvent;
using comlib::DataEventQueue;

TEST(DataEvents, ABurstLargerThanTheQueueArrivesWholeAndInOrder) {
    // At 1,000 samples per second one block holds 262 seconds: the pop thread posts them at once.
    constexpr std::uint32_t kBurst = 3 * DataEventQueue::kCapacity + 7;
    DataEventQueue queue;
    std::vector<std::uint32_t> taken;
    std::thread reporter([&] {
        DataEvent event;
        while (taken.size() < kBurst) {
            if (queue.take(event, 100ms)) taken.push_back(event.number);
        }
    });
    for (std::uint32_t n = 0; n < kBurst; ++n) {
        DataEvent event;
        event.number = n;
        ASSERT_TRUE(queue.post(event, 30s));
    }
    reporter.join();
    ASSERT_EQ(taken.size(), kBurst);
    for (std::uint32_t n = 0; n < kBurst; ++n) ASSERT_EQ(taken[n], n);
    EXPECT_EQ(queue.dropped(), 0U);
    EXPECT_TRUE(queue.empty());
}

TEST(DataEvents, TextsAreCarriedByValueAndCutAtTheirRoom) {
    DataEventQueue queue;
    DataEvent event;
    std::u16string line = u"$GAIN,TIME,3,GAIN,-10.0,POWER,-42.17\r\n";
    event.line.assign(line);
    event.gps.assign(std::u16string(200, u'x'));
    ASSERT_TRUE(queue.post(event, 0ms));
    line.assign(u"changed after posting");
    DataEvent out;
    ASSERT_TRUE(queue.take(out, 0ms));
    EXPECT_EQ(out.line.view(), u"$GAIN,TIME,3,GAIN,-10.0,POWER,-42.17\r\n");
    EXPECT_EQ(out.gps.view(), std::u16string(DataEvent::kTextUnits, u'x'));
}

TEST(DataEvents, AFullQueueWithNoReporterDropsAfterTheWaitAndCountsIt) {
    DataEventQueue queue;
    for (std::size_t i = 0; i < DataEventQueue::kCapacity; ++i) ASSERT_TRUE(queue.post(DataEvent{}, 0ms));
    EXPECT_FALSE(queue.post(DataEvent{}, 5ms));
    EXPECT_FALSE(queue.post(DataEvent{}, 0ms));
    EXPECT_EQ(queue.dropped(), 2U);
    // A cleared queue takes reports again and hands out nothing of before.
    queue.clear();
    EXPECT_TRUE(queue.empty());
    DataEvent event;
    EXPECT_FALSE(queue.take(event, 0ms));
    event.number = 9;
    EXPECT_TRUE(queue.post(event, 0ms));
    DataEvent out;
    ASSERT_TRUE(queue.take(out, 0ms));
    EXPECT_EQ(out.number, 9U);
}

TEST(DataEvents, WakeEndsATakeThatWouldOtherwiseWaitForAnHour) {
    // Before or during the wait, a wake ends it: the stop of the engine never waits for a
    // report that will not come. (A wake that failed would hang here until the test times out.)
    DataEventQueue queue;
    std::thread waker([&] { queue.wake(); });
    DataEvent event;
    EXPECT_FALSE(queue.take(event, std::chrono::hours(1)));
    waker.join();
}

}  // namespace
