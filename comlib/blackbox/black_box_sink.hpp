#pragma once
// BlackBoxSink: the pop side and the reporter of black-box recording. The pop thread writes each
// block into the ring file being recorded and measures it; when a file holds its record time of
// seconds it switches to the next ring file at the exact sample where that second ends (the rest
// of the block goes to the new file), saving the event set first when the completed file closes
// one. Every ring file's gain lines count TIME from 1. The reporter sends the seconds, the file
// and event notices (63/158, 63/159), the new file's names, and on the first generation polls
// the trigger input once per second (63/160 when it reads high).
//
// Thread-safety: begin() is for the mode controller's caller while no data thread runs; drain()
// runs on the pop thread, handle() on the reporter thread, stopped() on the stopping caller. The
// byte count and the preview position are atomics any thread may read.

#include <atomic>
#include <cstdint>
#include <string>

#include "comlib/core/host_lines.hpp"
#include "comlib/core/session_env.hpp"
#include "comlib/core/session_state.hpp"
#include "comlib/remote/link.hpp"
#include "comlib/stream/capture_source.hpp"
#include "comlib/stream/engine.hpp"
#include "comlib/stream/second_meter.hpp"

namespace comlib {

class BlackBox;

// What the black box's data threads post besides the capture events (DataEvent::kind).
enum BlackBoxEvent : std::uint32_t {
    kBlackBoxFileOpened = 10,  // `number` the ring file, `value` the available count
    kBlackBoxEventSaved = 11,  // `number` the event's number
    kBlackBoxFileFailed = 12,  // the next ring file could not be opened: writing stopped
    kBlackBoxEventFileFailed = 13,  // an event file could not be written: the event was given up
};

class BlackBoxSink final : public BlockSink, public EventHandler {
public:
    BlackBoxSink(const SessionEnv& env, SessionState& state, Engine& engine, CaptureSource& source, Link& link,
                 const HostLines& lines, BlackBox& box)
        : env_(env), state_(state), engine_(engine), source_(source), link_(link), lines_(lines), box_(box) {}

    // Readies a run through `board` with files of `record_time_s` seconds.
    void begin(const BoardPort& board, std::int32_t record_time_s);
    bool drain(std::uint8_t* block) override;
    void handle(const DataEvent& event) override;
    void stopped() override;

    bool writing() const { return writing_.load() == 1; }
    void stop_writing() { writing_.store(0); }
    std::uint64_t byte_count() const { return bytes_.load(); }
    void reset_byte_count() { bytes_.store(0); }
    // Where the last spectrum copy came from: its ring file and the byte it starts at.
    std::int32_t preview_file() const { return preview_file_.load(); }
    std::uint64_t preview_position() const { return preview_position_.load(); }
    const SecondMeter& meter() const { return meter_; }

private:
    // The second just completed: its gain line (and GPS sentence) into the project file, and to
    // the reporter. True when the file now holds its record time.
    bool measured_second(std::uint64_t power_sum);
    void switch_file();
    void write_failed();

    const SessionEnv& env_;
    SessionState& state_;
    Engine& engine_;
    CaptureSource& source_;
    Link& link_;
    const HostLines& lines_;
    BlackBox& box_;
    SecondMeter meter_;
    std::atomic<unsigned> writing_{0};
    std::atomic<std::uint64_t> bytes_{0};
    std::atomic<std::int32_t> preview_file_{-1};
    std::atomic<std::uint64_t> preview_position_{0};
    // Set by begin() while no data thread runs; then the pop thread's.
    const BoardPort* board_ = nullptr;
    std::int32_t record_time_s_ = 60;
    std::int32_t file_seconds_ = 0;
    std::u16string last_sentence_;
};

}  // namespace comlib
