#pragma once
// SessionParts: the session's components, built in the order they depend on each other, and the
// one place that starts and stops the session's long-lived threads in the right order.
// CTamrelComMFC owns one and forwards every member to it.
//
// Components depend downward only (docs/coding.md): core ← files ← remote ← storage ← stream ←
// record, play, blackbox, events ← mode ← notify, device, playerapi ← console ← session.
//
// Thread-safety: construction, begin_threads(), terminate_threads(), join_threads() and
// power_off() are for the host's thread. Each component states its own rules.

#include <atomic>
#include <optional>

#include "comlib/blackbox/black_box.hpp"
#include "comlib/console/command_services.hpp"
#include "comlib/console/console.hpp"
#include "comlib/core/command_queue.hpp"
#include "comlib/core/host_lines.hpp"
#include "comlib/core/session_env.hpp"
#include "comlib/core/session_state.hpp"
#include "comlib/core/stop_signal.hpp"
#include "comlib/device/device_opening.hpp"
#include "comlib/events/event_recorder.hpp"
#include "comlib/gps/gps_port.hpp"
#include "comlib/mode/mode_controller.hpp"
#include "comlib/notify/periodic.hpp"
#include "comlib/play/player.hpp"
#include "comlib/playerapi/player_api.hpp"
#include "comlib/record/recorder.hpp"
#include "comlib/remote/link.hpp"
#include "comlib/storage/copy_worker.hpp"
#include "comlib/storage/drive_monitor.hpp"
#include "comlib/storage/drives.hpp"
#include "comlib/stream/engine.hpp"
#include "platform/sys/thread.hpp"

namespace comlib {

struct SessionParts {
    explicit SessionParts(const SessionEnv& environment);
    ~SessionParts();
    SessionParts(const SessionParts&) = delete;
    SessionParts& operator=(const SessionParts&) = delete;

    // Every default of the session (TmFlagInit).
    void flag_init();
    // The console, status, follower and both receive threads, once per process (the copy
    // thread comes and goes with its requests).
    void begin_threads();
    // Stops every thread in order, waiting a bounded time for each; join_threads() then joins
    // any that outlived its wait. Nothing the threads use is freed before they have ended.
    void terminate_threads();
    void join_threads();
    unsigned running_threads() const;
    // While a recording runs, how full its block queue is (0 to 1): the copy worker gives way.
    std::optional<double> recording_backlog() const;
    // The drive a recording (single, black-box or event) writes to; none while none is open.
    std::optional<unsigned> recording_drive() const;
    // True while a recording writes the file or folder at `windows_path`.
    bool is_writing(const std::u16string& windows_path) const;
    // Switches the instrument off, then stops everything (TmSetPowerOff).
    void power_off();

    const SessionEnv& env;
    SessionState state;
    StopSignal stop;
    HostLines lines;
    CommandQueue queue;
    Link link;
    Drives drives;
    DriveMonitor monitor;
    CopyWorker copier;
    Engine engine;
    CaptureSource capture;
    Recorder recorder;
    BlackBox black_box;
    EventRecorder events;
    Player player;
    ModeController modes;
    Periodic periodic;
    GpsPort gps;
    DeviceOpening device;
    PlayerApi player_api;
    Services services;
    Console console;

private:
    platform::Thread udp_receive_;
    platform::Thread api_receive_;
};

}  // namespace comlib
