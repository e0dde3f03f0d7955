/*
 * Carries out the capture sink. begin() readies a run; drain() takes each block on the pop thread,
 * writing it to the sample file when recording and feeding it to the second meter.
 * measured_second() turns each completed second into a gain line that goes to the project file
 * and, as an event, to the reporter; handle() sends those events to the host, and stopped() closes
 * the run. A failed sample write clears the writing flag, trims the file to whole blocks and posts
 * a failure event, after which drain() in record mode neither writes nor measures.
 */
#include "comlib/record/capture_sink.hpp"

#include "comlib/files/project_lines.hpp"
#include "comlib/stream/capture_second.hpp"
#include "platform/fs/file.hpp"

namespace comlib {

void CaptureSink::begin(const BoardPort& board, TmMode_e mode, platform::UnbufferedWriter* sample_file,
                        platform::TextFileWriter* project_file) {
    board_ = &board;
    recording_ = mode == TM_MODE_RECORD;
    measuring_ = recording_ || mode == TM_MODE_RECORD_PREVIEW;
    sample_file_ = sample_file;
    project_file_ = project_file;
    last_sentence_.clear();
    meter_.start(engine_.figures.capture_samples[0].load());
    // Only a recording starts with writing on; drain() checks this flag before every write, so
    // previews never touch the sample file.
    writing_.store(recording_ ? 1 : 0);
}

bool CaptureSink::drain(std::uint8_t* block) {
    // Record preview measures every block, while a recording measures a block only after the disk
    // took it, so the gain lines never count samples the file lacks; other modes only drain.
    bool measure = measuring_ && !recording_;
    if (recording_ && writing_.load() == 1) {
        if (sample_file_->write(block, Engine::kBlockBytes)) {
            measure = true;
        } else {
            sample_write_failed();
        }
    }
    if (measure) {
        meter_.feed(reinterpret_cast<const std::int16_t*>(block), Engine::kBlockSamples,
                    [this](std::uint64_t power_sum, std::uint32_t number) { return measured_second(power_sum, number); });
    }
    // Always true: a failed write or a reached limit stops the writing, not the draining.
    return true;
}

bool CaptureSink::measured_second(std::uint64_t power_sum, std::uint32_t number) {
    // The latest sentence taken is kept, so a second that brings no new sentence repeats the
    // previous one.
    if (auto sentence = source_.gps_lines().take()) last_sentence_ = std::move(*sentence);
    const float gain = engine_.figures.capture_gain_db.load();
    const std::u16string line =
        gain_line(gain, capture_second_power(gain, engine_.figures, power_sum, meter_.samples_per_second()),
                  static_cast<int>(number));
    if (recording_) {
        (void)project_file_->write(line);
        if (!last_sentence_.empty()) (void)project_file_->write(last_sentence_);
        // Each second reaches the disk as it completes, so the project file stays whole whenever
        // the recording ends.
        (void)project_file_->flush();
    }
    // Example: with CaptureStopType 1 and CaptureTime 60, second number 60 posts its event with
    // the limit flag and clears writing; a preview never reaches the limit.
    const bool limit_reached = recording_ && state_.settings.get(&_TmSettingBlock_t::CaptureStopType) == 1 &&
                               number == state_.settings.get(&_TmSettingBlock_t::CaptureTime);
    engine_.post(capture_second_event(line, last_sentence_, number, limit_reached));
    if (limit_reached) {
        writing_.store(0);
        return false;
    }
    return true;
}

void CaptureSink::sample_write_failed() {
    // Cleared first, so later drain() calls neither write nor measure.
    writing_.store(0);
    // Whole blocks stay; a block the disk took only part of is cut off, so the sample file
    // remains a whole number of blocks that matches the gain lines written.
    const std::uint64_t whole = sample_file_->bytes_written() / Engine::kBlockBytes * Engine::kBlockBytes;
    // The path is copied before the close, since the file is then reopened by path only to
    // truncate it.
    const std::string path = sample_file_->path();
    (void)sample_file_->close(platform::CloseSync::no_sync);
    if (auto file = platform::File::open(path, platform::FileMode::read_write); file) {
        (void)file->truncate(whole);
        (void)file->close();
    }
    DataEvent event;
    event.kind = kCaptureWriteFailed;
    engine_.post(event);
}

void CaptureSink::handle(const DataEvent& event) {
    (void)send_capture_event(event, *board_, state_, link_, source_, lines_);
}

void CaptureSink::stopped() { end_capture_run(link_, engine_, source_); }

}  // namespace comlib
