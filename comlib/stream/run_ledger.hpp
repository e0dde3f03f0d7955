#pragma once
// RunLedger: the run the streaming engine serves and what it lost, for the operator. A run is
// one record, record preview, full-band preview or play, from its start to its stop; a play's
// pause, seek or repeat change stops and restarts the data threads within the same run.
//
// Each count belongs to the component that sees the event, as a lock-free atomic:
//   FIFO overflows    the board (the device library's GetFifoOverflow); the capture side keeps
//                     the board's count for the run here (note_fifo_overflows), read once a
//                     second by its reporter and once at the stop, never by a data thread;
//   queue-full blocks the block queue (BlockQueue::full_blocks), in capture runs: in play the
//                     queue is full whenever the board sets the pace, which is no loss;
//   blocks moved      the block queue (BlockQueue::moved_blocks);
//   play underruns    play's pop side (PlayOutput), handed to begin().
// begin() zeroes them all, end() keeps the figures the run ended with until the next begin(),
// and current() puts them together: the run going on, or the last one once it stopped.
//
// Thread-safety: begin() and end() are for the mode controller's caller, one at a time (the
// controller's lock), while no data thread runs; note_fifo_overflows() is for the capture
// reporter and the stopping caller; current() and last_ended() are for any thread. Every field
// is an atomic. begin() and end() bracket their writes with a sequence count and the readers
// read again while one is half done, so a reader never mixes two runs; it gives up after a
// bounded number of tries rather than wait for a writer that was preempted.

#include <array>
#include <atomic>
#include <cstdint>

#include "comlib/core/packet.hpp"
#include "comlib/core/types.hpp"
#include "comlib/remote/link.hpp"
#include "comlib/stream/block_queue.hpp"

namespace comlib {

// One run's figures as the session reports them (run_losses, the run-losses notice).
struct RunFigures {
    TmRunKind_e kind = TM_RUN_NONE;
    bool running = false;
    std::uint32_t number = 0;  // runs started since the session began; 0 before the first
    std::uint64_t fifo_overflows = 0;
    std::uint64_t queue_full_blocks = 0;
    std::uint64_t play_underruns = 0;
    std::uint64_t blocks = 0;

    friend bool operator==(const RunFigures&, const RunFigures&) = default;
};

// The run kind of an operating mode: record, the two previews and play; none for the others.
TmRunKind_e run_kind_of(TmMode_e mode);

class RunLedger {
public:
    explicit RunLedger(BlockQueue& queue) : queue_(queue) {}
    RunLedger(const RunLedger&) = delete;
    RunLedger& operator=(const RunLedger&) = delete;

    // A new run of `kind`: its number, every count zeroed (the block queue's, the FIFO overflows
    // and, for play, `play_underruns`, the pop side's count, which current() then reads).
    void begin(TmRunKind_e kind, std::atomic<std::uint64_t>* play_underruns = nullptr);
    // The board's FIFO overflows since the run began.
    void note_fifo_overflows(std::uint64_t count) { fifo_overflows_.store(count); }
    // The run ended: its figures, kept as the last ended run's. Nothing (and the last ended
    // run's figures) when no run is going on.
    RunFigures end();

    // The run going on, or the last one that ended; kind none and number 0 before the first.
    RunFigures current() const;
    // The last run that ended; number 0 when none has.
    RunFigures last_ended() const;

private:
    RunFigures read_live() const;
    RunFigures read_ended() const;
    // `read` again until no begin() or end() was under way while it read, or the tries ran out.
    template <typename Read>
    RunFigures consistent(Read read) const;

    BlockQueue& queue_;
    std::atomic<std::uint32_t> sequence_{0};  // odd while begin() or end() writes
    std::atomic<std::uint32_t> kind_{TM_RUN_NONE};
    std::atomic<bool> running_{false};
    std::atomic<std::uint32_t> number_{0};
    std::atomic<std::uint64_t> fifo_overflows_{0};
    std::atomic<std::atomic<std::uint64_t>*> play_underruns_{nullptr};
    // The last run that ended, as end() found it.
    std::atomic<std::uint32_t> ended_kind_{TM_RUN_NONE};
    std::atomic<std::uint32_t> ended_number_{0};
    std::atomic<std::uint64_t> ended_fifo_overflows_{0};
    std::atomic<std::uint64_t> ended_queue_full_{0};
    std::atomic<std::uint64_t> ended_play_underruns_{0};
    std::atomic<std::uint64_t> ended_blocks_{0};
};

// The run-losses notice's payload (comlib/core/packet.hpp), and the notice sent to the host.
std::array<std::uint8_t, TM_RUN_LOSSES_SIZE> encode_run_losses(const RunFigures& figures);
void send_run_losses(Link& link, const RunFigures& figures);

}  // namespace comlib
