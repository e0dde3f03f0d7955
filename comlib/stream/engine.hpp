#pragma once
// Engine: the streaming engine every mode runs on — the 500 MiB sample ring, the block queue
// between the two data threads, the data threads themselves and the reporter thread that tells
// the host what they saw. A mode supplies the three halves of its data path:
//
//   BlockSource  the push thread's side: fills one ring block (from the board or a file);
//   BlockSink    the pop thread's side: takes one queued block (to the disk, a meter or the board);
//   EventHandler the reporter thread's side: sends what the data threads posted (post()).
//
// and the engine runs the loops: push fills ring blocks in order and queues them while there is
// room, pop drains them in order, the reporter sends events in the order they were posted. Every
// wait of the loops is bounded and ends at stop(), so a stop takes one block transfer; a thread
// hung in a transfer that does not return makes stop() give up after the slow-stop time.
//
// The engine also keeps the ledger of the run it serves (RunLedger: the run's kind and what it
// lost); the halves count what they see, the queue counts blocks that found it full.
//
// Thread-safety: launch() and stop() are for the mode controller's caller, one at a time (the
// controller's lock); a successful stop() joins the data threads before it returns, then lets the reporter
// send what is left and joins it, so everything the threads posted reaches the host before the
// caller's stop packets; last it calls the reporter half's stopped() on the caller's thread (the
// half launch() was given is kept for that, under the same lock). running(), wait() and post()
// are for the data threads. The ring is allocated and freed only while no data thread runs.
// signal_stop()/join() are for shut-down. The run ledger states its own rules.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "comlib/core/host_lines.hpp"
#include "comlib/stream/block_queue.hpp"
#include "comlib/stream/board_port.hpp"
#include "comlib/stream/data_events.hpp"
#include "comlib/stream/full_band_sweep.hpp"
#include "comlib/stream/preview_handover.hpp"
#include "comlib/stream/run_ledger.hpp"
#include "comlib/stream/stream_figures.hpp"
#include "comlib/stream/update_timing.hpp"
#include "platform/sys/event.hpp"
#include "platform/sys/thread.hpp"

namespace comlib {

class BlockSource {
public:
    virtual ~BlockSource() = default;
    // Fills `block` whole; false when there is nothing to queue this turn.
    virtual bool fill(std::uint8_t* block) = 0;
    // The queue was full this turn (the engine then waits for room).
    virtual void queue_full() {}
};

class BlockSink {
public:
    virtual ~BlockSink() = default;
    // Takes the front block; false to be handed the same block again.
    virtual bool drain(std::uint8_t* block) = 0;
    // The pop thread's bounded wait for the next block ended with none queued (the engine then
    // waits again).
    virtual void starved() {}
};

class EventHandler {
public:
    virtual ~EventHandler() = default;
    virtual void handle(const DataEvent& event) = 0;
    // stop() ended the data threads and everything they posted was handled; called on the
    // stopping caller's thread, once per launch. Not called at shut-down (signal_stop(), join()).
    virtual void stopped() {}
};

class Engine {
public:
    static constexpr std::size_t kBlockBytes = 1'048'576;  // one DMA block
    static constexpr std::size_t kBlockSamples = kBlockBytes / 4;
    static constexpr std::size_t kRingBlocks = 500;
    static constexpr std::size_t kSampleBufferBytes = kBlockBytes * kRingBlocks;  // 500 MiB
    static constexpr std::size_t kSampleBufferHugeAlign = 2 << 20;  // a huge page, a multiple of 4096
    // How long a data thread waits for the reporter to make room before an event is dropped.
    static constexpr std::chrono::milliseconds kEventRoomWait{2000};

    Engine(const SessionEnv& env, SessionState& state, const HostLines& lines);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- The ring.
    // Allocates the ring once; false (and a status line) when the memory is not there.
    bool allocate_ring();
    void free_ring();
    bool has_ring() const { return ring_ != nullptr; }
    const void* ring() const { return ring_; }
    std::uint8_t* ring_block(std::size_t index) const { return ring_ + index * kBlockBytes; }
    // Touches the whole ring now, not block by block while the board waits.
    void fill_ring();

    // ---- The data threads.
    // Starts push, pop and reporter over the given halves; false (nothing runs) when a thread
    // could not start. The halves must outlive the threads (until stop() returns).
    bool launch(BlockSource& source, BlockSink& sink, EventHandler& reporter);
    // Stops and joins the data threads, waiting at most the slow-stop time (10 s unless set):
    // false (and "Data threads still busy: ..." to the host) when one is hung in its transfer.
    // The threads are then left to end, the halves and the ring stay theirs, launch() refuses
    // and the caller must not touch what the halves use; a later stop() finishes the job.
    bool stop();
    bool threads_running() const;
    // The run flag cleared and every wait woken, nothing joined: for shut-down (join()
    // afterwards) and for a pause that silences play before its stop().
    void signal_stop();
    // Joins every thread, for shut-down. A data thread still running after the slow-stop time
    // is told to the host and waited for: nothing it uses may go before it ends.
    void join();
    void set_slow_stop_ms(std::uint32_t ms) { slow_stop_ms_.store(ms); }

    // For the data threads: whether to go on, a pause that ends at stop, and reporting.
    bool running() const { return run_.load(std::memory_order_acquire) == 1; }
    void wait(unsigned ms) { (void)stop_event_.wait_for(ms); }
    void post(const DataEvent& event) { (void)events_.post(event, kEventRoomWait); }

    BlockQueue& queue() { return queue_; }
    const BlockQueue& queue() const { return queue_; }
    RunLedger& runs() { return runs_; }
    const RunLedger& runs() const { return runs_; }
    const BoardPorts& ports() const { return ports_; }

    StreamFigures figures;
    PreviewHandover preview;
    SweepRange sweep;  // the second generation's full-band sweep range
    UpdateTiming timing;

private:
    void push_loop(BlockSource& source);
    void pop_loop(BlockSink& sink);
    void report_loop(EventHandler& reporter);
    // Joins the push and pop threads that end within `ms`; true when none is left running.
    bool join_data_threads(std::uint32_t ms);
    void finish_reporting();
    // Logs the events dropped since the last stop (never expected; see DataEventQueue).
    void report_drops();

    const HostLines& lines_;
    BoardPorts ports_;
    std::uint8_t* ring_ = nullptr;
    BlockQueue queue_{kRingBlocks};
    RunLedger runs_{queue_};
    DataEventQueue events_;
    EventHandler* reporter_ = nullptr;  // of the launch stop() ends (the controller's caller)
    std::atomic<std::uint32_t> slow_stop_ms_{10'000};
    std::atomic<unsigned> run_{0};
    std::atomic<bool> reporting_{false};
    std::uint64_t reported_drops_ = 0;  // the controller's caller (stop())
    platform::Event stop_event_{platform::Event::Reset::manual};
    platform::Thread push_thread_;
    platform::Thread pop_thread_;
    platform::Thread report_thread_;
};

}  // namespace comlib
