#include "comlib/stream/capture_source.hpp"

#include "platform/sys/time.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace comlib {
namespace {
constexpr std::uint32_t kQueueFullReportMs = 2000;
constexpr unsigned kDeviceErrorPauseMs = 10;
}  // namespace

void CaptureSource::begin(const BoardPort& board, TmMode_e mode) {
    board_ = &board;
    spectrum_ = mode == TM_MODE_RECORD || mode == TM_MODE_RECORD_PREVIEW;
    full_band_ = mode == TM_MODE_FULL_BAND_PREVIEW;
    drop_next_ = board.drops_first_block() && !full_band_;
    samples_per_second_ = engine_.figures.capture_samples[0].load();
    samples_ = 0;
    gps_lines_.clear();
    if (spectrum_) {
        if (std::u16string sentence = take_newest_gps_sentence(); !sentence.empty()) gps_lines_.push(std::move(sentence));
    }
    engine_.runs().begin(run_kind_of(mode));
    unsigned count = 0;
    const bool known = env_.device->GetFifoOverflow(count) == 0;
    overflow_base_.store(count);
    overflow_base_known_.store(known);
}

void CaptureSource::abandon_start(const BoardPort& board) {
    accept_gps(false);
    (void)engine_.stop();  // threads hung in a transfer keep the engine from launching again
    (void)board.stop();
    state_.mode.store(TM_MODE_INIT);
}

void CaptureSource::note_fifo_overflows() {
    unsigned count = 0;
    if (env_.device->GetFifoOverflow(count) != 0) return;
    if (!overflow_base_known_.exchange(true)) {
        // The count at the start could not be read: the run counts from this reading on.
        overflow_base_.store(count);
        return;
    }
    // The board's count is 32 bits and wraps; the difference is right across a wrap.
    engine_.runs().note_fifo_overflows(count - overflow_base_.load());
}

std::u16string CaptureSource::take_newest_gps_sentence() {
    std::u16string sentence;
    if (env_.gps_sentences != nullptr) (void)env_.gps_sentences->take_newest(sentence);
    return sentence;
}

void CaptureSource::queue_full() {
    const std::uint32_t now = env_.clock->tick_ms();
    if (state_.direction.load() != 0 && platform::tick_elapsed(last_queue_full_tick_, now) > kQueueFullReportMs) {
        DataEvent event;
        event.kind = kCaptureQueueFull;
        engine_.post(event);
        last_queue_full_tick_ = now;
    }
}

bool CaptureSource::fill(std::uint8_t* block) {
    unsigned transferred = 0;
    if (board_->read(block, Engine::kBlockBytes, transferred) != 0) {
        // A board that refuses reads is asked again after a pause, not in a tight loop.
        engine_.wait(kDeviceErrorPauseMs);
        return false;
    }
    if (transferred < Engine::kBlockBytes) return false;  // a short read is retried into the same block
    if (drop_next_) {
        drop_next_ = false;
        return false;
    }
    samples_ += Engine::kBlockSamples;
    if (samples_per_second_ > 0 && samples_ >= samples_per_second_) {
        if (std::u16string sentence = take_newest_gps_sentence(); !sentence.empty()) gps_lines_.push(std::move(sentence));
        samples_ %= samples_per_second_;
    }
    if (spectrum_) {
        engine_.preview.offer(block);
    } else if (full_band_) {
        engine_.preview.offer_full_band(block);
    }
    return true;
}

}  // namespace comlib
