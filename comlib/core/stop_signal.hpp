#pragma once
// StopSignal: the session's stop, seen by every long-lived thread. Setting it ends every idle
// wait at once; threads test it between waits and end.
//
// Thread-safety: every member may be called from any thread.

#include <atomic>
#include <cstdint>

#include "platform/sys/event.hpp"

namespace comlib {

class StopSignal {
public:
    void request() {
        flag_.store(true, std::memory_order_release);
        event_.set();
    }
    void clear() {
        flag_.store(false, std::memory_order_release);
        event_.reset();
    }
    bool requested() const { return flag_.load(std::memory_order_acquire); }
    // Sleeps up to `ms`; false when the stop came first.
    bool idle_for(std::uint32_t ms) { return !event_.wait_for(ms); }

private:
    std::atomic<bool> flag_{false};
    platform::Event event_{platform::Event::Reset::manual};
};

}  // namespace comlib
