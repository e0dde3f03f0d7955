// The mode controller's starts, stops, pauses and resumes.

#include "comlib/mode/mode_controller.hpp"

#include "comlib/mode/mode_words.hpp"

namespace comlib {
namespace {
constexpr unsigned kNotCurrent = 1;  // stop or resume of a mode that is not the current one
constexpr std::uint32_t kHdRadioLargeBlock = 0x300000;
constexpr std::uint32_t kHdRadioSmallBlock = 0x40000;
}  // namespace

unsigned ModeController::play_record(const BoardPort& board, TmMode_e mode, int action) {
    std::lock_guard lock(mutex_);
    switch (action) {
    case 0: return stop(board, mode);
    case 1: return start(board, mode);
    case 2: return pause_play(board);
    case 3: return resume_play(board, mode);
    case 4:
        if (board.second()) return pause_hd_radio(board);
        break;
    case 5:
        if (board.second()) return resume_hd_radio(board, mode);
        break;
    default: break;
    }
    return status::kRefused;
}

void ModeController::stop_current() {
    // The controller of the device's generation: the first generation's stop sequence would send
    // the wrong packets and drive the wrong board calls on a second-generation instrument.
    (void)play_record(opened_board(), state_.mode.load(), 0);  // 1 while idle: not a failure here
}

void ModeController::send_graph_init(TmMode_e mode) {
    if (mode == TM_MODE_PLAY) {
        const char16_t one = u'1';  // the text "1", no terminator
        link_.to_host(TM_CMD_GAIN_CHANNEL, TM_RW_GRAPH_TIME, sizeof one, &one);
        link_.to_host(TM_CMD_GPS_CHANNEL, TM_RW_GRAPH_TIME, sizeof one, &one);
    } else if (mode == TM_MODE_RECORD || mode == TM_MODE_PLAY_PREVIEW || mode == TM_MODE_RECORD_PREVIEW ||
               mode == TM_MODE_BBR_RECORD || mode == TM_MODE_EVENT_RECORD) {
        link_.to_host(TM_CMD_GAIN_CHANNEL, TM_RW_GRAPH_RESET);
        link_.to_host(TM_CMD_GPS_CHANNEL, TM_RW_GRAPH_RESET);
    }
}

unsigned ModeController::start(const BoardPort& board, TmMode_e mode) {
    if (state_.mode.load() != TM_MODE_INIT || !state_.connected() || mode == TM_MODE_INIT ||
        mode > TM_MODE_EVENT_RECORD) {
        return status::kRefused;
    }
    const ModeWords& words = kModeWords[board.generation()];
    auto say = [this](const char16_t* line) {
        if (line != nullptr) lines_.status(line);
    };
    send_graph_init(mode);
    preview_for_record_ = false;
    unsigned result = 0;
    switch (mode) {
    case TM_MODE_RECORD:
        if (drives_.low_space()) {
            // Under 2 GB free: a record preview runs instead; the caller hears why through the
            // result, the operator at the console through the line.
            lines_.status(u"Record drive has less than 2 GB free: no recording is made, record preview runs "
                          u"instead (6924)");
            if (recorder_.start_preview(board, TM_MODE_RECORD_PREVIEW) == 0) {
                preview_for_record_ = true;
                send_mode_packet(words.preview_start);
                say(words.preview_started);
            }
            return status::kLowSpace;
        }
        result = recorder_.start_record(board);
        if (result != 0) return result;
        send_mode_packet(words.record_start);
        state_.set_run_status(status::kRunRecording);
        say(words.record_started);
        return 0;
    case TM_MODE_PLAY_PREVIEW:
        return 0;
    case TM_MODE_RECORD_PREVIEW:
    case TM_MODE_FULL_BAND_PREVIEW:
        result = recorder_.start_preview(board, mode);
        if (result != 0) return result;
        send_mode_packet(words.preview_start);
        state_.set_run_status(status::kRunPreviewing);
        say(mode == TM_MODE_RECORD_PREVIEW ? words.preview_started : words.full_band_started);
        return 0;
    case TM_MODE_HDRADIO:
        if (!board.second()) return 0;  // a second-generation mode: nothing to start on the first
        return status::kRefused;        // HD Radio playback is not built yet
    case TM_MODE_EVENT_RECORD:
        if (!board.second()) return 0;
        result = events_.start(board);
        if (result == 0) {
            link_.ack(0, TM_CMD_EVTRECORD_START);
            state_.set_run_status(status::kRunRecording);
        }
        lines_.status(u"Tm2EvtRecordStart");
        return result;
    case TM_MODE_PLAY:
        board.play_output(true);
        result = player_.start(board);
        if (result != 0) {
            // Nothing plays: the output goes off again.
            board.play_output(false);
            return result;
        }
        send_mode_packet(words.play_start);
        state_.set_run_status(status::kRunPlaying);
        say(words.play_started);
        return 0;
    case TM_MODE_BBR_RECORD:
        result = black_box_.start(board);
        if (result == 0) {
            link_.ack(0, words.bbr_record_start);
            state_.set_run_status(status::kRunRecording);
        }
        say(words.bbr_record_started);
        return result;
    default:
        return status::kRefused;
    }
}

unsigned ModeController::stop(const BoardPort& board, TmMode_e mode) {
    const TmMode_e current = state_.mode.load();
    // The record stop ends the preview a nearly full drive made of the record start.
    if (mode == TM_MODE_RECORD && current == TM_MODE_RECORD_PREVIEW && preview_for_record_) mode = current;
    if (mode != current || current == TM_MODE_INIT) {
        if (current == TM_MODE_INIT) state_.set_run_status(status::kRunIdle);
        return kNotCurrent;
    }
    const ModeWords& words = kModeWords[board.generation()];
    // A data thread hung in its transfer still uses the mode's files and buffers: the mode is
    // left as it is, and a later stop finishes it.
    if (!engine_.stop()) return status::kRefused;
    preview_for_record_ = false;
    switch (current) {
    case TM_MODE_PLAY:
        player_.finish(board);
        if (words.play_stopped != nullptr) lines_.status(words.play_stopped);
        break;
    case TM_MODE_RECORD: finish_record(board, words.record_stop, words.record_stopped); break;
    case TM_MODE_PLAY_PREVIEW:
        state_.set_run_status(status::kRunIdle);
        if (words.play_preview_stopped != nullptr) lines_.status(words.play_preview_stopped);
        break;
    case TM_MODE_RECORD_PREVIEW: finish_preview(board, words.preview_stop, words.record_preview_stopped); break;
    case TM_MODE_BBR_RECORD:
        finish_record(board, words.bbr_record_stop, words.bbr_record_stopped, Files::black_box);
        break;
    case TM_MODE_FULL_BAND_PREVIEW: finish_preview(board, words.preview_stop, words.full_band_stopped); break;
    case TM_MODE_HDRADIO:
        if (words.hd_radio_stopped != nullptr) lines_.status(words.hd_radio_stopped);
        break;
    case TM_MODE_EVENT_RECORD:
        if (board.second()) finish_record(board, TM_CMD_EVTRECORD_STOP, u"Tm2EvtRecordStop", Files::events);
        break;
    case TM_MODE_INIT:
        break;
    }
    state_.mode.store(TM_MODE_INIT);
    return 0;
}

void ModeController::finish_record(const BoardPort& board, TM_CMD_ID_e packet, const char16_t* status_line,
                                   Files files) {
    const bool line_first = kModeWords[board.generation()].record_line_before_close;
    recorder_.stop_capture(board);
    if (line_first) lines_.status(status_line);
    switch (files) {
    case Files::recording: (void)recorder_.close_files(); break;
    case Files::black_box: black_box_.close_files(); break;
    case Files::events: events_.close_files(); break;
    }
    recorder_.prepare_next_names();
    send_mode_packet(packet);
    state_.set_run_status(status::kRunIdle);
    if (!line_first) lines_.status(status_line);
}

void ModeController::finish_preview(const BoardPort& board, TM_CMD_ID_e packet, const char16_t* status_line) {
    recorder_.stop_capture(board);
    send_mode_packet(packet);
    state_.set_run_status(status::kRunIdle);
    lines_.status(status_line);
}

void ModeController::start_record_preview(const BoardPort& board) {
    std::lock_guard lock(mutex_);  // a start, as the controller makes one
    if (state_.mode.load() != TM_MODE_INIT || !state_.connected()) return;
    send_graph_init(TM_MODE_RECORD_PREVIEW);
    if (recorder_.start_preview(board, TM_MODE_RECORD_PREVIEW) == 0) {
        send_mode_packet(kModeWords[board.generation()].preview_start);
        state_.set_run_status(status::kRunPreviewing);
    }
}

// Pause holds play at the start of the second it reached. It applies to play only: for any other
// mode, or for play already paused, it returns 1 and leaves the threads alone.
unsigned ModeController::pause_play(const BoardPort& board) {
    if (state_.mode.load() != TM_MODE_PLAY || state_.run_status() != status::kRunPlaying) return kNotCurrent;
    const ModeWords& words = kModeWords[board.generation()];
    engine_.signal_stop();
    board.play_output(false);
    if (!player_.halt(board)) {
        board.play_output(true);
        return status::kRefused;
    }
    player_.position_at_elapsed();
    lines_.status(words.play_paused);
    send_mode_packet(words.play_pause);
    state_.set_run_status(status::kRunPaused);
    return 0;
}

// Resume continues only a paused play of the requested mode; anything else returns 1 and starts
// no threads (a second resume must never start a second pair).
unsigned ModeController::resume_play(const BoardPort& board, TmMode_e mode) {
    const TmMode_e current = state_.mode.load();
    if (mode != current || current == TM_MODE_INIT || state_.run_status() != status::kRunPaused) return kNotCurrent;
    const ModeWords& words = kModeWords[board.generation()];
    // Play continues at the start of the elapsed second: where pause left it, or where a seek
    // made while paused moved it.
    player_.position_at_elapsed();
    board.play_output(true);
    board.prepare_play(state_.settings.get(&_TmSettingBlock_t::PlayIQRate));
    begin_data_threads(board);
    if (words.resume_line_before_packet) lines_.status(words.play_resumed);
    send_mode_packet(words.play_resume);
    state_.set_run_status(status::kRunPlaying);
    if (!words.resume_line_before_packet) lines_.status(words.play_resumed);
    return 0;
}

void ModeController::begin_data_threads(const BoardPort& board) {
    switch (state_.mode.load()) {
    case TM_MODE_PLAY: (void)player_.launch(board); break;
    case TM_MODE_RECORD:
    case TM_MODE_RECORD_PREVIEW:
    case TM_MODE_FULL_BAND_PREVIEW: (void)recorder_.launch(board, state_.mode.load()); break;
    case TM_MODE_BBR_RECORD: (void)black_box_.launch(board); break;
    case TM_MODE_EVENT_RECORD: (void)events_.launch(board); break;
    case TM_MODE_HDRADIO:
        // HD Radio playback keeps its own byte counts; its data path arrives with it.
        player_.position().hd_radio_bytes_per_second.store(state_.settings.get(&_TmSettingBlock_t::HDRadioIQRate) *
                                                           4.0);
        player_.position().hd_radio_bytes_this_second.store(0.0);
        break;
    default: break;
    }
}

unsigned ModeController::pause_hd_radio(const BoardPort& board) {
    if (state_.mode.load() != TM_MODE_HDRADIO || state_.run_status() != status::kRunPlaying) return kNotCurrent;
    if (!engine_.stop()) return status::kRefused;
    (void)board.stop();
    engine_.queue().clear();
    const double rate = state_.settings.get(&_TmSettingBlock_t::HDRadioIQRate);
    const PlayPosition& position = player_.position();
    auto offset = static_cast<std::int64_t>(rate * 4.0 * static_cast<double>(position.elapsed_s.load()));
    if (offset % 4 != 0) offset += 4 - offset % 4;
    player_.move_project_to(static_cast<std::uint64_t>(offset) + position.start_offset.load());
    send_mode_packet(TM_CMD_HDR_PAUSE);
    state_.set_run_status(status::kRunPaused);
    lines_.status(u"HD Radio Pause");
    return 0;
}

unsigned ModeController::resume_hd_radio(const BoardPort& board, TmMode_e mode) {
    const TmMode_e current = state_.mode.load();
    if (mode != current || current == TM_MODE_INIT || state_.run_status() != status::kRunPaused) return kNotCurrent;
    board.prepare_hd_radio(player_.hd_radio_block_selector.load() == 1 ? kHdRadioLargeBlock : kHdRadioSmallBlock);
    begin_data_threads(board);
    send_mode_packet(TM_CMD_HDR_RESUME);
    state_.set_run_status(status::kRunPlaying);
    lines_.status(u"HD Radio Resume");
    return 0;
}

}  // namespace comlib
