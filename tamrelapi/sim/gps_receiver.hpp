#pragma once
// The GPS receiver wired to the second-generation board: what it has sent into the board's GPS
// text FIFO. It runs on no thread of its own. Whenever the session asks the board for GPS text,
// deliver() first feeds the FIFO with what the receiver would have sent since the last delivery:
// the sentences of every whole second that began since then, by the receiver's clock, at most the
// latest kCatchUpSeconds of them (a long idle spell does not flood the board). The first delivery
// after a reset or a change of source feeds the current second's, so a session that checks the
// count once at open finds text waiting. A clock that went back starts over at its current
// second.
//
// The clock is UTC by the system clock, or a time a test fixes and moves by hand.
//
// Thread-safety: every member may be called from any thread. deliver() holds the receiver's lock
// while it feeds the FIFO, so deliveries reach the FIFO whole and in time order; the FIFO takes
// only its own lock and calls nothing, so the order receiver-then-FIFO cannot deadlock.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "tamrelapi/sim/gps_source.hpp"
#include "tamrelapi/sim/gps_text.hpp"

namespace tamrel::sim {

class GpsReceiver {
public:
    static constexpr int kCatchUpSeconds = 10;
    using TimePoint = std::chrono::system_clock::time_point;

    // `feed` from now on (a replay from the start of its log), the system clock, nothing sent yet.
    void reset(GpsFeed feed);
    // `feed` from now on, from the start of its log; the clock is kept.
    void set_feed(GpsFeed feed);
    GpsSource source() const;

    // Fixes the receiver's clock at `when` until the next call; std::nullopt: the system clock.
    void set_time(std::optional<TimePoint> when);

    // Feeds `fifo` with what was sent since the last delivery (see above).
    void deliver(GpsText& fifo);

private:
    std::string text_of(std::chrono::sys_seconds second);

    mutable std::mutex mutex_;
    GpsFeed feed_;
    std::size_t cursor_ = 0;  // the replay's next line
    std::optional<TimePoint> fixed_time_;
    std::optional<std::chrono::sys_seconds> last_sent_;
};

}  // namespace tamrel::sim
