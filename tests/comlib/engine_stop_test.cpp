// Stopping the data threads when one of them hangs in its transfer (a drive that no longer
// writes): the stop gives up after the slow-stop time and tells the host, so the console is
// never held for ever; nothing new starts over the ring while the thread still uses it, and a
// later stop finishes the job once the thread has ended.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "comlib/session/session_parts.hpp"
#include "session_fixture.hpp"

namespace {

using namespace std::chrono_literals;

// Queues a block every turn while there is room.
class EndlessSource final : public comlib::BlockSource {
public:
    bool fill(std::uint8_t* block) override {
        block[0] = 1;
        return true;
    }
};

// A pop side whose first block never finishes until the test lets it: it does not look at the
// run flag, as a write into a hung drive would not.
class HungSink final : public comlib::BlockSink, public comlib::EventHandler {
public:
    bool drain(std::uint8_t*) override {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        return true;
    }
    void handle(const comlib::DataEvent&) override {}
    bool wait_entered() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [this] { return entered_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
};

// The engine and the halves its threads use. Whatever a test asserts, TearDown lets every hung
// thread go and stops the engine before the halves go out of scope.
class EngineStop : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ASSERT_TRUE(engine().has_ring() || engine().allocate_ring());
    }
    void TearDown() override {
        sink_.release();
        other_sink_.release();
        engine().set_slow_stop_ms(10'000);
        (void)engine().stop();
        engine().queue().clear();
        SessionTest::TearDown();
    }
    comlib::Engine& engine() { return comlib::parts_of(*session_).engine; }

    // Launches over sink_, which hangs in its first block until released, and waits until it does.
    void launch_hung() {
        ASSERT_TRUE(engine().launch(source_, sink_, sink_));
        ASSERT_TRUE(sink_.wait_entered());
    }

    EndlessSource source_;
    HungSink sink_;
    EndlessSource other_source_;
    HungSink other_sink_;
};

TEST_F(EngineStop, AStopGivesUpOnAHungThreadAndALaterStopFinishesIt) {
    engine().set_slow_stop_ms(50);
    ASSERT_NO_FATAL_FAILURE(launch_hung());
    EXPECT_FALSE(engine().stop()) << "the stop waited for a thread that cannot end";
    EXPECT_TRUE(window_.wait_for_text(u"Data threads still busy: the board or the drive does not answer", 0ms));
    EXPECT_TRUE(engine().threads_running());
    other_sink_.release();
    EXPECT_FALSE(engine().launch(other_source_, other_sink_, other_sink_)) << "a launch over a ring still in use";
    EXPECT_TRUE(window_.wait_for_text(u"Data threads still busy: nothing starts until they end", 0ms));

    sink_.release();
    engine().set_slow_stop_ms(10'000);
    EXPECT_TRUE(engine().stop());
    EXPECT_FALSE(engine().threads_running());
    engine().queue().clear();
    ASSERT_TRUE(engine().launch(other_source_, other_sink_, other_sink_)) << "the engine is whole again";
    EXPECT_TRUE(engine().stop());
}

TEST_F(EngineStop, AStopAtShutDownWaitsForAHungThreadAndSaysSo) {
    engine().set_slow_stop_ms(50);
    ASSERT_NO_FATAL_FAILURE(launch_hung());
    std::atomic<bool> joined{false};
    std::thread stopper([&] {
        engine().signal_stop();
        engine().join();
        joined.store(true);
    });
    EXPECT_TRUE(window_.wait_for_text(u"Data threads still busy: waiting for the board and the drive", 10s));
    EXPECT_FALSE(joined.load()) << "the join returned while a thread still used the ring";
    sink_.release();
    stopper.join();
    EXPECT_TRUE(joined.load());
    EXPECT_FALSE(engine().threads_running());
}

TEST_F(EngineStop, AThreadThatEndsInTimeIsNotTold) {
    sink_.release();
    ASSERT_NO_FATAL_FAILURE(launch_hung());
    EXPECT_TRUE(engine().stop());
    for (const std::u16string& line : window_.texts_of()) {
        EXPECT_FALSE(line.starts_with(u"Data threads still busy")) << platform::to_utf8(line);
    }
}

}  // namespace
