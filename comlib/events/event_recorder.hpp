#pragma once
// EventRecorder: the EVENT_RECORD mode (second generation). The capture is written without a gap
// into recordings of record_time seconds each, named after the moment each starts (the start
// time plus n x record_time, not the wall clock), in RecordForever of the record drive: a ring
// whose oldest recordings are deleted when its budget is used up. An event keeps save_cnt
// consecutive recordings (half before the one it happened in, then that one and those after it),
// moves them into RecordEvent and lists them in an event file (".wev") that plays as one
// recording; RecordEvent drops its oldest events when its budget is used up. File formats:
// docs/formats.md; notices: docs/protocol.md.
//
// Compared with the recorder's first design:
// - the configuration refuses a record time or save count of 0 (or beyond the limits of
//   event_types.hpp);
// - recordings promised to the pending event leave the ring at once, so the ring never deletes
//   them and never counts their bytes twice; the ring's room counts them until they are moved;
// - the event file states the members it really lists, and an event file that cannot be written
//   gives its recordings back to the ring;
// - preparation clears a pending event; a stop with an event pending saves what was collected,
//   the recording the stop ended included;
// - "evtready" is refused unless the instrument is idle; a start without any preparation for
//   the record drive prepares first; a start whose first files cannot be made fails;
// - an event needs an event budget of at least one event;
// - a name already taken (the clock set back) gets a suffix instead of overwriting a recording;
// - only names of the recorder's own form are listed from the disk, so foreign files are never
//   counted or deleted;
// - recordings and events are deleted on a thread of their own (file_reaper.hpp), never on the
//   pop thread: freeing a large file takes longer than the block queue holds. So that the
//   folders never hold more than their budgets while a deletion runs, the ring makes room for
//   the recording being started and the next one (it keeps one recording fewer), and an event's
//   room is made when the event is generated, a recording or more before it is saved.
//
// Thread-safety: mutex_ guards the configuration, the store (lists, totals, budgets), the
// pending event, the names and the start time. The console thread (commands, exported members)
// and the pop thread (next_file() at each file switch) take it; a switch holds it while it
// deletes and moves files, which the block queue absorbs. The open files belong to whichever
// thread holds the recording: the pop thread while the data threads run, else the mode
// controller's caller (start(), close_files()). The host view (status()) reads atomics only.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comlib/core/host_lines.hpp"
#include "comlib/core/session_env.hpp"
#include "comlib/core/session_state.hpp"
#include "comlib/core/status_codes.hpp"
#include "comlib/events/event_drive.hpp"
#include "comlib/events/file_reaper.hpp"
#include "comlib/events/event_sink.hpp"
#include "comlib/events/event_store.hpp"
#include "comlib/events/event_types.hpp"
#include "comlib/remote/link.hpp"
#include "comlib/storage/drives.hpp"
#include "comlib/stream/capture_second.hpp"
#include "comlib/stream/capture_source.hpp"
#include "comlib/stream/engine.hpp"
#include "comlib/stream/staged_file_writer.hpp"
#include "platform/fs/text_file_writer.hpp"
#include "platform/status.hpp"
#include "platform/sys/time.hpp"

namespace comlib {

// The recorder as a host program sees it between notices.
struct EventRecordView {
    bool recording = false;       // EVENT_RECORD runs
    bool pending = false;         // an event is being collected
    std::uint32_t saved = 0;      // events saved since the session started
    std::uint32_t completed = 0;  // recordings completed since the session started
    // The longest file switch the pop thread made (closing, accounting, deleting, moving and
    // opening files), in microseconds: how long the block queue had to absorb.
    std::uint64_t longest_switch_us = 0;
};

class EventRecorder {
public:
    EventRecorder(const SessionEnv& env, SessionState& state, const HostLines& lines, Link& link, Drives& drives,
                  Engine& engine, CaptureSource& source);

    // ---- The configuration.
    // The defaults (60 s, 3) and nothing prepared.
    void init();
    // 0, or kNotAllowed (nothing stored) outside the limits. A stored configuration is also
    // handed to `config_copy` (the black-box setting takes it).
    unsigned set_config(const _TmEvtRecordConfig_t& config);
    _TmEvtRecordConfig_t config() const;
    void set_config_copy(std::function<void(const _TmEvtRecordConfig_t&)> copy) { config_copy_ = std::move(copy); }

    // ---- Preparation (console thread, while idle).
    // The drive check of the record drive, the preparation, and the ready information to the host
    // (129, kind 2): 0, or kNotAllowed while a mode runs (nothing changes, nothing is sent).
    unsigned ready();
    _TmEvtRecordReadyInfo_t ready_info() const;
    // Creates the folders on drive `drive` (0 for A) and rebuilds the lists from them.
    void check_drive(unsigned drive);
    // Counters, sizes, budgets; the pending event forgotten; room for one recording made: 0.
    unsigned prepare();

