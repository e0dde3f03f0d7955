#pragma once
// BoardPort: the streaming engine's one seam to the board. The first and the second generation
// move samples, start and stop their DMA and prepare capture and play in different calls and
// different orders; each has its implementation here, and the engine, the recorder, the player
// and the mode controller call the port instead of branching on the generation.
//
// The exported members of the first generation (TmPlayRecord, TmRecord, ...) use the first
// port and those of the second (Tm2...) the second, as their names say; the port of the board
// that was opened (BoardPorts::opened) serves whoever acts for the instrument itself (the
// watchdog, power-off).
//
// Thread-safety: ports hold no state; every member may be called from any thread. The data
// calls (read, write) are made by the data threads, the others by the mode controller's caller.

#include <cstdint>
#include <functional>
#include <memory>

#include "comlib/core/session_env.hpp"
#include "comlib/core/session_state.hpp"
#include "comlib/stream/stream_figures.hpp"

namespace comlib {

class BoardPort {
public:
    virtual ~BoardPort() = default;

    // 0 for the first generation, 1 for the second: the index of the per-generation tables.
    virtual int generation() const = 0;
    bool second() const { return generation() == 1; }

    // ---- Data (the data threads).
    virtual unsigned read(std::uint8_t* block, unsigned bytes, unsigned& transferred) const = 0;
    virtual unsigned write(const std::uint8_t* block, unsigned bytes, unsigned& taken) const = 0;
    virtual unsigned start() const = 0;
    virtual unsigned stop() const = 0;
    virtual unsigned dma_speed(unsigned& speed) const = 0;
    virtual unsigned capture_gain(short& tenths) const = 0;

    // ---- Capture.
    // The second generation's first block after a start is stale and is dropped.
    virtual bool drops_first_block() const = 0;
    // Puts the session's capture rate (bandwidth or record I/Q rate) on the board and sets the
    // sample counts from it; the samples per second in force.
    virtual unsigned apply_capture_rate(SessionState& state, StreamFigures& figures) const = 0;
    // A preview takes the rate the board actually runs at (read back after `applied` was set),
    // into the settings and the sample counts; the first generation's bandwidth needs no check.
    virtual void confirm_capture_rate(SessionState& state, StreamFigures& figures, unsigned applied) const = 0;
    // Starts the board's capture and, in the order the board needs, the data threads
    // (`launch`, false when they could not start). 0, or the status that failed; on failure the
    // caller stops whatever did start.
    virtual unsigned start_capture(const std::function<bool()>& launch) const = 0;
    // Stops capture (and empties the first generation's FIFO).
    virtual void stop_capture() const = 0;

    // ---- Play.
    // The first generation's RF output; the second has none to switch.
    virtual void play_output(bool on) const = 0;
    // Readies the play DMA at `rate` samples per second before the data threads start.
    virtual void prepare_play(std::uint32_t rate) const = 0;
    // Ends play: output off, DMA stopped.
    virtual void finish_play() const = 0;
    // Readies the second generation's HD Radio DMA with blocks of `block_bytes`.
    virtual void prepare_hd_radio(std::uint32_t block_bytes) const = 0;
};

// The two ports over one device, and which one the opened device is.
class BoardPorts {
public:
    explicit BoardPorts(const SessionEnv& env);
    const BoardPort& first() const { return *first_; }
    const BoardPort& second() const { return *second_; }
    const BoardPort& of(bool second_generation) const { return second_generation ? *second_ : *first_; }

private:
    std::unique_ptr<const BoardPort> first_;
    std::unique_ptr<const BoardPort> second_;
};

}  // namespace comlib
