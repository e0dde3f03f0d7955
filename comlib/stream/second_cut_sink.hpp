#pragma once
// SecondCutSink: the pop side shared by the recorders that cut one continuous capture into files
// of whole seconds (the black-box ring, the event recorder). The pop thread writes each block in
// pieces that end at second boundaries, so a file holds exactly its seconds and the next file
// starts at the sample after them; each completed second gives its gain line (TIME counted from 1
// in every file) and GPS sentence, written to the project file and posted for the reporter. When
// a file holds its seconds the recorder switches files (file_complete()) before the rest of the
// block is written. A sample write that fails stops the writing; the files stay as they are.
//
// Thread-safety: begin() is for the mode controller's caller while no data thread runs; drain()
// and the hooks run on the pop thread; stopped() on the caller that stopped the engine. The
// writing flag and the byte count are atomics any thread may read.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "comlib/core/session_state.hpp"
#include "comlib/remote/link.hpp"
#include "comlib/stream/capture_source.hpp"
#include "comlib/stream/engine.hpp"
#include "comlib/stream/second_meter.hpp"
#include "platform/status.hpp"

namespace comlib {

class SecondCutSink : public BlockSink, public EventHandler {
public:
    SecondCutSink(SessionState& state, Engine& engine, CaptureSource& source, Link& link)
        : state_(state), engine_(engine), source_(source), link_(link) {}

    // Readies a run through `board` with files of `seconds_per_file` seconds (at least 1).
    void begin(const BoardPort& board, std::int32_t seconds_per_file);
    bool drain(std::uint8_t* block) final;
    void stopped() override;

    bool writing() const { return writing_.load() == 1; }
    void stop_writing() { writing_.store(0); }
    // Bytes written to the file being recorded.
    std::uint64_t byte_count() const { return bytes_.load(); }
    void reset_byte_count() { bytes_.store(0); }
    const SecondMeter& meter() const { return meter_; }

protected:
    // A spectrum copy of this block is about to be offered; the place it came from is known now.
    virtual void before_preview() {}
    virtual platform::Status write_samples(const std::uint8_t* data, std::size_t bytes) = 0;
    virtual void write_project(std::u16string_view text) = 0;
    // The file being recorded holds its seconds: the next one takes the rest of the block. A
    // recorder that cannot go on calls stop_writing().
    virtual void file_complete() = 0;

    const BoardPort& board() const { return *board_; }

    SessionState& state_;
    Engine& engine_;
    CaptureSource& source_;
    Link& link_;

private:
    // The second just completed: its gain line (and GPS sentence) into the project file, and to
    // the reporter. True when the file now holds its seconds.
    bool measured_second(std::uint64_t power_sum);
    void write_failed();

    SecondMeter meter_;
    std::atomic<unsigned> writing_{0};
    std::atomic<std::uint64_t> bytes_{0};
    // Set by begin() while no data thread runs; then the pop thread's.
    const BoardPort* board_ = nullptr;
    std::int32_t seconds_per_file_ = 60;
    std::int32_t file_seconds_ = 0;
    std::u16string last_sentence_;
};

}  // namespace comlib
