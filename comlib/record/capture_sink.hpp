#pragma once
// CaptureSink: the pop side and the reporter of the capture modes. The pop thread writes each
// block to the sample file (recording) and measures it (recording and record preview); a
// completed second gives a gain line and its GPS sentence, written to the project file at once,
// and posted for the reporter, which sends them to the host with the DMA speed (and the notice
// when the capture-time limit was reached). A write failure stops the writing and leaves the
// files whole.
//
// A capture run's data threads run once, from its start to its stop, so their stop ends the run:
// stopped() takes the board's last FIFO overflow count, ends the run in the engine's ledger and
// sends the host the run-losses notice, before the stop packet. (A start whose board start fails
// after the threads were launched ends its run the same way, with nothing moved.) The reporter
// refreshes the overflow count with every second it sends.
//
// Thread-safety: begin() is for the mode controller's caller while no data thread runs; drain()
// runs on the pop thread, handle() on the reporter thread, stopped() on the caller that stopped
// the engine, after both. The meter's counts, the writing flag and the files' state may be read
// from any thread; the files are opened and closed by the recorder while no data thread runs.

#include <atomic>
#include <cstdint>
#include <string>

#include "comlib/core/host_lines.hpp"
#include "comlib/core/session_state.hpp"
#include "comlib/remote/link.hpp"
#include "comlib/stream/capture_source.hpp"
#include "comlib/stream/engine.hpp"
#include "comlib/stream/second_meter.hpp"
#include "platform/fs/text_file_writer.hpp"
#include "platform/fs/unbuffered_writer.hpp"

namespace comlib {

class CaptureSink final : public BlockSink, public EventHandler {
public:
    CaptureSink(SessionState& state, Engine& engine, CaptureSource& source, Link& link, const HostLines& lines)
        : state_(state), engine_(engine), source_(source), link_(link), lines_(lines) {}

    // Readies a run of `mode` through `board`; a recording writes to the two files.
    void begin(const BoardPort& board, TmMode_e mode, platform::UnbufferedWriter* sample_file,
               platform::TextFileWriter* project_file);
    bool drain(std::uint8_t* block) override;
    void handle(const DataEvent& event) override;
    void stopped() override;

    SecondMeter& meter() { return meter_; }
    const SecondMeter& meter() const { return meter_; }
    // The pop thread still writes the sample file.
    bool writing() const { return writing_.load() == 1; }
    void stop_writing() { writing_.store(0); }

private:
    // One completed second: the gain line and its sentence to the project file (recording) and
    // to the reporter. False when the capture-time limit is reached.
    bool measured_second(std::uint64_t power_sum, std::uint32_t number);
    void sample_write_failed();

    SessionState& state_;
    Engine& engine_;
    CaptureSource& source_;
    Link& link_;
    const HostLines& lines_;
    SecondMeter meter_;
    std::atomic<unsigned> writing_{0};
    // Set by begin() while no data thread runs; then the pop thread's.
    const BoardPort* board_ = nullptr;
    bool recording_ = false;
    bool measuring_ = false;
    platform::UnbufferedWriter* sample_file_ = nullptr;
    platform::TextFileWriter* project_file_ = nullptr;
    std::u16string last_sentence_;
};

}  // namespace comlib
