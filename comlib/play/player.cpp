// Starting and ending play of the recording selected for play, and positioning inside it.
//
// A recording plays from byte positions of the whole recording: for a set, the sizes of the
// earlier files plus the offset within the current one. The push thread reads from PlayFiles;
// the player moves it only while no data thread runs.

#include "comlib/play/player.hpp"

#include <algorithm>
#include <limits>

#include "platform/text/format.hpp"

namespace comlib {

Player::Player(const SessionEnv& env, SessionState& state, const HostLines& lines, Link& link, Engine& engine)
    : env_(env),
      state_(state),
      lines_(lines),
      link_(link),
      engine_(engine),
      files_(env, lines, engine, position_),
      source_(files_),
      output_(env, state, engine, link, position_, gain_table_, file_gain_db) {}

_TmFileInfo_t Player::info() const { return info_; }

std::u16string Player::sample_path() const {
    std::lock_guard lock(paths_mutex_);
    return sample_path_;
}

std::vector<std::u16string> Player::sample_paths() const {
    std::lock_guard lock(paths_mutex_);
    return sample_paths_;
}

std::u16string Player::project_path() const {
    std::lock_guard lock(paths_mutex_);
    return project_path_;
}

std::u16string Player::file_path() const {
    std::lock_guard lock(paths_mutex_);
    return file_path_;
}

void Player::forget_file_path() {
    std::lock_guard lock(paths_mutex_);
    file_path_.clear();
}

unsigned Player::start(const BoardPort& board) {
    if (!engine_.has_ring()) return status::kRefused;
    // A recording shorter than one second (stopped at once, or cut by a crash) opens, but play
    // moves in whole seconds: its repeat range is empty and play would only wrap, never play.
    if (position_.repeat_end_byte.load() <= position_.repeat_start_byte.load()) {
        lines_.status(u"Recording shorter than one second: nothing to play");
        return status::kPlayFile;
    }
    const std::u16string sample = sample_path();
    const std::u16string project = project_path();
    lines_.status(platform::format(u"Playing :file(%s)", sample));
    lines_.status(platform::format(u"Playing :extfile(%s)", project));
    const int kind = kind_.load();
    unsigned result = 0;
    if (kind == TM_FILE_KIND_BLACK_BOX || (board.second() && kind == TM_FILE_KIND_EVENT)) {
        result = open_set_files(kind);
    } else {
        result = open_project_files(sample);
    }
    if (result != 0) return result;
    const std::uint32_t rate = state_.settings.get(&_TmSettingBlock_t::PlayIQRate);
    engine_.figures.set_play_rate(rate);
    // Touch the whole ring now, not block by block while the board waits for data.
    engine_.fill_ring();
    board.prepare_play(rate);
    state_.mode.store(TM_MODE_PLAY);
    // The run: its counts from zero, the underruns those of the pop side.
    engine_.runs().begin(TM_RUN_PLAY, &output_.underruns);
    if (!launch(board)) {
        // A run whose threads did not start ends at once, as a capture run's does.
        send_run_losses(link_, engine_.runs().end());
        state_.mode.store(TM_MODE_INIT);
        files_.close();
        return status::kRefused;
    }
    return 0;
}

unsigned Player::open_project_files(const std::u16string& sample_path) {
    if (const unsigned result = files_.open_project(sample_path); result != 0) return result;
    position_at_elapsed();
    return 0;
}

unsigned Player::open_set_files(int kind) {
    if (const unsigned result = files_.open_set(set_list(kind)); result != 0) return result;
    position_at_elapsed();
    return 0;
}

bool Player::launch(const BoardPort& board) {
    position_.bytes_per_second.store(std::uint64_t{engine_.figures.play_samples[0].load()} * 4);
    position_.bytes_this_second.store(0);
    output_.begin(board);
    return engine_.launch(source_, output_, output_);
}

void Player::position_at_elapsed() {
    const std::uint64_t position = bytes_per_second() * position_.elapsed_s.load() + position_.start_offset.load();
    position_.set_both(position);
    files_.reposition(position);
}

unsigned Player::finish(const BoardPort& board) {
    // The run ends here, not at a pause or seek: what it lost goes to the host before the stop.
    send_run_losses(link_, engine_.runs().end());
    board.finish_play();
    engine_.queue().clear();
    files_.close();
    if (kind_.load() == TM_FILE_KIND_PROJECT) lines_.status(u"PlayStop");
    link_.to_host(board.second() ? TM_CMD_T2PLAY_STOP : TM_CMD_PLAY_STOP, TM_RW_ACK);
    state_.set_run_status(status::kRunIdle);
    return 0;
}

bool Player::halt(const BoardPort& board) {
    if (!engine_.stop()) return false;
    (void)board.stop();
    engine_.queue().clear();
    return true;
}

void Player::relaunch_at(const BoardPort& board, std::uint64_t position) {
    position_.set_both(position);
    files_.reposition(position);
    board.prepare_play(state_.settings.get(&_TmSettingBlock_t::PlayIQRate));
    (void)launch(board);
}

unsigned Player::seek(const BoardPort& board, std::uint32_t seconds) {
    const TmMode_e mode = state_.mode.load();
    if (mode == TM_MODE_INIT) {
        position_.elapsed_s.store(seconds);
        return 0;
    }
    if (mode != TM_MODE_PLAY) return status::kNotAllowed;
    if (state_.run_status() != status::kRunPlaying) {
        // Paused: resume starts from the elapsed second.
        position_.elapsed_s.store(seconds);
        return 0;
    }
    if (!halt(board)) return status::kRefused;
    position_.elapsed_s.store(seconds);
    relaunch_at(board, position_.start_offset.load() + bytes_per_second() * seconds);
    return 0;
}

unsigned Player::set_repeat(const BoardPort& board, std::uint32_t first, std::uint32_t last) {
    const TmMode_e mode = state_.mode.load();
    // The threads compare against the range: while play runs they are stopped before it
    // changes, so no block is cut against half a range.
    const bool running = mode == TM_MODE_PLAY && state_.run_status() == status::kRunPlaying;
    if (running && !halt(board)) return status::kRefused;
    const std::uint64_t offset = position_.start_offset.load();
    const std::uint64_t per_second = bytes_per_second();
    state_.settings.set(&_TmSettingBlock_t::PlayRepeatStart, first);
    state_.settings.set(&_TmSettingBlock_t::PlayRepeatEnd, last);
    position_.repeat_start_byte.store(offset + per_second * first);
    position_.repeat_end_byte.store(offset + per_second * last);
    if (mode == TM_MODE_INIT || mode == TM_MODE_PLAY) position_.elapsed_s.store(first);
    if (running) relaunch_at(board, offset + per_second * first);
    return 0;
}

void Player::follow_rate_change(const BoardPort& board, bool playing) {
    // The new rate moves every byte position: both ends of the repeat range and the play
    // position are recomputed, so they still mark the same seconds. The recording lasts a
    // different number of whole seconds at the new rate: its length follows, and a repeat range
    // reaching past the new end is cut there, so play never counts seconds beyond the file.
    const std::uint64_t offset = position_.start_offset.load();
    const std::uint64_t per_second = bytes_per_second();
    if (info_.SampleSize > 0 && per_second > 0) {
        const auto length = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(info_.SampleSize / per_second, std::numeric_limits<std::uint32_t>::max()));
        const std::uint32_t end = std::min(state_.settings.get(&_TmSettingBlock_t::PlayRepeatEnd), length);
        const std::uint32_t first = state_.settings.get(&_TmSettingBlock_t::PlayRepeatStart);
        state_.settings.set(&_TmSettingBlock_t::PlayFileLength, length);
        state_.settings.set(&_TmSettingBlock_t::PlayRepeatEnd, end);
        state_.settings.set(&_TmSettingBlock_t::PlayRepeatStart, first < end ? first : 0U);
    }
    const std::uint32_t start = state_.settings.get(&_TmSettingBlock_t::PlayRepeatStart);
    position_.elapsed_s.store(start);
    position_.repeat_start_byte.store(offset + per_second * start);
    position_.repeat_end_byte.store(offset + per_second * state_.settings.get(&_TmSettingBlock_t::PlayRepeatEnd));
    const std::uint64_t position = offset + per_second * start;
    if (playing) {
        relaunch_at(board, position);
    } else {
        position_.set_both(position);
    }
}

}  // namespace comlib
