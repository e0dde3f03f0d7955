#pragma once
// GpsSentences: where the GPS receiver leaves the "$GPRMC" sentences it read and where a capture
// takes the newest one, with the accept flag that says whether arriving text is wanted at all.
// The receiver (gps/) appends; the push thread of a capture mode (stream/) takes; the capture
// starts set the flag and the mode controller's stop clears it.
//
// When the flag goes from 0 to 1 the queue is emptied, so a capture never receives a sentence
// from before its start. The queue keeps at most kLimit sentences (only the newest is ever
// taken; the limit matters only if no capture takes them).
//
// Thread-safety: every member may be called from any thread. The flag is an atomic; the queue
// is guarded by mutex_, and no other lock is taken while it is held.

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace comlib {

class GpsSentences {
public:
    static constexpr std::size_t kLimit = 64;

    void set_accept(bool accept) {
        if (accept) {
            std::lock_guard lock(mutex_);
            if (accept_.exchange(1) == 0) queue_.clear();
        } else {
            accept_.store(0);
        }
    }
    bool accepting() const { return accept_.load() == 1; }

    void append(std::u16string sentence) {
        std::lock_guard lock(mutex_);
        if (queue_.size() == kLimit) queue_.pop_front();
        queue_.push_back(std::move(sentence));
    }

    // The last sentence appended into `sentence`, and the queue emptied (older unread sentences
    // are dropped); false, with `sentence` unchanged, when none is queued.
    bool take_newest(std::u16string& sentence) {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return false;
        sentence = std::move(queue_.back());
        queue_.clear();
        return true;
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return queue_.size();
    }

private:
    std::atomic<unsigned> accept_{0};
    mutable std::mutex mutex_;
    std::deque<std::u16string> queue_;
};

}  // namespace comlib
