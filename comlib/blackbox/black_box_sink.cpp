/*
 * Sits between the black box's pop side, its files and the host. Sample and project writes go
 * straight to BlackBox. file_complete settles each finished ring file and opens the next, and
 * posts DataEvents to the engine. handle turns those events into host messages and status lines.
 * before_preview records which ring file and byte count the next preview starts at.
 */
#include "comlib/blackbox/black_box_sink.hpp"

#include "comlib/blackbox/black_box.hpp"
#include "comlib/stream/capture_second.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace comlib {

void BlackBoxSink::begin(const BoardPort& board, std::int32_t record_time_s) {
    preview_file_.store(-1);
    preview_position_.store(0);
    SecondCutSink::begin(board, record_time_s);
}

void BlackBoxSink::before_preview() {
    preview_file_.store(box_.current_file());
    preview_position_.store(byte_count());
}

platform::Status BlackBoxSink::write_samples(const std::uint8_t* data, std::size_t bytes) {
    return box_.write_samples(data, bytes);
}

void BlackBoxSink::write_project(std::u16string_view text) { box_.write_project(text); }

void BlackBoxSink::file_complete() {
    BlackBoxRing& ring = box_.ring();
    const std::int32_t completed = box_.current_file();
    std::int32_t continue_after = completed;
    // An invalid index gives an empty optional, which compares unequal, so that file counts as not
    // closing.
    if (ring.state(completed) == TM_BBR_FILE_CLOSES) {
        std::int32_t event_number = -1;
        // On success the group has left the ring, and opening after group->before reaches the file
        // that followed it. On a nonzero status the closing file is set back to recorded so the
        // ring reuses it.
        if (box_.save_event(completed, event_number) == 0) {
            DataEvent saved;
            saved.kind = kBlackBoxEventSaved;
            saved.number = static_cast<std::uint32_t>(event_number);
            engine_.post(saved);
            // The ring goes on after the file before the kept group.
            if (const std::optional<SavedGroup> group = ring.saved(event_number)) continue_after = group->before;
        } else {
            DataEvent failed;
            failed.kind = kBlackBoxEventFileFailed;
            engine_.post(failed);
            ring.set_state(ring.record(completed), TM_BBR_FILE_RECORDED);
        }
    } else {
        ring.set_state(ring.record(completed), TM_BBR_FILE_RECORDED);
    }
    // With no next file, stop_writing ends all writes and no header is written.
    if (box_.open_after(continue_after) != 0) {
        // Nothing more is written until the stop; every completed file stays as it is.
        stop_writing();
        DataEvent failed;
        failed.kind = kBlackBoxFileFailed;
        engine_.post(failed);
        return;
    }
    box_.write_header(box_.current_file());
    DataEvent opened;
    opened.kind = kBlackBoxFileOpened;
    opened.number = static_cast<std::uint32_t>(box_.current_file());
    // The host report carries the new file's index and the count of unpromised files.
    opened.value = ring.available();
    engine_.post(opened);
}

void BlackBoxSink::handle(const DataEvent& event) {
    // True means the event was a capture event and was handled there, so the cases below are
    // skipped.
    if (send_capture_event(event, board(), state_, link_, source_, lines_)) {
        // The first generation's trigger input is polled here, once per second, rather than
        // by the push thread after every block: a device query never holds up a block.
        if (event.kind == kCaptureSecond && !board().second() && state_.trigger_flag.load() == 0) {
            unsigned level = 0;
            // Setting the flag stops this polling until the flag is cleared again.
            if (env_.device->GetTriggerInLevel(level) == 0 && level == 1) {
                state_.trigger_flag.store(1);
                link_.to_host(TM_CMD_BBR_STATUS, TM_RW_BBR_TRIGGER_IN);
            }
        }
        return;
    }
    switch (event.kind) {
    case kBlackBoxFileOpened: {
        const auto index = static_cast<std::int32_t>(event.number);
        box_.send_file_opened(index, event.value);
        link_.to_host(TM_CMD_GAIN_CHANNEL, TM_RW_GRAPH_RESET);
        link_.to_host(TM_CMD_GPS_CHANNEL, TM_RW_GRAPH_RESET);
        box_.show_file_names(index);
        break;
    }
    case kBlackBoxEventSaved: box_.send_event_saved(static_cast<std::int32_t>(event.number)); break;
    case kBlackBoxFileFailed:
        lines_.status(u"WPJ File Create Error");
        link_.error_report(status::kWpjFile);
        break;
    case kBlackBoxEventFileFailed:
        lines_.status(u"Event File Create Error");
        link_.error_report(status::kWpjFile);
        break;
    default: break;
    }
}

}  // namespace comlib
