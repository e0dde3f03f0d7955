#include "comlib/blackbox/black_box_sink.hpp"

#include <algorithm>

#include "comlib/blackbox/black_box.hpp"
#include "comlib/files/project_lines.hpp"
#include "comlib/stream/capture_second.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace comlib {

void BlackBoxSink::begin(const BoardPort& board, std::int32_t record_time_s) {
    board_ = &board;
    record_time_s_ = std::max<std::int32_t>(record_time_s, 1);
    file_seconds_ = 0;
    last_sentence_.clear();
    preview_file_.store(-1);
    preview_position_.store(0);
    meter_.start(engine_.figures.capture_samples[0].load());
    writing_.store(1);
}

bool BlackBoxSink::drain(std::uint8_t* block) {
    if (writing_.load() != 1) return true;  // writing ended: the block is only removed
    PreviewHandover& preview = engine_.preview;
    if (preview.enable.load() == 1 && preview.request.load() == 1) {
        // Where the spectrum comes from, set before the copy is marked ready.
        preview_file_.store(box_.current_file());
        preview_position_.store(bytes_.load());
        preview.offer(block);
    }
    // The block is written piece by piece, each piece ending at a second boundary or at the
    // block's end, so a file switch falls on the exact sample where its last second ends.
    const auto* samples = reinterpret_cast<const std::int16_t*>(block);
    std::uint32_t offset = 0;
    while (offset < Engine::kBlockSamples && writing_.load() == 1) {
        std::uint32_t take = static_cast<std::uint32_t>(Engine::kBlockSamples) - offset;
        const std::uint32_t per_second = meter_.samples_per_second();
        if (per_second > 0) take = std::min(take, per_second - meter_.window());
        bool file_complete = false;
        meter_.feed(samples + std::size_t{offset} * 2, take, [&](std::uint64_t power_sum, std::uint32_t) {
            file_complete = measured_second(power_sum);
            return true;
        });
        if (!box_.write_samples(block + std::size_t{offset} * 4, std::size_t{take} * 4)) {
            write_failed();
            break;
        }
        bytes_.fetch_add(std::uint64_t{take} * 4);
        offset += take;
        if (file_complete) switch_file();
    }
    return true;
}

bool BlackBoxSink::measured_second(std::uint64_t power_sum) {
    ++file_seconds_;
    if (auto sentence = source_.gps_lines().take()) last_sentence_ = std::move(*sentence);
    const float gain = engine_.figures.capture_gain_db.load();
    const std::u16string line =
        gain_line(gain, capture_second_power(gain, engine_.figures, power_sum, meter_.samples_per_second()),
                  file_seconds_);
    box_.write_project(last_sentence_.empty() ? line : line + last_sentence_);
    engine_.post(capture_second_event(line, last_sentence_, static_cast<std::uint32_t>(file_seconds_), false));
    return file_seconds_ >= record_time_s_;
}

void BlackBoxSink::switch_file() {
    file_seconds_ = 0;
    BlackBoxRing& ring = box_.ring();
    const std::int32_t completed = box_.current_file();
    std::int32_t continue_after = completed;
    if (ring.state(completed) == TM_BBR_FILE_CLOSES) {
        std::int32_t event_number = -1;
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
    if (box_.open_after(continue_after) != 0) {
        // Nothing more is written until the stop; every completed file stays as it is.
        writing_.store(0);
        DataEvent failed;
        failed.kind = kBlackBoxFileFailed;
        engine_.post(failed);
        return;
    }
    box_.write_header(box_.current_file());
    DataEvent opened;
    opened.kind = kBlackBoxFileOpened;
    opened.number = static_cast<std::uint32_t>(box_.current_file());
    opened.value = ring.available();
    engine_.post(opened);
}

void BlackBoxSink::write_failed() {
    writing_.store(0);
    DataEvent event;
    event.kind = kCaptureWriteFailed;
    engine_.post(event);
}

void BlackBoxSink::handle(const DataEvent& event) {
    if (send_capture_event(event, *board_, state_, link_, source_, lines_)) {
        // The first generation's trigger input is polled here, once per second, rather than
        // by the push thread after every block: a device query never holds up a block.
        if (event.kind == kCaptureSecond && !board_->second() && state_.trigger_flag.load() == 0) {
            unsigned level = 0;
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

void BlackBoxSink::stopped() { end_capture_run(link_, engine_, source_); }

}  // namespace comlib
