#pragma once
// The data path of play. PlaySource, the push side, fills ring blocks from the recording
// (PlayFiles). PlayOutput, the pop side, writes each queued block to the board's play DMA: a
// write refused because the play DMA has not started starts it and writes the same block again;
// a short write continues with the rest of the block; so every block reaches the board exactly
// once, in order. Each block written advances the play counters — the elapsed second (with the
// repeat wrap), the DMA speed and the recorded gain of the second — and what the host is to hear
// of them is posted for the reporter (PlayOutput::handle), which sends it.
//
// Play runs dry when the push side falls behind (the disk, or a recording that cannot be read):
// the pop thread's bounded wait for the next block ends with none queued while the board wants
// data. Each dry spell counts one underrun, from that wait until the next block arrives; the
// wait for the first block after begin() is not one (the board has not started playing).
//
// Thread-safety: begin() is for the player while no data thread runs; fill() runs on the push
// thread, drain() and starved() on the pop thread, handle() on the reporter thread. The gain
// table is only read while play runs (the openers fill it while idle). The underrun count is an
// atomic, read from any thread and zeroed by the run ledger at a run's start.

#include <atomic>
#include <cstdint>
#include <vector>

#include "comlib/core/session_state.hpp"
#include "comlib/play/play_files.hpp"
#include "comlib/play/play_position.hpp"
#include "comlib/remote/link.hpp"
#include "comlib/stream/engine.hpp"

namespace comlib {

// What play's data threads post (DataEvent::kind).
enum PlayEvent : std::uint32_t {
    kPlaySecond = 101,   // a second played: `number` the elapsed seconds
    kPlayWrapped = 102,  // the repeat range wrapped: `number` the elapsed seconds after the wrap
    kPlayDmaSpeed = 103, // a second passed: read and report the DMA speed
    kPlayGain = 104,     // the recorded gain of the second changed: `value` in 0.1 dB
};

class PlaySource final : public BlockSource {
public:
    explicit PlaySource(PlayFiles& files) : files_(files) {}
    bool fill(std::uint8_t* block) override { return files_.fill_block(block); }

private:
    PlayFiles& files_;
};

class PlayOutput final : public BlockSink, public EventHandler {
public:
    PlayOutput(const SessionEnv& env, SessionState& state, Engine& engine, Link& link, PlayPosition& position,
               const std::vector<float>& gain_table, std::atomic<float>& file_gain_db)
        : env_(env),
          state_(state),
          engine_(engine),
          link_(link),
          position_(position),
          gain_table_(gain_table),
          file_gain_db_(file_gain_db) {}

    void begin(const BoardPort& board);
    bool drain(std::uint8_t* block) override;
    void starved() override;
    void handle(const DataEvent& event) override;

    // Dry spells of this run (see above).
    std::atomic<std::uint64_t> underruns{0};

private:
    void count_played_block();
    void post(std::uint32_t kind, std::uint32_t number = 0, std::int32_t value = 0);
    void send_elapsed_seconds(std::uint32_t elapsed);

    const SessionEnv& env_;
    SessionState& state_;
    Engine& engine_;
    Link& link_;
    PlayPosition& position_;
    const std::vector<float>& gain_table_;
    std::atomic<float>& file_gain_db_;
    const BoardPort* board_ = nullptr;
    std::size_t written_ = 0;  // bytes of the front block the board has taken (pop thread)
    bool primed_ = false;      // a block reached the board since begin() (pop thread)
    bool dry_ = false;         // the present dry spell was counted (pop thread)
};

}  // namespace comlib
