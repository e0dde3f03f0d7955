/*
 * Turns the receiver's clock into GPS text for the board FIFO. Each delivery feeds the FIFO with
 * text for every new whole second, capped at kCatchUpSeconds. The text is either a generated NMEA
 * second or the next RMC-bounded slice of the replayed log. All state is guarded by one mutex,
 * which stays held while the FIFO is fed.
 */
#include "tamrelapi/sim/gps_receiver.hpp"

#include <algorithm>
#include <utility>

#include "platform/nmea/nmea_writer.hpp"

namespace tamrel::sim {

using std::chrono::seconds;
using std::chrono::sys_seconds;

void GpsReceiver::reset(GpsFeed feed) {
    std::lock_guard lock(mutex_);
    feed_ = std::move(feed);
    cursor_ = 0;
    fixed_time_.reset();
    last_sent_.reset();
}

void GpsReceiver::set_feed(GpsFeed feed) {
    std::lock_guard lock(mutex_);
    feed_ = std::move(feed);
    cursor_ = 0;
    last_sent_.reset();
}

GpsSource GpsReceiver::source() const {
    std::lock_guard lock(mutex_);
    return feed_.source;
}

void GpsReceiver::set_time(std::optional<TimePoint> when) {
    std::lock_guard lock(mutex_);
    fixed_time_ = when;
}

void GpsReceiver::deliver(GpsText& fifo) {
    std::lock_guard lock(mutex_);
    if (feed_.source.kind == GpsSource::Kind::off) return;
    const sys_seconds now =
        std::chrono::floor<seconds>(fixed_time_ ? *fixed_time_ : std::chrono::system_clock::now());
    // A second already delivered sends nothing again.
    if (last_sent_ && now == *last_sent_) return;
    sys_seconds first = now;
    if (last_sent_ && now > *last_sent_) {
        // Example: last sent 100 and now 130 gives first = max(101, 121) = 121, so seconds 121 to
        // 130 are sent, ten in all. A clock that went back keeps first = now.
        first = std::max(*last_sent_ + seconds(1), now - seconds(kCatchUpSeconds - 1));
    }
    for (sys_seconds second = first; second <= now; second += seconds(1)) {
        fifo.feed(text_of(second));
    }
    last_sent_ = now;
}

std::string GpsReceiver::text_of(sys_seconds second) {
    if (feed_.source.kind == GpsSource::Kind::file) {
        // The replay ignores `second`: each caught-up second moves the cursor past one more RMC
        // line.
        return feed_.log ? feed_.log->release(cursor_) : std::string();
    }
    // A time the sentences cannot carry (beyond the year 9999) sends nothing.
    auto text = platform::nmea::sentences_of_second(second, platform::nmea::kDefaultPosition);
    return text ? std::move(*text) : std::string();
}

}  // namespace tamrel::sim
