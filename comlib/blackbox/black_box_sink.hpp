#pragma once
// BlackBoxSink: the pop side and the reporter of black-box recording. The pop thread writes each
// block into the ring file being recorded and measures it (stream/second_cut_sink.hpp); when a
// file holds its record time of seconds it switches to the next ring file at the exact sample
// where that second ends, saving the event set first when the completed file closes one. The reporter sends the seconds, the file
// and event notices (63/158, 63/159), the new file's names, and on the first generation polls
// the trigger input once per second (63/160 when it reads high).
//
// Thread-safety: begin() is for the mode controller's caller while no data thread runs; the
// writing hooks run on the pop thread, handle() on the reporter thread, stopped() on the stopping
// caller. The byte count and the preview position are atomics any thread may read.

#include <atomic>
#include <cstdint>
#include <string>

#include "comlib/core/host_lines.hpp"
#include "comlib/core/session_env.hpp"
#include "comlib/core/session_state.hpp"
#include "comlib/remote/link.hpp"
#include "comlib/stream/capture_source.hpp"
#include "comlib/stream/engine.hpp"
#include "comlib/stream/second_cut_sink.hpp"

namespace comlib {

class BlackBox;

// What the black box's data threads post besides the capture events (DataEvent::kind).
enum BlackBoxEvent : std::uint32_t {
    kBlackBoxFileOpened = 10,  // `number` the ring file, `value` the available count
    kBlackBoxEventSaved = 11,  // `number` the event's number
    kBlackBoxFileFailed = 12,  // the next ring file could not be opened: writing stopped
    kBlackBoxEventFileFailed = 13,  // an event file could not be written: the event was given up
};

class BlackBoxSink final : public SecondCutSink {
public:
    BlackBoxSink(const SessionEnv& env, SessionState& state, Engine& engine, CaptureSource& source, Link& link,
                 const HostLines& lines, BlackBox& box)
        : SecondCutSink(state, engine, source, link), env_(env), lines_(lines), box_(box) {}

    // Readies a run through `board` with files of `record_time_s` seconds.
    void begin(const BoardPort& board, std::int32_t record_time_s);
    void handle(const DataEvent& event) override;

    // Where the last spectrum copy came from: its ring file and the byte it starts at.
    std::int32_t preview_file() const { return preview_file_.load(); }
    std::uint64_t preview_position() const { return preview_position_.load(); }

private:
    void before_preview() override;
    platform::Status write_samples(const std::uint8_t* data, std::size_t bytes) override;
    void write_project(std::u16string_view text) override;
    void file_complete() override;

    const SessionEnv& env_;
    const HostLines& lines_;
    BlackBox& box_;
    std::atomic<std::int32_t> preview_file_{-1};
    std::atomic<std::uint64_t> preview_position_{0};
};

}  // namespace comlib
