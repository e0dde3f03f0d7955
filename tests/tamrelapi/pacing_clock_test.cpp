// The clock of a paced run: the samples due at a time are rounded down and capped, the time a
// count is due is rounded up and a microsecond later (so a wake-up then finds the samples there),
// and a pace that is not above 0 or a count an hour or more away is never due.

#include "tamrelapi/sim/pacing_clock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ratio>
#include <type_traits>

namespace tamrel::test {
namespace {

using sim::PacingClock;
using sim::samples_due_at;
using sim::time_samples_due;
using namespace std::chrono_literals;

// A base well after the clock's epoch, so times before it can be formed too.
const PacingClock::time_point kBase = PacingClock::time_point{} + 1000h;
constexpr PacingClock::time_point kNever = PacingClock::time_point::max();

TEST(PacingClock, NoSamplesAreDueAtOrBeforeTheBase) {
    EXPECT_EQ(samples_due_at(kBase, kBase, 1000, 1.0), 0U);
    EXPECT_EQ(samples_due_at(kBase, kBase - 1s, 1000, 1.0), 0U);
}

TEST(PacingClock, SamplesDueAreElapsedTimesRateTimesFactorRoundedDown) {
    EXPECT_EQ(samples_due_at(kBase, kBase + 1s, 1000, 1.0), 1000U);
    EXPECT_EQ(samples_due_at(kBase, kBase + 1s, 1000, 2.5), 2500U);
    EXPECT_EQ(samples_due_at(kBase, kBase + 1500us, 1000, 1.0), 1U);
    EXPECT_EQ(samples_due_at(kBase, kBase + 999us, 1000, 1.0), 0U);
}

TEST(PacingClock, SamplesDueAreCappedAtTwoToThe52) {
    EXPECT_EQ(samples_due_at(kBase, kBase + 100h, 4'000'000'000U, 1e9), std::uint64_t{1} << 52);
}

TEST(PacingClock, ACountIsDueRoundedUpAndAMicrosecondLater) {
    static_assert(std::is_same_v<PacingClock::period, std::nano>);
    // 3 samples at 7 a second: 428'571'428.57... ns, rounded up.
    EXPECT_EQ(time_samples_due(kBase, 3, 7, 1.0), kBase + 428'571'429ns + 1us);
    EXPECT_EQ(time_samples_due(kBase, 1000, 1000, 1.0), kBase + 1s + 1us);
    EXPECT_EQ(time_samples_due(kBase, 1000, 1000, 4.0), kBase + 250ms + 1us);
    EXPECT_EQ(time_samples_due(kBase, 0, 1000, 1.0), kBase + 1us);
}

TEST(PacingClock, AWakeUpAtTheDueTimeFindsTheSamplesDue) {
    for (const std::uint64_t samples : {1U, 3U, 7U, 999U, 123'457U}) {
        for (const double factor : {1.0, 0.3, 20.0}) {
            const PacingClock::time_point due =
                time_samples_due(kBase, samples, 70'000'000U / 7, factor);
            EXPECT_GE(samples_due_at(kBase, due, 70'000'000U / 7, factor), samples)
                << samples << " at factor " << factor;
        }
    }
}

TEST(PacingClock, APaceNotAbove0IsNeverDue) {
    EXPECT_EQ(time_samples_due(kBase, 1, 0, 1.0), kNever);
    EXPECT_EQ(time_samples_due(kBase, 1, 1000, 0.0), kNever);
    EXPECT_EQ(time_samples_due(kBase, 1, 1000, -1.0), kNever);
}

TEST(PacingClock, ACountAnHourOrMoreAwayIsNeverDue) {
    EXPECT_EQ(time_samples_due(kBase, 3599, 1, 1.0), kBase + 3599s + 1us);
    EXPECT_EQ(time_samples_due(kBase, 3600, 1, 1.0), kNever);
    EXPECT_EQ(time_samples_due(kBase, 1, 1000, 1e-7), kNever);
}

}  // namespace
}  // namespace tamrel::test
