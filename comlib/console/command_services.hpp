#pragma once
// What a console command reaches: the line it was given, and the session's components it may
// call (Services). A command handler is a free function of a Command; its whole world is in that
// one argument, so a handler can be read, and tested, on its own.
//
// Thread-safety: handlers run on the console thread (or, in tests, on the caller's), one at a
// time; the components state their own rules.

#include <cstddef>
#include <string_view>

#include "comlib/blackbox/black_box.hpp"
#include "comlib/core/command_queue.hpp"
#include "comlib/core/host_lines.hpp"
#include "comlib/core/packet.hpp"
#include "comlib/core/session_env.hpp"
#include "comlib/core/session_state.hpp"
#include "comlib/device/device_opening.hpp"
#include "comlib/events/event_recorder.hpp"
#include "comlib/gps/gps_port.hpp"
#include "comlib/mode/mode_controller.hpp"
#include "comlib/notify/periodic.hpp"
#include "comlib/play/player.hpp"
#include "comlib/record/recorder.hpp"
#include "comlib/remote/link.hpp"
#include "comlib/storage/copy_worker.hpp"
#include "comlib/storage/drive_monitor.hpp"
#include "comlib/storage/drives.hpp"
#include "comlib/stream/engine.hpp"

namespace comlib {

struct Services {
    const SessionEnv& env;
    SessionState& state;
    const HostLines& lines;
    CommandQueue& queue;
    Link& link;
    Drives& drives;
    DriveMonitor& monitor;
    CopyWorker& copier;
    Engine& engine;
    Recorder& recorder;
    BlackBox& black_box;
    EventRecorder& events;
    Player& player;
    ModeController& modes;
    Periodic& periodic;
    DeviceOpening& device;
    GpsPort& gps;

    const CTamrelAPI& dev() const { return *env.device; }
    // The port of the generation a command belongs to.
    const BoardPort& board(bool second_generation) const { return engine.ports().of(second_generation); }
    // True while a recording (single, black-box or event) writes the file or folder at `path`.
    bool is_writing(const std::u16string& path) const {
        return recorder.is_writing(path) || black_box.is_writing(path) || events.is_writing(path);
    }
};

struct Command {
    std::u16string_view line;  // the whole line
    std::u16string_view word;  // the command word
    std::size_t word_end;      // where the word ends in `line`
    TM_CMD_ID_e row;           // the row the word selected: also the id of the packets that answer it
    Services& s;
};

using CommandHandler = void (*)(const Command& command);

// The handler of a table row, or null for rows the string commands answer.
CommandHandler command_handler(std::size_t row);
// Words without a handler: the service words, or "No Command(...)".
void run_string_command(const Command& command);

}  // namespace comlib
