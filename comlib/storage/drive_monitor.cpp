// A drive pulled out: stopping what used it. The list of present drives. The disk rescan.

#include "comlib/storage/drive_monitor.hpp"

#include "platform/fs/drive_table.hpp"
#include "platform/proc/run_process.hpp"
#include "platform/text/format.hpp"
#include "platform/text/utf.hpp"

namespace comlib {
namespace {

// Drive index to letter: 0 gives 'A', 4 gives 'E'. There is no range check here; drive_removed
// rejects indices above Z before using it.
char16_t letter_of(unsigned drive) { return static_cast<char16_t>(u'A' + drive); }

// ASCII-only upper-casing, so a path beginning "e:\" matches drive 4 just as "E:\" does; any other
// character passes unchanged.
char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Only the first character of the path is compared with the drive letter; an empty path (nothing
// played) lies on no drive.
bool path_on_drive(const std::u16string& path, unsigned drive) {
    return !path.empty() && upper(path.front()) == letter_of(drive);
}

bool is_recording(TmMode_e mode) {
    return mode == TM_MODE_RECORD || mode == TM_MODE_BBR_RECORD || mode == TM_MODE_EVENT_RECORD;
}

}  // namespace

// The command name follows the instrument's generation. A nonzero push result means the line was
// not queued: that is only said in a status line, and the stop then does not happen.
void DriveMonitor::queue_stop(const char16_t* first_generation, const char16_t* second_generation) {
    const char16_t* name = state_.second_generation() ? second_generation : first_generation;
    if (queue_.push(platform::format(u"%s 0", name)) != 0) {
        lines_.status(platform::format(u"Drive removed: the queue is full, '%s 0' was dropped", name));
    }
}

// Event record has one name for both generations; a mode that is none of the three queues nothing.
void DriveMonitor::queue_recording_stop(TmMode_e mode) {
    if (mode == TM_MODE_RECORD) queue_stop(u"record", u"t2record");
    if (mode == TM_MODE_BBR_RECORD) queue_stop(u"bbrrecord", u"t2bbrrecord");
    if (mode == TM_MODE_EVENT_RECORD) queue_stop(u"evtrecord", u"evtrecord");
}

void DriveMonitor::drive_removed(unsigned drive) {
    // Indices above Z are ignored without any word to the host.
    if (drive > TM_DRIVE_Z) return;
    // A start under way sets the mode only once its threads run: wait for it, so that a drive
    // pulled out during a record start stops that recording.
    const std::unique_lock<std::mutex> guard = mode_guard_ ? mode_guard_() : std::unique_lock<std::mutex>();
    // The mode is read only once the guard is held, which lasts until return, through every packet
    // sent; with no mode guard supplied the empty lock holds nothing and nothing is waited for.
    const TmMode_e mode = state_.mode.load();
    // The drive a recording writes to is the one its open files are on; the black-box and
    // event recorders write to the working drive.
    const std::optional<unsigned> recorded = recorded_drive_ ? recorded_drive_() : std::nullopt;
    // With no recording file open the working drive stands in. For example, working drive E (4)
    // and no file open: removing drive 4 counts as the capture drive; with the files open on D
    // (3), removing E does not.
    const bool on_capture_drive = drive == recorded.value_or(state_.settings.get(&_TmSettingBlock_t::DriveIndex));
    if (!state_.connected()) {
        // Nobody to tell, but a recording on that drive is stopped so that its files are closed.
        if (!is_recording(mode) || !on_capture_drive) return;
        queue_recording_stop(mode);
        return;
    }
    switch (mode) {
    case TM_MODE_PLAY:
    case TM_MODE_HDRADIO:
        // Only a play whose file lies on the removed drive is stopped; 39/151 goes out in either
        // case.
        if (path_on_drive(played_file_(), drive)) {
            if (mode == TM_MODE_PLAY) {
                queue_stop(u"play", u"t2play");
            } else {
                queue_stop(u"hdr_play", u"hdr_play");
            }
            // The notice follows the queuing of the stop, not the stop itself: the console thread
            // carries out the queued line later.
            link_.to_host(TM_CMD_STORAGE, TM_RW_PLAY_DRIVE_REMOVED);
        }
        link_.to_host(TM_CMD_STORAGE, TM_RW_DRIVE_NONE);
        break;
    case TM_MODE_RECORD:
    case TM_MODE_BBR_RECORD:
    case TM_MODE_EVENT_RECORD:
        // A recording on another drive keeps running, and the host gets the drive list instead of
        // 39/151.
        if (!on_capture_drive) {
            send_drive_list();
            break;
        }
        queue_recording_stop(mode);
        link_.to_host(TM_CMD_STORAGE, TM_RW_DRIVE_NONE);
        if (mode == TM_MODE_EVENT_RECORD) {
            // The payload is the UTF-16 text without terminator: "E: Removed" is 10 characters, so
            // 20 bytes.
            const std::u16string text = platform::format(u"%c: Removed", letter_of(drive));
            link_.to_host(TM_CMD_EVT_NOTICE, TM_RW_EVT_DRIVE_REMOVED,
                          static_cast<unsigned>(text.size() * sizeof(char16_t)), text.data());
        }
        break;
    case TM_MODE_RECORD_PREVIEW:
        // A preview writes no files, so nothing is queued; only the host is told.
        if (on_capture_drive) link_.to_host(TM_CMD_STORAGE, TM_RW_DRIVE_NONE);
        send_drive_list();
        break;
    default:
        link_.to_host(TM_CMD_STORAGE, TM_RW_DRIVE_NONE);
        break;
    }
}

void DriveMonitor::send_drive_list() {
    link_.to_host(TM_CMD_STORAGE, TM_RW_DRIVE_LIST_BEGIN);
    // Each index goes as its own 4-byte packet; no packet ends the list, and with no drive present
    // only the begin packet is sent.
    for (const std::uint32_t drive : platform::drive_indices(env_.drives->drive_mask())) {
        link_.to_host(TM_CMD_STORAGE, TM_RW_DRIVE, sizeof drive, &drive);
    }
}

DriveMonitor::Rescan DriveMonitor::rescan() {
    const RescanCommand& command = *env_.rescan;
    // With no command configured nothing is run.
    if (command.argv.empty()) {
        lines_.status(u"Rescan disk: no rescan command is configured (--rescan-command)");
        return Rescan::not_configured;
    }
    // The first element is the program; the rest become its arguments.
    const std::vector<std::string> arguments(command.argv.begin() + 1, command.argv.end());
    platform::ProcessOptions options;
    // Its output is thrown away; only how the process ended is judged.
    options.output = platform::ProcessOutput::discard;
    auto outcome = platform::run_process(command.argv.front(), arguments, static_cast<int>(command.timeout_ms), options);
    const std::u16string program = platform::from_utf8(command.argv.front());
    if (!outcome) {
        lines_.status(platform::format(u"Rescan disk: %s did not start (%s)", program,
                                       platform::from_utf8(outcome.status().describe())));
        return Rescan::failed;
    }
    // The limit is shown in seconds: a timeout_ms of 1500 prints "1.5 s".
    if (outcome->timed_out) {
        lines_.status(platform::format(u"Rescan disk: %s took longer than %.1f s and was stopped", program,
                                       command.timeout_ms / 1000.0));
        return Rescan::failed;
    }
    // Ending by a signal counts as failure whatever exit_code holds; the message prints exit_code
    // in both cases.
    if (outcome->terminated_by_signal || outcome->exit_code != 0) {
        lines_.status(platform::format(u"Rescan disk: %s failed (exit status %d)", program, outcome->exit_code));
        return Rescan::failed;
    }
    return Rescan::done;
}

}  // namespace comlib
