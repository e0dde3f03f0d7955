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
// Thread-safety: post() may be called from any thread and never blocks; take() is for the
// reporter thread. A queue that is full drops the event and counts it (dropped()), which only a
// reporter stuck for hundreds of seconds could cause.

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
    static constexpr std::size_t kCapacity = 256;

    // Appends `event`; false (the event is dropped and counted) when the queue is full.
    bool post(const DataEvent& event);
    // Takes the oldest event, waiting up to `timeout`; false when none came.
    bool take(DataEvent& event, std::chrono::milliseconds timeout);
    void wake();
    bool empty() const;
    std::uint64_t dropped() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::array<DataEvent, kCapacity> ring_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    std::uint64_t dropped_ = 0;
    bool woken_ = false;
};

}  // namespace comlib
