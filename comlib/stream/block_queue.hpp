#pragma once
// BlockQueue: the hand-over of full 1 MiB blocks of the sample ring from the push thread to the
// pop thread. It holds block addresses only, in arrival order, at most `capacity` of them (the
// ring's block count), so the push thread can never overwrite a block the pop thread has not
// finished: it appends only while there is room.
//
// The pop thread reads the front, works on the block without the lock, then removes the front.
// Waiting for an element or for room is bounded and ends early on wake(), so a data thread that
// polls its run flag between waits never sleeps through a stop, and nothing spins.
//
// The storage is fixed at construction: nothing is allocated while blocks flow.
//
// The queue counts what passes it in a run: the blocks taken off it (moved) and the blocks whose
// turn found it full (full: in capture the consumer, the disk or the meter, fell behind while the
// board's FIFO filled). The producer asks room_for_next() before it fills a block; a block counts
// as full once, however long it then waits for room, and the next block's turn begins with its
// push. reset_counts() zeroes both at a run's start and says whether a full queue counts in that
// run (in play it is the steady state: the board sets the pace); clear() keeps the counts, so a
// stopped run's stay readable.
//
// Thread-safety: every member may be called from any thread; one producer and one consumer is
// the intended use. clear() and reset_counts() are for when neither data thread runs. The
// elements and the producer's turn are guarded by mutex_; the counts are atomics, read without
// the lock.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace comlib {

class BlockQueue {
public:
    explicit BlockQueue(std::size_t capacity);

    std::size_t capacity() const { return slots_.size(); }
    std::size_t size() const;
    // For the producer, before it fills its next block: true when there is room for it; false
    // when the queue is full, and that block's turn is counted as full (once per block, when the
    // run counts full turns).
    bool room_for_next();
    // Appends `block`; false (nothing changed) when the queue is full. A push ends the
    // producer's turn.
    bool push(std::uint8_t* block);
    // The oldest block, or null when the queue is empty.
    std::uint8_t* front() const;
    // Removes the oldest block (nothing when empty).
    void pop_front();
    void clear();

    // Wait up to `limit` for an element / for room; true when there is one.
    bool wait_for_item(std::chrono::milliseconds limit);
    bool wait_for_space(std::chrono::milliseconds limit);
    // Ends the current waits at once (they report what they see).
    void wake();

    // The run's counts (see above).
    std::uint64_t moved_blocks() const { return moved_.load(); }
    std::uint64_t full_blocks() const { return full_.load(); }
    void reset_counts(bool count_full = true);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::uint8_t*> slots_;
    std::size_t head_ = 0;   // index of the oldest element
    std::size_t count_ = 0;
    std::uint64_t wakes_ = 0;  // bumped by wake(), so a waiter can tell it was woken
    bool turn_full_ = false;   // the producer's current block already counted as full
    bool count_full_ = true;   // this run counts full turns
    std::atomic<std::uint64_t> moved_{0};
    std::atomic<std::uint64_t> full_{0};
};

}  // namespace comlib
