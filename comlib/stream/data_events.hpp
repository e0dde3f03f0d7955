#pragma once
// DataEvent and DataEventQueue: what the data threads have to tell the host (a second measured,
// the repeat range wrapped, the disk fell behind) travels as a small fixed-size event to the
// engine's reporter thread, which does the sending and any device query that goes with it. The
// data threads therefore never wait on the network or the device to report, and never allocate
// to do it.
//
// The meaning of `kind` and of the fields belongs to the component whose data threads post the
// event (record/capture_events.hpp, play/play_events.hpp); the engine only carries it.
//
// Thread-safety: post() may be called from any thread; take() is for the reporter thread. A full
// queue makes post() wait for room, at most `max_wait`: at low sample rates one block holds
// hundreds of seconds, and the pop thread posts them in one burst. Only a reporter stuck past the
// wait drops an event; the drop is counted (dropped()) and the engine logs it at stop.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace comlib {

struct DataEvent {
    static constexpr std::size_t kTextUnits = 126;

    // A short text carried by value: a gain line, a GPS sentence.
    struct Text {
        std::uint16_t units = 0;
        std::array<char16_t, kTextUnits> data{};
        void assign(std::u16string_view text);
        std::u16string_view view() const { return {data.data(), units}; }
    };

    std::uint32_t kind = 0;
    std::uint32_t number = 0;
    std::int32_t value = 0;
    bool flag = false;
    Text line;
    Text gps;
};

class DataEventQueue {
public:
    static constexpr std::size_t kCapacity = 1024;

    // Appends `event`, waiting up to `max_wait` for room; false (the event is dropped and
    // counted) when none came.
    bool post(const DataEvent& event, std::chrono::milliseconds max_wait);
    // Takes the oldest event, waiting up to `timeout`; false when none came.
    bool take(DataEvent& event, std::chrono::milliseconds timeout);
    void wake();
    bool empty() const;
    // Forgets every event still queued (for a launch, when no reporter runs).
    void clear();
    std::uint64_t dropped() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::condition_variable room_;
    std::array<DataEvent, kCapacity> ring_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    std::uint64_t dropped_ = 0;
    bool woken_ = false;
};

}  // namespace comlib
