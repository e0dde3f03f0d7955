/*
 * Runs the pop side of play: PlayOutput writes each queued ring block to the board, possibly over
 * several drain() calls, and only a block taken whole advances the play counters.
 * count_played_block() turns those bytes into elapsed seconds, applies the repeat wrap and tracks
 * the recorded gain per second, posting a DataEvent for each. handle() later turns the events into
 * messages to the host on the reporter thread. begin() must run before the first drain(), since it
 * sets the board that every write uses.
 */
#include "comlib/play/play_stream.hpp"

#include <algorithm>

#include "comlib/core/tenths.hpp"
#include "comlib/stream/board_readings.hpp"
#include "platform/text/format.hpp"
#include "tamrelapi/status.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace comlib {
namespace {
constexpr unsigned kDeviceErrorPauseMs = 10;
}  // namespace

void PlayOutput::begin(const BoardPort& board) {
    board_ = &board;
    written_ = 0;
    primed_ = false;
    dry_ = false;
}

void PlayOutput::starved() {
    // An underrun is counted once per dry spell, and only after a whole block has reached the
    // board.
    if (!primed_ || dry_) return;
    dry_ = true;
    underruns.fetch_add(1);
}

bool PlayOutput::drain(std::uint8_t* block) {
    dry_ = false;  // a block is here: a dry spell, if any, is over
    // written_ keeps a partial write across calls, so a retry sends only the rest of the block.
    const auto remaining = static_cast<unsigned>(Engine::kBlockBytes - written_);
    unsigned taken = 0;
    const unsigned status = board_->write(block + written_, remaining, taken);
    if (status == tamrel::api::status_play_not_started) {
        if (board_->start() != 0) engine_.wait(kDeviceErrorPauseMs);
        return false;  // the same block again
    }
    if (status != 0) {
        engine_.wait(kDeviceErrorPauseMs);
        return false;
    }
    // The min keeps written_ from passing the block size if the board reports taking more than it
    // was offered.
    written_ += std::min(taken, remaining);
    if (written_ < Engine::kBlockBytes) return false;
    written_ = 0;
    primed_ = true;
    count_played_block();
    engine_.preview.offer(block);
    return true;
}

void PlayOutput::post(std::uint32_t kind, std::uint32_t number, std::int32_t value) {
    DataEvent event;
    event.kind = kind;
    event.number = number;
    event.value = value;
    engine_.post(event);
}

void PlayOutput::count_played_block() {
    unsigned indicator = 0;
    // Without indicator 1 the block moves no counter, so pop and the elapsed seconds stay where
    // they were.
    if (env_.device->GetPlayByteIndicator(indicator) != 0 || indicator != 1) return;
    std::uint64_t pop = position_.pop.load() + Engine::kBlockBytes;
    std::uint64_t since = position_.bytes_this_second.load() + Engine::kBlockBytes;
    const std::uint64_t per_second = position_.bytes_per_second.load();
    const std::uint32_t total = state_.settings.get(&_TmSettingBlock_t::PlayFileLength);
    bool second_passed = false;
    // Every second boundary inside the block counts (at low rates a block holds many seconds).
    while (per_second > 0 && since >= per_second) {
        since -= per_second;
        second_passed = true;
        const std::uint32_t elapsed = position_.elapsed_s.fetch_add(1) + 1;
        if (elapsed <= total) post(kPlaySecond, elapsed);
        const std::uint64_t start = position_.repeat_start_byte.load();
        const std::uint64_t end = position_.repeat_end_byte.load();
        // pop - since is the byte at this boundary; at or past the range end, pop moves back by
        // the range length.
        if (end > start && pop - since >= end) {
            // The push side wrapped here: the bytes after this boundary came from the range's start.
            const std::uint32_t restart = state_.settings.get(&_TmSettingBlock_t::PlayRepeatStart);
            position_.elapsed_s.store(restart);
            post(kPlayWrapped, restart);
            pop -= end - start;
        }
    }
    position_.pop.store(pop);
    position_.bytes_this_second.store(since);
    if (second_passed) post(kPlayDmaSpeed);
    // The recorded gain of the second now playing, when it changes; never that of the last
    // second, and none for a recording shorter than 2 s.
    const std::uint32_t elapsed = position_.elapsed_s.load();
    // The total >= 2 test keeps total - 1 from wrapping below zero.
    if (total >= 2 && elapsed < total - 1 && elapsed < gain_table_.size()) {
        const float gain = gain_table_[elapsed];
        if (gain != file_gain_db_.load()) {
            file_gain_db_.store(gain);
            post(kPlayGain, 0, tenths_toward_zero(gain));
        }
    }
}

void PlayOutput::send_elapsed_seconds(std::uint32_t elapsed) {
    const std::u16string text = platform::format(u"%u", elapsed);
    // The byte count covers the UTF-16 text only, with no terminator.
    const auto bytes = static_cast<unsigned>(text.size() * sizeof(char16_t));
    link_.to_host(TM_CMD_GAIN_CHANNEL, TM_RW_GRAPH_TIME, bytes, text.data());
    link_.to_host(TM_CMD_GPS_CHANNEL, TM_RW_GRAPH_TIME, bytes, text.data());
}

void PlayOutput::handle(const DataEvent& event) {
    switch (event.kind) {
    case kPlaySecond: send_elapsed_seconds(event.number); break;
    case kPlayWrapped:
        link_.to_host(TM_CMD_INFO, TM_RW_PLAY_SECTION_WRAP);
        send_elapsed_seconds(event.number);
        break;
    case kPlayDmaSpeed: {
        unsigned speed = 0;
        (void)report_dma_speed(*board_, state_, link_, speed);  // sends the last speed either way
        break;
    }
    case kPlayGain: {
        // The value came from tenths_toward_zero in count_played_block, so it fits a short.
        const auto tenths = static_cast<short>(event.value);
        link_.to_host(TM_CMD_GAIN_CHANNEL, TM_RW_GAIN, sizeof tenths, &tenths);
        break;
    }
    default: break;
    }
}

}  // namespace comlib
