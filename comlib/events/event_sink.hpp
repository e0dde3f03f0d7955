#pragma once
// EventSink: the pop side and the reporter of event recording. The pop thread writes each block
// into the recording being written and measures it (stream/second_cut_sink.hpp); when a
// recording holds its record time it switches to the next at the exact sample where that second
// ends, through the recorder's next_file(), which also accounts for the completed recording and
// saves a pending event once it has all its recordings. The reporter sends what the switches
// found: the new recording's names, the event saved, the failures.
//
// Thread-safety: begin() is for the mode controller's caller while no data thread runs; the
// writing hooks run on the pop thread, handle() on the reporter thread, stopped() on the stopping
// caller.

#include <cstdint>

#include "comlib/core/host_lines.hpp"
#include "comlib/stream/second_cut_sink.hpp"

namespace comlib {

class EventRecorder;

// What the event recorder's data threads post besides the capture events (DataEvent::kind).
enum EventRecordEvent : std::uint32_t {
    kEventFileOpened = 20,      // `line` the project name, `gps` the sample name, `number` the pending flag
    kEventSaved = 21,           // `line` the event's name
    kEventSampleFailed = 22,    // the next sample file could not be made: writing stopped
    kEventProjectFailed = 23,   // the next project file could not be made: writing stopped
    kEventFileFailed = 24,      // the event file could not be written: the event was given up
    kEventNamed = 25,           // `line` the next recording's project name, `number` the pending flag
};

class EventSink final : public SecondCutSink {
public:
    EventSink(SessionState& state, Engine& engine, CaptureSource& source, Link& link, const HostLines& lines,
              EventRecorder& recorder)
        : SecondCutSink(state, engine, source, link), lines_(lines), recorder_(recorder) {}

    void handle(const DataEvent& event) override;

private:
    platform::Status write_samples(const std::uint8_t* data, std::size_t bytes) override;
    void write_project(std::u16string_view text) override;
    void file_complete() override;

    const HostLines& lines_;
    EventRecorder& recorder_;
};

}  // namespace comlib
