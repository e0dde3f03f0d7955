#pragma once
// The pace of a live stream: which second to write next, and the wait for it. A stream writes the
// current second at once, then each second as it begins.
//
// SignalPace follows the system clock (UTC): after a stall or a change of the clock it gives the
// current second. With a start time it runs a clock of its own from there, `tick` of wall time
// per second, and gives every second in turn (a late one at once, none skipped). It waits with SIGINT and SIGTERM blocked and taken by
// sigtimedwait, so either ends the stream cleanly between two seconds; the signal mask in force
// before it was made comes back when it is destroyed.
//
// Thread-safety: one thread uses a pace. SignalPace blocks the signals for the thread that makes
// it, so a program makes it before it starts any thread.

#include <signal.h>

#include <chrono>
#include <optional>

namespace tamrel::nmea_tool {

class Pace {
public:
    virtual ~Pace() = default;
    // The first call: the current second, at once. Later calls: the next second that begins,
    // after waiting for it; std::nullopt when the stream is to stop.
    virtual std::optional<std::chrono::sys_seconds> next_second() = 0;
};

class SignalPace final : public Pace {
public:
    SignalPace(std::optional<std::chrono::sys_seconds> start, std::chrono::milliseconds tick);
    ~SignalPace() override;
    SignalPace(const SignalPace&) = delete;
    SignalPace& operator=(const SignalPace&) = delete;

    // False when the signals could not be blocked (then a signal ends the program the default
    // way).
    bool blocking_signals() const { return blocked_; }

    std::optional<std::chrono::sys_seconds> next_second() override;

private:
    std::chrono::system_clock::time_point now() const;

    std::optional<std::chrono::sys_seconds> start_;
    std::chrono::milliseconds tick_;
    std::chrono::steady_clock::time_point started_;
    std::optional<std::chrono::sys_seconds> last_;
    sigset_t stop_signals_{};
    sigset_t previous_mask_{};
    bool blocked_ = false;
};

}  // namespace tamrel::nmea_tool
