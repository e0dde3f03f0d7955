#pragma once
// The clock of a paced run, shared by the capture source (the samples its receiver has produced)
// and the play sink (the samples its transmitter has wanted): a paced run reaches rate x speed
// factor samples a second from its base time (steady clock). From that: how many samples are due
// now, when a given count is due, and the wait of a blocked read or write until then.
//
// Thread-safety: no state of its own. The capture source and the play sink call these from any
// thread that reads, writes, controls or looks at them, always holding their own mutex, which
// guards the base time, rate, speed factor and counts passed in. wait_paced() releases that mutex
// only while it sleeps on the condition variable, as condition_variable::wait_until does.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tamrel::sim {

using PacingClock = std::chrono::steady_clock;

// The samples due at `now` in a run paced from `base`: the elapsed time x rate x speed factor,
// rounded down and at most 2^52, so the conversion from floating point stays defined whatever the
// factor. None at or before `base`.
std::uint64_t samples_due_at(PacingClock::time_point base, PacingClock::time_point now,
                             unsigned rate, double speed_factor);

// When `samples` samples after `base` are due: rounded up, and a microsecond later still, so a
// wake-up at that time finds them there. time_point::max() when rate x speed factor is not above
// 0, or when they are due an hour or more after `base`: a wait that long ends at the caller's own
// bound anyway.
PacingClock::time_point time_samples_due(PacingClock::time_point base, std::uint64_t samples,
                                         unsigned rate, double speed_factor);

// The wait of an all-or-nothing read or write, under `lock`. Each round: false once `ended()`
// (the run it waits on is over); otherwise `ready(now)` brings the run up to date and says
// whether the transfer can go ahead (true); false once `deadline` has passed; otherwise sleeps on
// `changed` until `due()` (when enough is due for it, recomputed every round) or the deadline,
// whichever comes first, or until notified.
template <typename Ended, typename Ready, typename Due>
bool wait_paced(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                PacingClock::time_point deadline, Ended ended, Ready ready, Due due) {
    for (;;) {
        if (ended()) return false;
        const PacingClock::time_point now = PacingClock::now();
        if (ready(now)) return true;
        if (now >= deadline) return false;
        changed.wait_until(lock, std::min(deadline, due()));
    }
}

}  // namespace tamrel::sim
