/*
 * Forwards the pop thread's writing hooks to the event recorder and turns the events the data
 * threads post into notices to the host. At each file switch, file_complete() has the recorder
 * close and account for the completed recording and open the next. If that fails, writing stops;
 * otherwise the new file gets its header. handle() first offers each event to the shared
 * capture-event sender, then maps the recorder's own kinds to its notices or to status lines and
 * error reports.
 */
#include "comlib/events/event_sink.hpp"

#include "comlib/events/event_recorder.hpp"
#include "comlib/stream/capture_second.hpp"

namespace comlib {

platform::Status EventSink::write_samples(const std::uint8_t* data, std::size_t bytes) {
    return recorder_.write_samples(data, bytes);
}

void EventSink::write_project(std::u16string_view text) { recorder_.write_project(text); }

void EventSink::file_complete() {
    if (recorder_.next_file(true) != 0) {
        // Nothing more is written until the stop; every completed recording stays as it is.
        stop_writing();
        return;
    }
    // The header goes into the files next_file() has just opened, so it is written only after a
    // successful switch.
    recorder_.write_header();
}

void EventSink::handle(const DataEvent& event) {
    // The shared sender returns true when the event was a capture event, so the recorder's kinds
    // below are only checked for the rest.
    if (send_capture_event(event, board(), state_, link_, source_, lines_)) return;
    switch (event.kind) {
    case kEventNamed: recorder_.send_named(event.line.view(), event.number != 0); break;
    case kEventFileOpened: recorder_.send_file_opened(event.line.view(), event.gps.view()); break;
    case kEventSaved: recorder_.send_event_saved(event.line.view()); break;
    case kEventSampleFailed:
        lines_.status(u"IQW File Create Error");
        link_.error_report(status::kIqwFile);
        break;
    case kEventProjectFailed:
        lines_.status(u"WPJ File Create Error");
        link_.error_report(status::kWpjFile);
        break;
    case kEventFileFailed:
        // The event was given up, so no saved notice follows to rearm the trigger input; it is
        // rearmed here instead.
        recorder_.rearm_trigger();
        lines_.status(u"Event File Create Error");
        link_.error_report(status::kWpjFile);
        break;
    default: break;
    }
}

}  // namespace comlib
