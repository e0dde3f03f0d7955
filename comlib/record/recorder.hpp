#pragma once
// Recorder: starting and ending the capture modes — a recording (names, the sample and project
// files, the board start) and the two previews (the board streaming into the ring without
// files). It owns the capture data path's pop side (CaptureSink) and the files, and uses the
// session's CaptureSource as the push side; the engine runs them. The black-box recorder uses
// the same push side with its own pop side.
//
// A recording never overwrites another: both files are created exclusively. A file that cannot
// be made fails the start with nothing left behind, and the board is not started.
//
// Thread-safety: the starts, stops and close_files() are for the mode controller's caller (the
// controller's lock), or for shut-down once no data thread runs. The name override and the
// paths being written are guarded by names_mutex_ (is_writing() is for any thread); the halves state their own rules.

#include <mutex>
#include <optional>
#include <string>

#include "comlib/core/host_lines.hpp"
#include "comlib/core/session_env.hpp"
#include "comlib/core/session_state.hpp"
#include "comlib/record/capture_sink.hpp"
#include "comlib/remote/link.hpp"
#include "comlib/storage/drives.hpp"
#include "comlib/stream/capture_source.hpp"
#include "comlib/stream/engine.hpp"
#include "platform/fs/text_file_writer.hpp"
#include "platform/fs/unbuffered_writer.hpp"

namespace comlib {

class Recorder {
public:
    // `source` is the session's capture push side, shared with the black-box recorder.
    Recorder(const SessionEnv& env, SessionState& state, const HostLines& lines, Link& link, Drives& drives,
             Engine& engine, CaptureSource& source);

    // Starts a recording through `board`: 0, or the status that failed (the mode stays INIT).
    unsigned start_record(const BoardPort& board);
    // Starts record preview or full-band preview.
    unsigned start_preview(const BoardPort& board, TmMode_e mode);
    // What every capture mode's stop begins with (the data threads have ended): GPS hand-over
    // off, the board stopped, the queue emptied.
    void stop_capture(const BoardPort& board);
    // Closes the recording's files (the sample file synced to disk).
    unsigned close_files();
    // After a recording: fresh generated names, and the operator's override forgotten.
    void prepare_next_names();

    // The operator's names for the next recording ("capturefile"); empty when none. A start
    // uses them instead of the generated pair, and stopping a recording clears them, so the
    // drive check that renews the generated names cannot overwrite the operator's choice.
    void set_name_override(const std::u16string& sample, const std::u16string& project);
    std::u16string name_override() const;

    // True while a recording writes the file at `windows_path` (its sample or project file) or
    // a file inside the folder at `windows_path`.
    bool is_writing(const std::u16string& windows_path) const;
    // The sample-file path the next recording gets: the operator's name, else the generated one.
    std::u16string next_sample_path() const;
    // The drive (0 for A) the open recording writes to; none while no recording is open.
    std::optional<unsigned> recording_drive() const;

    // Starts the data threads of capture mode `mode` (the mode set, the halves readied); a
    // recording writes its files.
    bool launch(const BoardPort& board, TmMode_e mode);

    CaptureSource& source() { return source_; }
    CaptureSink& sink() { return sink_; }
    const CaptureSink& sink() const { return sink_; }

private:
    void choose_names(std::u16string& sample, std::u16string& project) const;
    // The files a recording writes (Windows sample path and both files' paths here); empty: none.
    void mark_writing(const std::u16string& sample, std::string sample_posix, std::string project_posix);

    const SessionEnv& env_;
    SessionState& state_;
    const HostLines& lines_;
    Link& link_;
    Drives& drives_;
    Engine& engine_;
    CaptureSource& source_;
    CaptureSink sink_;
    // Opened and closed only while no data thread runs; written by the pop thread meanwhile.
    platform::UnbufferedWriter sample_file_;
    platform::TextFileWriter project_file_;
    mutable std::mutex names_mutex_;
    std::u16string sample_override_;
    std::u16string project_override_;
    // The open recording's files as paths on this machine; empty when none is open.
    std::string writing_sample_;
    std::string writing_project_;
    std::optional<unsigned> writing_drive_;
};

}  // namespace comlib
