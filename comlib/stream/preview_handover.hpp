#pragma once
// PreviewHandover: the spectrum block handed from the data path to the status thread. The status
// thread asks (request 1); a data thread copies the start of a block and says so (request 0,
// ready 1); the status thread sends it and asks again. Full-band preview has its own request
// flag for the sweep across the band; the sweep waits for its segment on a condition variable
// (full_band_mutex_ orders the request flag's last step against that wait).
//
// Thread-safety: the flags are atomics and order the hand-over: the buffer is written only by a
// data thread while request is 0 and ready is 0, and read only by the status thread while ready
// is 1. reset() is for when no data thread runs.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace comlib {

class PreviewHandover {
public:
    static constexpr std::size_t kBytes = 122'880;

    // A data thread: copies the start of `block` when the status thread asked.
    void offer(const std::uint8_t* block) {
        if (enable.load() != 1 || request.load() != 1) return;
        request.store(0);
        std::memcpy(buffer_, block, kBytes);
        ready.store(1);
    }
    // A data thread in full-band preview: copies when the sweep asked for the next segment.
    void offer_full_band(const std::uint8_t* block) {
        if (enable.load() != 1 || full_band_request.load() != 0) return;
        std::memcpy(buffer_, block, kBytes);
        {
            std::lock_guard lock(full_band_mutex_);
            full_band_request.store(1);
        }
        full_band_copied_.notify_all();
    }
    // The sweep: asks for the next segment and waits up to `timeout` for it; false when none
    // was copied in time (the buffer then holds what it held).
    bool request_full_band(std::chrono::milliseconds timeout) {
        std::unique_lock lock(full_band_mutex_);
        full_band_request.store(0);
        return full_band_copied_.wait_for(lock, timeout, [this] { return full_band_request.load() == 1; });
    }
    const std::uint8_t* buffer() const { return buffer_; }
    // For filling the buffer directly (the first spectrum of a recording opened for play), only
    // while no data thread runs.
    std::uint8_t* fill_buffer() { return buffer_; }
    // The status thread, after sending the buffer: ask for the next one.
    void consumed() {
        ready.store(0);
        request.store(1);
    }
    void start_full_band() {
        ready.store(0);
        full_band_request.store(1);
        full_band_segment.store(0);
    }

    std::atomic<unsigned> enable{1};
    std::atomic<unsigned> request{1};
    std::atomic<unsigned> ready{0};
    std::atomic<unsigned> full_band_request{1};
    std::atomic<unsigned> full_band_segment{0};

private:
    std::mutex full_band_mutex_;
    std::condition_variable full_band_copied_;
    alignas(16) std::uint8_t buffer_[kBytes] = {};
};

}  // namespace comlib
