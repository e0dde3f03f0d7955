/*
 * Implements the block hand-over as a circular buffer of pointers: head_ and count_ locate the
 * elements, and every change notifies the one condition variable that both waits use. Each wait
 * keeps the wakes_ value it saw on entry, so a wake() ends it even when the queue itself did not
 * change.
 */
#include "comlib/stream/block_queue.hpp"

namespace comlib {

// A capacity of zero becomes one slot, so the modulo arithmetic below never divides by zero.
BlockQueue::BlockQueue(std::size_t capacity) : slots_(capacity == 0 ? 1 : capacity, nullptr) {}

std::size_t BlockQueue::size() const {
    std::lock_guard lock(mutex_);
    return count_;
}

bool BlockQueue::room_for_next() {
    std::lock_guard lock(mutex_);
    if (count_ < slots_.size()) return true;
    if (count_full_ && !turn_full_) {
        turn_full_ = true;
        full_.fetch_add(1);
    }
    return false;
}

bool BlockQueue::push(std::uint8_t* block) {
    {
        std::lock_guard lock(mutex_);
        if (count_ == slots_.size()) return false;
        // The slot after the newest element, wrapping round: with capacity 4, head 3 and count 2
        // the block goes into slot 1.
        slots_[(head_ + count_) % slots_.size()] = block;
        ++count_;
        // Clearing the mark lets the next block's turn be counted as full again.
        turn_full_ = false;
    }
    changed_.notify_all();
    return true;
}

std::uint8_t* BlockQueue::front() const {
    std::lock_guard lock(mutex_);
    return count_ == 0 ? nullptr : slots_[head_];
}

void BlockQueue::pop_front() {
    {
        std::lock_guard lock(mutex_);
        if (count_ == 0) return;
        head_ = (head_ + 1) % slots_.size();
        --count_;
        // Only pops count as moved; clear() drops elements without counting them.
        moved_.fetch_add(1);
    }
    changed_.notify_all();
}

void BlockQueue::clear() {
    {
        std::lock_guard lock(mutex_);
        head_ = 0;
        count_ = 0;
        turn_full_ = false;
    }
    changed_.notify_all();
}

void BlockQueue::reset_counts(bool count_full) {
    std::lock_guard lock(mutex_);
    count_full_ = count_full;
    turn_full_ = false;
    moved_.store(0);
    full_.store(0);
}

bool BlockQueue::wait_for_item(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    const std::uint64_t wakes = wakes_;
    // wakes is read under the lock and wake() needs the same lock, so a wake() after this point
    // always ends the wait; one before the call does not.
    changed_.wait_for(lock, limit, [&] { return count_ > 0 || wakes_ != wakes; });
    return count_ > 0;
}

bool BlockQueue::wait_for_space(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    const std::uint64_t wakes = wakes_;
    changed_.wait_for(lock, limit, [&] { return count_ < slots_.size() || wakes_ != wakes; });
    return count_ < slots_.size();
}

void BlockQueue::wake() {
    {
        std::lock_guard lock(mutex_);
        ++wakes_;
    }
    changed_.notify_all();
}

}  // namespace comlib
