#pragma once
// DriveMonitor: drives coming and going. When the host reports a drive pulled out, it stops
// what uses that drive by queuing the console's own stop command (the console thread then stops
// the mode in order, as if the operator had typed it) and tells the host; it sends the list of
// present drives; and it runs the disk rescan command.
//
// Removal, by mode, while a host is attached (the stop line is the first generation's command
// or, on a second-generation instrument, its "t2" form):
//   play (1)            play file on the drive: queue "play 0", send 39/162; then 39/151
//   record (2)          capture drive (the drive the recording's files are on, else the working
//                       drive): queue "record 0", 39/151; another drive: the drive list
//   record preview (4)  capture drive: 39/151, then the drive list; another: the drive list
//   black box (5)       capture drive: queue "bbrrecord 0", 39/151; another: the drive list
//   HD Radio (7)        file played on the drive: queue "hdr_play 0", 39/162; then 39/151
//   event record (8)    capture drive: queue "evtrecord 0", 39/151, 131/182 "X: Removed";
//                       another: the drive list
//   any other mode      39/151
// With no host attached nothing is sent, but a recording (modes 2, 5, 8) on the removed drive is
// still stopped: its files must be closed while there is something to close them on.
//
// Thread-safety: any thread that does not hold the mode controller's lock (the host's, the
// console between commands, the status thread). The monitor keeps no state of its own; what it
// reads (mode, connection, settings) are atomics, and the queue and the link are safe from any
// thread. drive_removed() decides while holding the mode controller's lock (the mode guard), so
// a mode that is starting at that moment is seen once it has started, not as idle; it waits for
// that start. rescan() blocks its caller for at most the command's limit.

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "comlib/core/command_queue.hpp"
#include "comlib/core/host_lines.hpp"
#include "comlib/core/session_env.hpp"
#include "comlib/core/session_state.hpp"
#include "comlib/remote/link.hpp"

namespace comlib {

class DriveMonitor {
public:
    // The full path of the file being played (play or HD Radio play), empty when none.
    using PlayedFile = std::function<std::u16string()>;
    // The drive (0 for A) the open recording writes to, none when no recording file is open.
    using RecordedDrive = std::function<std::optional<unsigned>()>;
    // The mode controller's lock, held while a removal is decided.
    using ModeGuard = std::function<std::unique_lock<std::mutex>()>;

    DriveMonitor(const SessionEnv& env, SessionState& state, const HostLines& lines, CommandQueue& queue,
                 Link& link, PlayedFile played_file, RecordedDrive recorded_drive, ModeGuard mode_guard)
        : env_(env),
          state_(state),
          lines_(lines),
          queue_(queue),
          link_(link),
          played_file_(std::move(played_file)),
          recorded_drive_(std::move(recorded_drive)),
          mode_guard_(std::move(mode_guard)) {}

    // The host saw drive `drive` (0 for A) disappear (ExternalDriveRemoved).
    void drive_removed(unsigned drive);
    // 39/161, then 39/150 with each present drive's index, ascending (TmExternalRemovedInfoNoti).
    void send_drive_list();

    // Runs the rescan command with its time limit (TmRescanDisk). Every outcome but `done` is
    // said in a status line.
    enum class Rescan { done, not_configured, failed };
    Rescan rescan();

private:
    void queue_stop(const char16_t* first_generation, const char16_t* second_generation);
    // The stop line of recording mode `mode` (record, black box, event record).
    void queue_recording_stop(TmMode_e mode);

    const SessionEnv& env_;
    SessionState& state_;
    const HostLines& lines_;
    CommandQueue& queue_;
    Link& link_;
    PlayedFile played_file_;
    RecordedDrive recorded_drive_;
    ModeGuard mode_guard_;
};

}  // namespace comlib
