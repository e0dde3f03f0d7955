#pragma once
// Periodic: the session's two periodic threads and what they keep.
//
// The follower (every 500 ms while a host is attached) keeps the gains in step: the capture gain
// read from the board, the play gain from the recorded gain of the second that plays, and the
// second generation's trigger input during black-box and event recording.
//
// The watchdog/status thread (every 300 ms while idle, else every update period) ends a
// connection whose keep-alives stopped, reports the drive size every 4 s, sends the spectrum
// block the data path handed over, and prints the queue and FIFO levels for a local monitor.
//
// Thread-safety: run_follower() and run_status() are the thread bodies (started and stopped by
// the session through start_*/stop_follower/wait_*); follower_pass() and status_pass() are one
// turn each, for those threads (tests call them directly on an idle session). The tick fields
// are each touched by one thread; every other word is an atomic.

#include <atomic>
#include <cstdint>

#include "comlib/core/command_queue.hpp"
#include "comlib/core/host_lines.hpp"
#include "comlib/core/session_env.hpp"
#include "comlib/core/session_state.hpp"
#include "comlib/core/stop_signal.hpp"
#include "comlib/mode/mode_controller.hpp"
#include "comlib/play/player.hpp"
#include "comlib/remote/link.hpp"
#include "comlib/storage/drives.hpp"
#include "comlib/stream/engine.hpp"
#include "platform/sys/event.hpp"
#include "platform/sys/thread.hpp"

namespace comlib {

class Periodic {
public:
    Periodic(const SessionEnv& env, SessionState& state, const HostLines& lines, CommandQueue& queue, Link& link,
             Drives& drives, Engine& engine, Player& player, ModeController& modes, StopSignal& stop);

    // ---- Threads.
    bool start_status();
    bool start_follower();  // a follower still running is kept
    void stop_follower();   // waits up to 1 s; a follower that has not ended is joined by join()
    // 1 starts the follower, anything else stops it.
    void cyclic_control(int start) {
        if (start == 1) {
            (void)start_follower();
        } else {
            stop_follower();
        }
    }
    bool wait_status(unsigned ms);
    void join();
    unsigned running_threads() const;

    void follower_pass();
    void status_pass();

    std::atomic<unsigned> local_monitor{0};
    std::atomic<unsigned> remote_monitor{1};

private:
    void run_follower();
    void run_status();
    void watchdog_pass();

    const SessionEnv& env_;
    SessionState& state_;
    const HostLines& lines_;
    CommandQueue& queue_;
    Link& link_;
    Drives& drives_;
    Engine& engine_;
    Player& player_;
    ModeController& modes_;
    StopSignal& stop_;

    std::atomic<bool> follower_stop_{false};
    platform::Event follower_stop_event_{platform::Event::Reset::manual};
    std::uint32_t last_gain_apply_tick_;    // follower thread only
    std::uint32_t last_drive_report_tick_;  // status thread only
    platform::Thread follower_;
    platform::Thread status_;
};

}  // namespace comlib
