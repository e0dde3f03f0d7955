#pragma once
// BlackBox: the black-box recorder. It records without end into a ring of equally long ring
// files that fills the record drive's free space (less 2 GB), overwriting the oldest file when
// the ring wraps; an event keeps a group of consecutive files around it out of the ring for good
// and lists them in an event file ("bbr_event_NNNN.bbr") that plays as one recording.
//
// It owns the setting (record time, keep count), the ring (black_box_ring.hpp), the ring file
// being recorded, and the data path's pop side and reporter (black_box_sink.hpp); the push side
// is the session's CaptureSource, shared with the recorder. The mode controller starts it
// (start()) and, after stopping the engine, closes its files (close_files()).
//
// Compared with the recorder's first design: the setting is refused outside record time >= 1
// and keep count 1..5; the space for the new ring is checked before the old ring's files are
// deleted (a ring that would not fit deletes nothing); an event file that cannot be written
// gives its files back to the ring; a ring file that cannot be opened stops the writing with
// every earlier file intact. The ring states its own rules for events.
//
// Thread-safety: the setting is guarded by setting_mutex_, the record folder by folder_mutex_.
// start(), allocate(), create_files(), free_ring(), close_files() are for the mode controller's
// caller (or the exported members' host thread) while no data thread runs. open_after() and
// save_event() run on the pop thread while recording, else on the caller; the open files are
// touched only by whichever of the two holds the recording. receive_event() is for the console
// thread; the ring's lock orders it against the pop thread. recording_place() is for any
// thread: open_after() switches files under place_mutex_, so a reader taking it pairs a file
// with a byte count of that same file (it waits at most for one switch).

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "comlib/blackbox/black_box_ring.hpp"
#include "comlib/blackbox/black_box_sink.hpp"
#include "comlib/blackbox/black_box_types.hpp"
#include "comlib/core/host_lines.hpp"
#include "comlib/core/session_env.hpp"
#include "comlib/core/session_state.hpp"
#include "comlib/remote/link.hpp"
#include "comlib/storage/drives.hpp"
#include "comlib/stream/capture_second.hpp"
#include "comlib/stream/capture_source.hpp"
#include "comlib/stream/engine.hpp"
#include "comlib/stream/staged_file_writer.hpp"
#include "platform/fs/text_file_writer.hpp"
#include "platform/status.hpp"

namespace comlib {

class BlackBox {
public:
    BlackBox(const SessionEnv& env, SessionState& state, const HostLines& lines, Link& link, Drives& drives,
             Engine& engine, CaptureSource& source);

    // ---- The setting.
    // Forgets the ring's state; `defaults` also restores 60 s and 3 and clears the trigger flag.
    void init(bool defaults);
    // 0, or kNotAllowed (nothing stored) outside record time >= 1 and keep count 1..5.
    unsigned set_setting(const _TmBBRSetting_t& setting);
    _TmBBRSetting_t setting() const;

    // ---- The ring.
    // Builds a ring for the record drive's free space at the rate of `board`'s generation,
    // after deleting the previous ring and event files: 0, kRingSpace, or kNotAllowed.
    unsigned allocate(const BoardPort& board);
    void free_ring();
    // Names every ring file and creates it empty: 0, or kWpjFile.
    unsigned create_files();
    // Closes the ring file being recorded and opens the one after `index` (-1: the first):
    // 0, kRefused when there is none, or kWpjFile.
    unsigned open_after(std::int32_t index);
    // Keeps the group that closes at `last` and writes its event file: 0, kRefused (no group
    // closes there), or kWpjFile (the event is given up, its files stay in the ring).
    // `event_number` gets the saved event's number.
    unsigned save_event(std::int32_t last, std::int32_t& event_number);
    // Rearms the trigger input and tells the host of saved event `event_number` (63/159).
    void send_event_saved(std::int32_t event_number);
    // Tells the host of the ring file now recorded (63/158).
    void send_file_opened(std::int32_t index, std::int32_t available);
    // The file's names to the host: "R-IQW(...)", "R-WPJ(...)", the file-name window, 16/149.
    void show_file_names(std::int32_t index);
    void full_paths(std::u16string& sample, std::u16string& project, std::int32_t index) const;
    BlackBoxRing& ring() { return ring_; }
    const BlackBoxRing& ring() const { return ring_; }

    // ---- Events: an event at ring file `index`, byte `position`: 0 or kRefused. Its mask is
    // the last remote event request's when that request named the same file and position (and
    // `mask_type`, when one is given); otherwise `mask_type` (UNKNOWN when none) without values.
    unsigned receive_event(std::int32_t index, std::int64_t position,
                           std::optional<std::int32_t> mask_type = std::nullopt);

    // ---- Recording.
    // The black-box start: the ring, its files, file 0 opened, the board and the data threads.
    // 0, or the status that failed (the mode stays INIT, nothing is left running).
    unsigned start(const BoardPort& board);
    // Starts the data threads over the open ring (mode BBR_RECORD).
    bool launch(const BoardPort& board);
    // After the data threads ended: the ring file being recorded is synced and closed.
    void close_files();
    // True while recording and `windows_path` is the ring's folder or a ring file not kept.
    bool is_writing(const std::u16string& windows_path) const;
    std::optional<unsigned> recording_drive() const;
    std::int32_t current_file() const { return ring_.recording(); }
    // The ring file being recorded and the bytes written to it, read as one pair: never the
    // new file with the old file's length, nor the old file with the new file's count.
    struct RecordingPlace {
        std::int32_t file = -1;
        std::uint64_t position = 0;
    };
    RecordingPlace recording_place() const;
    // The 16-byte status record (63/157) of the last spectrum copy: the ring file it came from
    // (i32), the files not yet promised to an event (i32), the byte it starts at (i64).
    Link::BlackBoxStatusRecord status_record() const;
    std::uint64_t byte_count() const { return sink_.byte_count(); }
    BlackBoxSink& sink() { return sink_; }
    const BlackBoxSink& sink() const { return sink_; }

    // ---- For the pop thread (the sink).
    platform::Status write_samples(const std::uint8_t* data, std::size_t bytes);
    void write_project(std::u16string_view text);
    void write_header(std::int32_t index);

private:
    void close_current(bool sync);
    void abandon_start(const BoardPort& board);
    std::u16string folder() const;

    const SessionEnv& env_;
    SessionState& state_;
    const HostLines& lines_;
    Link& link_;
    Drives& drives_;
    Engine& engine_;
    CaptureSource& source_;
    BlackBoxRing ring_;
    BlackBoxSink sink_;

    mutable std::mutex setting_mutex_;
    _TmBBRSetting_t setting_;

    mutable std::mutex folder_mutex_;
    std::u16string folder_;       // the ring's folder, Windows form, with its final separator
    std::string folder_posix_;    // the same on this machine; empty while not recording
    std::optional<unsigned> drive_;

    // The ring file being recorded (see Thread-safety).
    StagedFileWriter sample_file_;
    platform::TextFileWriter project_file_;
    // The header of every ring file, fixed at start.
    CaptureHeader header_;
    mutable std::mutex place_mutex_;
};

}  // namespace comlib
