#include "tools/nmea/pace.hpp"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

namespace tamrel::nmea_tool {

using namespace std::chrono;

SignalPace::SignalPace(std::optional<sys_seconds> start, milliseconds tick)
    : start_(start), tick_(tick), started_(steady_clock::now()) {
    blocked_ = ::sigemptyset(&stop_signals_) == 0 && ::sigaddset(&stop_signals_, SIGINT) == 0 &&
               ::sigaddset(&stop_signals_, SIGTERM) == 0 &&
               ::pthread_sigmask(SIG_BLOCK, &stop_signals_, &previous_mask_) == 0;
}

SignalPace::~SignalPace() {
    if (blocked_) (void)::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

system_clock::time_point SignalPace::now() const {
    if (!start_) return system_clock::now();
    // The stream's own clock: one second per tick of wall time since it started.
    const duration<double> elapsed = steady_clock::now() - started_;
    const duration<double> stream_time = elapsed * (1000.0 / static_cast<double>(tick_.count()));
    return *start_ + duration_cast<system_clock::duration>(stream_time);
}

std::optional<sys_seconds> SignalPace::next_second() {
    for (;;) {
        const system_clock::time_point t = now();
        const sys_seconds current = floor<seconds>(t);
        if (!last_) {
            last_ = start_ ? *start_ : current;
            return last_;
        }
        if (start_ && current > *last_) {
            // The stream's own clock: every second in turn, a late one at once, none skipped.
            *last_ += seconds(1);
            return last_;
        }
        if (!start_ && current != *last_) {
            // The system clock: its current second, after a stall or a clock that was set back.
            last_ = current;
            return current;
        }
        // Wall time until the stream's next second, at most one second at a time (the system
        // clock may be set meanwhile).
        const auto left = duration_cast<nanoseconds>(*last_ + seconds(1) - t);
        auto wait = start_ ? nanoseconds(left.count() * tick_.count() / 1000) : left;
        wait = std::clamp(wait, nanoseconds(1'000'000), nanoseconds(1'000'000'000));
        const timespec timeout{static_cast<time_t>(wait.count() / 1'000'000'000),
                               static_cast<long>(wait.count() % 1'000'000'000)};
        if (!blocked_) {
            (void)::nanosleep(&timeout, nullptr);
            continue;
        }
        const int got = ::sigtimedwait(&stop_signals_, nullptr, &timeout);
        if (got == SIGINT || got == SIGTERM) return std::nullopt;
        if (got < 0 && errno != EAGAIN && errno != EINTR) return std::nullopt;
    }
}

}  // namespace tamrel::nmea_tool
