#include "comlib/record/capture_sink.hpp"

#include "comlib/files/project_lines.hpp"
#include "comlib/stream/board_readings.hpp"
#include "platform/fs/file.hpp"

namespace comlib {
namespace {
// The gain line's power: the capture gain, the level in dB full scale and the fixed corrections
// of the power scale, then the board's calibration offset.
constexpr double kPowerScaleOffset = -11.3 + 1.888;
}  // namespace

void CaptureSink::begin(const BoardPort& board, TmMode_e mode, platform::UnbufferedWriter* sample_file,
                        platform::TextFileWriter* project_file) {
    board_ = &board;
    recording_ = mode == TM_MODE_RECORD;
    measuring_ = recording_ || mode == TM_MODE_RECORD_PREVIEW;
    sample_file_ = sample_file;
    project_file_ = project_file;
    last_sentence_.clear();
    meter_.start(engine_.figures.capture_samples[0].load());
    writing_.store(recording_ ? 1 : 0);
}

bool CaptureSink::drain(std::uint8_t* block) {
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
    return true;
}

bool CaptureSink::measured_second(std::uint64_t power_sum, std::uint32_t number) {
    if (auto sentence = source_.gps_lines().take()) last_sentence_ = std::move(*sentence);
    const float gain = engine_.figures.capture_gain_db.load();
    const double power = static_cast<double>(gain) + SecondMeter::dbfs(power_sum, meter_.samples_per_second()) +
                         kPowerScaleOffset + static_cast<double>(engine_.figures.capture_iq_power_offset.load());
    const std::u16string line = gain_line(gain, power, static_cast<int>(number));
    if (recording_) {
        (void)project_file_->write(line);
        if (!last_sentence_.empty()) (void)project_file_->write(last_sentence_);
        // Each second reaches the disk as it completes, so the project file stays whole whenever
        // the recording ends.
        (void)project_file_->flush();
    }
    const bool limit_reached = recording_ && state_.settings.get(&_TmSettingBlock_t::CaptureStopType) == 1 &&
                               number == state_.settings.get(&_TmSettingBlock_t::CaptureTime);
    DataEvent event;
    event.kind = kCaptureSecond;
    event.number = number;
    event.flag = limit_reached;
    event.line.assign(line);
    event.gps.assign(last_sentence_);
    engine_.post(event);
    if (limit_reached) {
        writing_.store(0);
        return false;
    }
    return true;
}

void CaptureSink::sample_write_failed() {
    writing_.store(0);
    // Whole blocks stay; a block the disk took only part of is cut off, so the sample file
    // remains a whole number of blocks that matches the gain lines written.
    const std::uint64_t whole = sample_file_->bytes_written() / Engine::kBlockBytes * Engine::kBlockBytes;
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
    switch (event.kind) {
    case kCaptureSecond: {
        const std::u16string_view line = event.line.view();
        const std::u16string_view sentence = event.gps.view();
        link_.to_host(TM_CMD_GAIN_CHANNEL, TM_RW_GAIN_LINE, static_cast<unsigned>(line.size() * sizeof(char16_t)),
                      line.data());
        link_.to_host(TM_CMD_GPS_CHANNEL, TM_RW_GPS_LINE, static_cast<unsigned>(sentence.size() * sizeof(char16_t)),
                      sentence.data());
        unsigned speed = 0;
        (void)report_dma_speed(*board_, state_, link_, speed);
        if (event.flag) link_.to_host(TM_CMD_RECORD_NOTICE, TM_RW_TIME_LIMIT_REACHED);
        source_.note_fifo_overflows();
        break;
    }
    case kCaptureQueueFull: link_.error_report(status::kBlockQueueFull); break;
    case kCaptureWriteFailed:
        lines_.status(u"IQW File Write Error");
        link_.error_report(status::kIqwFile);
        break;
    default: break;
    }
}

void CaptureSink::stopped() {
    source_.note_fifo_overflows();
    send_run_losses(link_, engine_.runs().end());
}

}  // namespace comlib
