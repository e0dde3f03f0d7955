/*
 * Cuts each popped block of interleaved 16-bit I/Q samples (4 bytes per sample) at second
 * boundaries. drain() feeds each piece to the meter and then writes it through the recorder's
 * write_samples(). When a second completes, measured_second() writes its gain line to the project
 * file and posts it. When a file holds seconds_per_file_ seconds, file_complete() runs before the
 * next piece. begin() must run before drain(); a failed write clears writing_ and posts
 * kCaptureWriteFailed.
 */
#include "comlib/stream/second_cut_sink.hpp"

#include <algorithm>

#include "comlib/files/project_lines.hpp"
#include "comlib/stream/capture_second.hpp"

namespace comlib {

void SecondCutSink::begin(const BoardPort& board, std::int32_t seconds_per_file) {
    board_ = &board;
    // A value of 0 or below becomes 1, so a file closes after at least one second.
    seconds_per_file_ = std::max<std::int32_t>(seconds_per_file, 1);
    file_seconds_ = 0;
    last_sentence_.clear();
    meter_.start(engine_.figures.capture_samples[0].load());
    writing_.store(1);
}

bool SecondCutSink::drain(std::uint8_t* block) {
    if (writing_.load() != 1) return true;  // writing ended: the block is only removed
    PreviewHandover& preview = engine_.preview;
    if (preview.enable.load() == 1 && preview.request.load() == 1) {
        before_preview();  // before the copy is marked ready
        preview.offer(block);
    }
    const auto* samples = reinterpret_cast<const std::int16_t*>(block);
    std::uint32_t offset = 0;
    while (offset < Engine::kBlockSamples && writing_.load() == 1) {
        // Each piece ends at the next second boundary: at 1,000 samples per second with 400
        // already in the window, take is at most 600.
        std::uint32_t take = static_cast<std::uint32_t>(Engine::kBlockSamples) - offset;
        const std::uint32_t per_second = meter_.samples_per_second();
        if (per_second > 0) take = std::min(take, per_second - meter_.window());
        bool file_done = false;
        meter_.feed(samples + std::size_t{offset} * 2, take, [&](std::uint64_t power_sum, std::uint32_t) {
            file_done = measured_second(power_sum);
            return true;
        });
        if (!write_samples(block + std::size_t{offset} * 4, std::size_t{take} * 4)) {
            write_failed();
            break;
        }
        bytes_.fetch_add(std::uint64_t{take} * 4);
        offset += take;
        // The switch comes after the write, so the piece that completed the second stays in the
        // old file.
        if (file_done) {
            file_seconds_ = 0;
            file_complete();
        }
    }
    return true;
}

bool SecondCutSink::measured_second(std::uint64_t power_sum) {
    ++file_seconds_;
    if (auto sentence = source_.gps_lines().take()) last_sentence_ = std::move(*sentence);
    const float gain = engine_.figures.capture_gain_db.load();
    const std::u16string line =
        gain_line(gain, capture_second_power(gain, engine_.figures, power_sum, meter_.samples_per_second()),
                  file_seconds_);
    write_project(last_sentence_.empty() ? line : line + last_sentence_);
    engine_.post(capture_second_event(line, last_sentence_, static_cast<std::uint32_t>(file_seconds_), false));
    return file_seconds_ >= seconds_per_file_;
}

void SecondCutSink::write_failed() {
    writing_.store(0);
    DataEvent event;
    event.kind = kCaptureWriteFailed;
    engine_.post(event);
}

void SecondCutSink::stopped() { end_capture_run(link_, engine_, source_); }

}  // namespace comlib
