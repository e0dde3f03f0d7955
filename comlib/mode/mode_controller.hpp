#pragma once
// ModeController: the only way in and out of an operating mode. Start launches a mode from idle,
// stop ends the current one, pause and resume hold and continue play. Console commands, the
// connection watchdog and power-off all come here, so every call takes the controller's lock and
// the controller runs one call at a time: no mode is started or stopped twice at once.
//
// A start that fails is not reported as started: the start packet and the run status follow
// only a start operation that succeeded, and the mode stays INIT.
//
// Each call names the board port it acts through: the exported first-generation members use the
// first port, the second-generation members the second, and whoever acts for the instrument
// itself (the watchdog, power-off, disconnect) the port of the generation that was opened.
//
// A record request while the record drive is nearly full starts a record preview instead (6924);
// the console is told so, and the matching record stop ends that preview.
//
// Thread-safety: play_record() and stop_current() take mode_mutex_; so does lock(), for
// commands that make a start or move play as one step with other work (seek, repeat, rate
// changes); the members marked "lock held" are for those callers only.

#include <mutex>

#include "comlib/blackbox/black_box.hpp"
#include "comlib/core/host_lines.hpp"
#include "comlib/core/session_state.hpp"
#include "comlib/events/event_recorder.hpp"
#include "comlib/play/player.hpp"
#include "comlib/record/recorder.hpp"
#include "comlib/remote/link.hpp"
#include "comlib/storage/drives.hpp"
#include "comlib/stream/engine.hpp"

namespace comlib {

class ModeController {
public:
    ModeController(SessionState& state, const HostLines& lines, Link& link, Drives& drives, Engine& engine,
                   Recorder& recorder, BlackBox& black_box, EventRecorder& events, Player& player)
        : state_(state),
          lines_(lines),
          link_(link),
          drives_(drives),
          engine_(engine),
          recorder_(recorder),
          black_box_(black_box),
          events_(events),
          player_(player) {}

    // action: 0 stop, 1 start, 2 pause, 3 resume, and on the second generation's port also 4
    // and 5, the HD Radio pause and resume. 4096 for anything else.
    unsigned play_record(const BoardPort& board, TmMode_e mode, int action);
    // Stops the current mode through the opened generation's port; nothing to stop is no failure.
    void stop_current();
    std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }

    // ---- Lock held.
    unsigned start(const BoardPort& board, TmMode_e mode);
    unsigned stop(const BoardPort& board, TmMode_e mode);
    // The data threads of the current mode again. The exported TmBeginThread_PushPop calls it
    // without the lock, as a host restarting the threads of a mode it holds still.
    void begin_data_threads(const BoardPort& board);

    // ---- Taking the lock itself.
    // Starts record preview as a start does (graph reset, preview packet, run status) when idle
    // and connected; anything else is left as it is.
    void start_record_preview(const BoardPort& board);

    // The host's graphs: reset for a capture mode, time "1" for play.
    void send_graph_init(TmMode_e mode);
    void send_mode_packet(TM_CMD_ID_e packet) { link_.to_host(packet, TM_RW_ACK); }
    const BoardPort& opened_board() const { return engine_.ports().of(state_.second_generation()); }

private:
    unsigned pause_play(const BoardPort& board);
    unsigned resume_play(const BoardPort& board, TmMode_e mode);
    unsigned pause_hd_radio(const BoardPort& board);
    unsigned resume_hd_radio(const BoardPort& board, TmMode_e mode);
    // Whose files the record-finish sequence closes.
    enum class Files { recording, black_box, events };
    void finish_record(const BoardPort& board, TM_CMD_ID_e packet, const char16_t* status_line,
                       Files files = Files::recording);
    void finish_preview(const BoardPort& board, TM_CMD_ID_e packet, const char16_t* status_line);

    SessionState& state_;
    const HostLines& lines_;
    Link& link_;
    Drives& drives_;
    Engine& engine_;
    Recorder& recorder_;
    BlackBox& black_box_;
    EventRecorder& events_;
    Player& player_;
    std::mutex mutex_;
    // Set when a record request found the drive nearly full and started a record preview in
    // its place, so that the record stop ends that preview (guarded by mutex_).
    bool preview_for_record_ = false;
};

}  // namespace comlib
