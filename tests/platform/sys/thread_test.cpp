/*
 * Tests the named Thread wrapper and Event. Thread::start returns a result holding the thread,
 * while start_or_empty returns a Thread that is not joinable when starting fails. The tests cover
 * timed waits and timed joins, joining in the destructor and in move assignment, name truncation,
 * and manual-reset and automatic-reset events. Bodies block on an Event with long timeouts, so a
 * missed release makes a body end late instead of hanging for ever.
 */
#include "platform/sys/event.hpp"
#include "platform/sys/thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>

namespace {

using platform::Event;
using platform::Thread;

TEST(Thread, WaitWithTimeoutOnAThreadThatDoesNotEnd) {
    Event release;
    // The 60-second wait keeps the thread running until release is set.
    auto started = Thread::start("stuck", [&release] { release.wait_for(60'000); });
    ASSERT_TRUE(started.ok()) << started.status().describe();
    Thread thread = std::move(started.value());

    EXPECT_FALSE(thread.wait_for(50));  // still blocked: the wait gives up
    EXPECT_FALSE(thread.finished());
    EXPECT_TRUE(thread.joinable());

    release.set();
    EXPECT_TRUE(thread.wait_for(10'000));
    EXPECT_TRUE(thread.finished());
    thread.join();
    EXPECT_FALSE(thread.joinable());
    EXPECT_TRUE(thread.wait_for(0));  // a joined (or never started) thread counts as ended
}

TEST(Thread, JoinWithinJoinsOnlyAThreadThatEndedInTime) {
    Event release;
    // A failed start shows here only as a Thread that is not joinable.
    Thread thread = Thread::start_or_empty("held", [&release] { release.wait_for(60'000); });
    ASSERT_TRUE(thread.joinable());
    EXPECT_FALSE(thread.join_within(20));  // still running: kept for a later join
    EXPECT_TRUE(thread.joinable());
    release.set();
    EXPECT_TRUE(thread.join_within(10'000));
    EXPECT_FALSE(thread.joinable());
    EXPECT_TRUE(thread.join_within(0));  // nothing left to join
}

TEST(Thread, DestructorJoinsSoTheBodyNeverOutlivesItsData) {
    std::atomic<int> value{0};
    {
        // go is declared before the thread, so it is destroyed after the thread's destructor has
        // joined, and the body never waits on a destroyed Event.
        Event go;
        auto thread = Thread::start("writer", [&] {
            go.wait_for(10'000);
            value.store(42);
        });
        ASSERT_TRUE(thread.ok());
        go.set();
    }  // ~Thread joins here
    EXPECT_EQ(value.load(), 42);
}

TEST(Thread, BodyRunsUnderItsName) {
    char name[32] = {};
    auto thread = Thread::start("console-thread-long-name",
                                [&name] { pthread_getname_np(pthread_self(), name, sizeof name); });
    ASSERT_TRUE(thread.ok());
    thread->join();
    EXPECT_STREQ(name, "console-thread-");  // cut to the 15 bytes the kernel keeps
}

TEST(Thread, MoveAssignmentJoinsTheThreadItReplaces) {
    std::atomic<bool> first_done{false};
    auto first = Thread::start("first", [&] { first_done = true; });
    ASSERT_TRUE(first.ok());
    Thread holder = std::move(first.value());
    auto second = Thread::start("second", [] {});
    ASSERT_TRUE(second.ok());
    // The assignment joins the first thread before taking the second, so first_done is already
    // true on the next line.
    holder = std::move(second.value());
    EXPECT_TRUE(first_done.load());
    holder.join();
}

TEST(Event, ManualResetReleasesEveryWaiterUntilReset) {
    Event event(Event::Reset::manual);
    std::atomic<int> released{0};
    // Each waiter counts only when its wait ends because the event was set, not on timeout.
    auto a = Thread::start("wait-a", [&] { if (event.wait_for(10'000)) ++released; });
    auto b = Thread::start("wait-b", [&] { if (event.wait_for(10'000)) ++released; });
    ASSERT_TRUE(a.ok() && b.ok());
    event.set();
    a->join();
    b->join();
    EXPECT_EQ(released.load(), 2);
    EXPECT_TRUE(event.is_set());
    event.reset();
    // After reset, a manual event stays unset, so the wait runs out its 10 ms.
    EXPECT_FALSE(event.wait_for(10));
}

TEST(Event, AutomaticResetIsConsumedByOneWait) {
    Event event(Event::Reset::automatic);
    event.set();
    // A zero timeout returns at once; the successful wait uses up the automatic event's set state.
    EXPECT_TRUE(event.wait_for(0));
    EXPECT_FALSE(event.is_set());
    EXPECT_FALSE(event.wait_for(10));
}

}  // namespace
