#pragma once
// CaptureSource: the push side of every capture mode (recording, record preview, full-band
// preview). It reads whole 1 MiB blocks from the board into the ring; once per second of samples
// it takes the GPS receiver's newest sentence for the pop side; it offers spectrum blocks to the
// status thread; and while the queue is full with capture selected it reports that to the host
// at most every 2 s (as the event kCaptureQueueFull).
//
// Each begin() starts a run in the engine's ledger. The board's FIFO overflow count runs free
// (GetFifoOverflow), so begin() reads where it stands and note_fifo_overflows() puts what the
// run added since into the ledger; the data threads never read it.
//
// Thread-safety: begin() is for the mode controller's caller while no data thread runs; fill()
// and queue_full() run on the push thread; note_fifo_overflows() on the reporter thread or the
// stopping caller (the overflow base is atomic). The GPS hand-over queue and the accept flag may
// be used from any thread.

#include <atomic>
#include <cstdint>
#include <string>

#include "comlib/core/session_env.hpp"
#include "comlib/core/session_state.hpp"
#include "comlib/stream/engine.hpp"
#include "comlib/core/gps_sentences.hpp"
#include "comlib/stream/gps_line_queue.hpp"

namespace comlib {

// What the capture modes' data threads post (DataEvent::kind).
enum CaptureEvent : std::uint32_t {
    kCaptureSecond = 1,     // a second measured: `line` the gain line, `gps` its sentence,
                            // `number` the second, `flag` the capture-time limit reached
    kCaptureQueueFull = 2,  // the disk does not keep up with the board
    kCaptureWriteFailed = 3,  // the sample file failed; writing stopped
};

class CaptureSource final : public BlockSource {
public:
    CaptureSource(const SessionEnv& env, SessionState& state, Engine& engine)
        : env_(env), state_(state), engine_(engine) {}

    // Readies a run of `mode` through `board`, and begins it in the engine's run ledger.
    void begin(const BoardPort& board, TmMode_e mode);
    bool fill(std::uint8_t* block) override;
    void queue_full() override;
    // Reads the board's FIFO overflow count and keeps what the run added in the ledger; a read
    // that fails leaves the last figure.
    void note_fifo_overflows();
    // A capture start that failed once the board was asked: the GPS hand-over off, the data
    // threads and the board stopped, the mode back to INIT.
    void abandon_start(const BoardPort& board);

    // Sentences for the pop side, one per second of samples.
    GpsLineQueue& gps_lines() { return gps_lines_; }
    // The GPS receiver's sentences are wanted (a capture starts: the store's queue is emptied
    // of what came before) or not (its stop).
    void accept_gps(bool accept) {
        if (env_.gps_sentences != nullptr) env_.gps_sentences->set_accept(accept);
    }

private:
    // The newest sentence of the GPS receiver, emptied by the call; empty when none arrived.
    std::u16string take_newest_gps_sentence();

    const SessionEnv& env_;
    SessionState& state_;
    Engine& engine_;
    GpsLineQueue gps_lines_;
    // Push thread only, set by begin().
    const BoardPort* board_ = nullptr;
    bool spectrum_ = false;
    bool full_band_ = false;
    bool drop_next_ = false;
    std::uint64_t samples_per_second_ = 0;
    std::uint64_t samples_ = 0;
    std::uint32_t last_queue_full_tick_ = 0;
    // The board's overflow count when the run began; unknown until a read succeeded.
    std::atomic<unsigned> overflow_base_{0};
    std::atomic<bool> overflow_base_known_{false};
};

}  // namespace comlib
