/*
 * Gives events a by-value text and a bounded ring queue under one mutex: posters wait on room_ for
 * a free slot, the taker waits on arrived_ for an event or a wake, and each side notifies the
 * other after changing count_.
 */
#include "comlib/stream/data_events.hpp"

#include <algorithm>

namespace comlib {

void DataEvent::Text::assign(std::u16string_view text) {
    units = static_cast<std::uint16_t>(std::min(text.size(), kTextUnits));
    std::copy_n(text.data(), units, data.data());
}

bool DataEventQueue::post(const DataEvent& event, std::chrono::milliseconds max_wait) {
    {
        std::unique_lock lock(mutex_);
        if (!room_.wait_for(lock, max_wait, [this] { return count_ < kCapacity; })) {
            ++dropped_;
            return false;
        }
        // Slots are counted from head_; for example, head_ 1020 and count_ 10 put the event at
        // 1030 % 1024 = 6.
        ring_[(head_ + count_) % kCapacity] = event;
        ++count_;
    }
    arrived_.notify_one();
    return true;
}

bool DataEventQueue::take(DataEvent& event, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, timeout, [this] { return count_ != 0 || woken_; });
    // Any return clears the wake flag, so one wake() ends at most one wait early.
    woken_ = false;
    if (count_ == 0) return false;
    event = ring_[head_];
    head_ = (head_ + 1) % kCapacity;
    --count_;
    lock.unlock();
    room_.notify_one();
    return true;
}

void DataEventQueue::clear() {
    {
        std::lock_guard lock(mutex_);
        head_ = 0;
        count_ = 0;
    }
    room_.notify_all();
}

void DataEventQueue::wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    arrived_.notify_all();
}

bool DataEventQueue::empty() const {
    std::lock_guard lock(mutex_);
    return count_ == 0;
}

std::uint64_t DataEventQueue::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

}  // namespace comlib