    // ---- Recording.
    // The EVENT_RECORD start: 0, or the status that failed (the mode stays INIT).
    unsigned start(const BoardPort& board);
    bool launch(const BoardPort& board);
    // Closes the recording being written and accounts for it (into the ring or the pending
    // event), makes room, names and opens the next: 0, kIqwFile or kWpjFile. `from_pop` posts the
    // notices to the reporter instead of sending them.
    unsigned next_file(bool from_pop = false);
    // Names the next recording and tells the host (131/180, 131/183): 0.
    unsigned name_next();
    // Start time = now.
    void take_start_time();
    // An event in the recording being written: 0, or kRefused outside EVENT_RECORD, while an
    // event is pending, or while the event budget holds no event. `text`, when given, becomes
    // the event's text together with the event (a refused event leaves the text as it was).
    unsigned generate_event(std::optional<std::u16string> text = std::nullopt);
    std::u16string event_text() const;
    // Writes the pending event's file: 0 or kWpjFile.
    unsigned save_event_file();
    // After the data threads ended: the recording being written is synced, closed and accounted
    // for; a pending event is saved with what was collected.
    void close_files();

    // True while recording and `windows_path` is the recording being written (its sample or
    // project file) or a folder that holds it.
    bool is_writing(const std::u16string& windows_path) const;
    std::optional<unsigned> recording_drive() const;
    EventRecordView view() const;
    // Bytes written to the recording being written.
    std::uint64_t byte_count() const { return sink_.byte_count(); }

    // ---- For the reporter thread.
    // A recording was named: its project name (131/180) and the pending flag (131/183).
    void send_named(std::u16string_view project_name, bool pending);
    // The pop thread switched to a new recording: both graphs cleared, its names shown.
    void send_file_opened(std::u16string_view project_name, std::u16string_view sample_name);
    // Rearms the trigger input and tells the host of the saved event (131/179).
    void send_event_saved(std::u16string_view event_name);
    // The trigger input is rearmed: the next trigger is told again.
    void rearm_trigger();

    // ---- For the pop thread (the sink).
    platform::Status write_samples(const std::uint8_t* data, std::size_t bytes);
    void write_project(std::u16string_view text);
    void write_header();

private:
    struct PendingEntry {
        std::u16string name;
        std::uint64_t size = 0;
        int kind = 0;  // 0 the event's start, 1 a member recording, 2 the event file
    };
    // The recording being written, not yet accounted for.
    struct OpenRecording {
        std::u16string name;  // its sample file's name
        std::int64_t offset = 0;
    };
    enum class Report { direct, post };

    bool prepared_for(char16_t letter) const;
    void check_drive_locked(char16_t letter);
    void prepare_locked();
    unsigned name_next_locked(Report report);
    unsigned next_file_locked(Report report);
    // Accounts for a completed recording: into the ring, or into the pending event (saved when it
    // has all its recordings, or at once when `final`, the stop).
    void account_locked(const OpenRecording& completed, bool final, Report report);
    void collect_before_locked(std::int64_t completed_offset);
    bool add_pending_locked(PendingEntry entry);
    unsigned save_event_locked(Report report);
    unsigned write_event_file_locked();
    void move_event_locked();
    void drop_pending_locked();
    void make_ring_room_locked();
    // Hands a recording's two files to the reaper.
    void delete_recording(const std::u16string& folder, const std::u16string& sample_name);
    void make_event_room_locked();
    unsigned open_files_locked(Report report);
    bool name_taken(const std::u16string& sample_name) const;
    std::uint64_t size_of(const std::u16string& path) const;
    void close_current(platform::CloseSync sync);
    void post(std::uint32_t kind, std::u16string_view line = {}, std::u16string_view second = {},
              std::uint32_t number = 0);
    void abandon_start(const BoardPort& board);
    char16_t record_letter() const;

    const SessionEnv& env_;
    SessionState& state_;
    const HostLines& lines_;
    Link& link_;
    Drives& drives_;
    Engine& engine_;
    CaptureSource& source_;
    EventSink sink_;
    FileReaper reaper_;
    std::function<void(const _TmEvtRecordConfig_t&)> config_copy_;

    mutable std::mutex mutex_;
    _TmEvtRecordConfig_t config_;
    _TmEvtRecordConfig_t active_;  // the configuration of the last preparation or start
    EventStore store_;
    EventFolders folders_;
    std::optional<char16_t> listed_letter_;    // the drive the lists were read from
    std::optional<char16_t> prepared_letter_;  // the drive the last preparation was for
    std::uint64_t bytes_per_file_ = 0;
    std::uint64_t event_size_ = 0;
    platform::LocalTime start_time_{2015, 11, 19, 9, 0, 0};
    std::uint64_t time_offset_ = 0;
    std::uint32_t remaining_ = 3;
    bool pending_ = false;
    std::vector<PendingEntry> pending_list_;
    std::vector<RingRecording> promised_;  // the pending event's member recordings
    std::u16string event_name_;
    std::u16string event_text_;
    std::u16string sample_name_;   // the recording named last
    std::u16string project_name_;
    std::int64_t named_offset_ = 0;  // its offset from the start time
    std::optional<OpenRecording> open_;
    std::optional<unsigned> writing_drive_;
    std::string writing_sample_;   // the open recording's files here; empty when none
    std::string writing_project_;

    // The host view.
    std::atomic<bool> view_pending_{false};
    std::atomic<std::uint32_t> view_saved_{0};
    std::atomic<std::uint32_t> view_completed_{0};
    std::atomic<std::uint64_t> longest_switch_us_{0};

    // The open recording (see Thread-safety).
    StagedFileWriter sample_file_;
    platform::TextFileWriter project_file_;
    std::u16string header_name_;  // the open recording's sample name, for its header line
    std::uint32_t run_record_time_ = 60;
    CaptureHeader header_;
};

}  // namespace comlib
