// Starting and ending a single recording and the two previews: names, the sample and project
// files, the board start, and the sample counts the measurement runs on.

#include "comlib/record/recorder.hpp"

#include "comlib/core/log_status.hpp"
#include "comlib/files/capture_name.hpp"
#include "comlib/files/file_names.hpp"
#include "comlib/stream/capture_second.hpp"
#include "platform/fs/drive_table.hpp"
#include "platform/fs/file.hpp"
#include "platform/fs/file_ops.hpp"

namespace comlib {
namespace {

// The drive index (0 for A) of a drive letter of either case.
unsigned drive_index_of(char16_t letter) {
    // Lower case letters count from 'a', others from 'A': 'd' and 'D' both give 3.
    return static_cast<unsigned>((letter >= u'a' ? letter - u'a' : letter - u'A') % 26);
}

// Creates the sample file (never replacing one), then opens it again for unbuffered writing.
platform::Result<platform::UnbufferedWriter> create_sample_file(const std::string& posix_path) {
    // create_new fails on an existing file, so no capture is overwritten; the handle is closed and
    // the file reopened unbuffered as an existing file.
    auto created = platform::File::open(posix_path, platform::FileMode::create_new);
    if (!created) return created.status();
    if (platform::Status closed = created->close(); !closed) return closed;
    return platform::UnbufferedWriter::open(posix_path, platform::UnbufferedWriter::Open::existing);
}

}  // namespace

Recorder::Recorder(const SessionEnv& env, SessionState& state, const HostLines& lines, Link& link, Drives& drives,
                   Engine& engine, CaptureSource& source)
    : env_(env),
      state_(state),
      lines_(lines),
      link_(link),
      drives_(drives),
      engine_(engine),
      source_(source),
      sink_(state, engine, source_, link, lines) {}

void Recorder::set_name_override(const std::u16string& sample, const std::u16string& project) {
    std::lock_guard lock(names_mutex_);
    sample_override_ = sample;
    project_override_ = project;
}

std::u16string Recorder::name_override() const {
    std::lock_guard lock(names_mutex_);
    // Both overrides joined; empty when neither is set.
    return sample_override_ + project_override_;
}

void Recorder::choose_names(std::u16string& sample, std::u16string& project) const {
    std::lock_guard lock(names_mutex_);
    if (!sample_override_.empty()) {
        sample = sample_override_;
        // With only a sample override, the project path is derived from the sample's path.
        project = project_override_.empty() ? project_path_of(sample) : project_override_;
    } else {
        // Without an override, both names are the drives' current capture names.
        sample = drives_.capture_file_path();
        project = drives_.capture_project_path();
    }
}

void Recorder::prepare_next_names() {
    // The drives' names are renewed before the overrides are cleared, so the next start takes
    // fresh generated names.
    drives_.renew_capture_names();
    std::lock_guard lock(names_mutex_);
    sample_override_.clear();
    project_override_.clear();
}

bool Recorder::launch(const BoardPort& board, TmMode_e mode) {
    const bool recording = mode == TM_MODE_RECORD;
    // The mode is stored and source and sink readied before the engine launches, as the sink's
    // fields are set only while no data thread runs.
    state_.mode.store(mode);
    source_.begin(board, mode);
    // Only a recording hands its files to the sink; previews pass null and the sink never writes.
    sink_.begin(board, mode, recording ? &sample_file_ : nullptr, recording ? &project_file_ : nullptr);
    return engine_.launch(source_, sink_, sink_);
}

unsigned Recorder::start_record(const BoardPort& board) {
    if (!engine_.has_ring()) return status::kRefused;  // said once, when allocation failed
    drives_.check_drive(state_.settings.get(&_TmSettingBlock_t::DriveIndex));
    std::u16string sample;
    std::u16string project;
    choose_names(sample, project);
    // The project header names the sample by file name only, not by path.
    const std::u16string sample_name = file_name(sample);
    show_record_names(lines_, link_, sample, project);

    const platform::DriveTable& drives = *env_.drives;
    auto sample_posix = drives.resolve(sample);
    auto project_posix = drives.resolve(project);
    // Named as being written before they exist: a copy or a delete never finds them unguarded.
    mark_writing(sample, sample_posix ? *sample_posix : std::string(), project_posix ? *project_posix : std::string());
    platform::Result<platform::UnbufferedWriter> sample_file =
        sample_posix ? create_sample_file(*sample_posix) : platform::Result<platform::UnbufferedWriter>(sample_posix.status());
    if (!sample_file) {
        // Clears the mark set above, since no recording follows.
        mark_writing({}, {}, {});
        lines_.status(u"IQW File Create Error");
        return log_status("sample file", sample_file.status(), status::kIqwFile);
    }
    auto project_file = project_posix
                            ? platform::TextFileWriter::open(*project_posix, platform::TextFileWriter::Open::create_new)
                            : platform::Result<platform::TextFileWriter>(project_posix.status());
    // The sample file was created by this start and holds nothing yet, so it is closed and deleted
    // before refusing.
    if (!project_file) {
        (void)sample_file->close(platform::CloseSync::no_sync);
        (void)platform::delete_file(drives, sample);  // empty, made by this start
        mark_writing({}, {}, {});
        lines_.status(u"WPJ File Create Error");
        return log_status("project file", project_file.status(), status::kWpjFile);
    }
    sample_file_ = std::move(*sample_file);
    project_file_ = std::move(*project_file);

    engine_.fill_ring();
    (void)project_file_.write(apply_capture_header(board, state_, engine_.figures).line(sample_name));
    (void)project_file_.flush();

    // GPS sentences are accepted from before the board start; stop_capture() turns them off again.
    source_.accept_gps(true);
    // The board calls launch() within its start, so the data threads run as a recording; a nonzero
    // result is the failure status passed back to the caller.
    const unsigned started = board.start_capture([&] { return launch(board, TM_MODE_RECORD); });
    if (started != 0) {
        // The board did not start: no recording, and no files that look like one.
        source_.abandon_start(board);
        close_files();
        (void)platform::delete_file(drives, sample);
        (void)platform::delete_file(drives, project);
        lines_.status(u"Record Start Fail");
        return started;
    }
    return 0;
}

unsigned Recorder::start_preview(const BoardPort& board, TmMode_e mode) {
    if (!engine_.has_ring()) return status::kRefused;  // said once, when allocation failed
    // Full band preview accepts no GPS and starts the engine's full-band preview; the other
    // preview accepts GPS like a recording.
    const bool full_band = mode == TM_MODE_FULL_BAND_PREVIEW;
    if (!full_band) source_.accept_gps(true);
    engine_.fill_ring();
    // The capture rate is applied and confirmed before the board starts.
    board.confirm_capture_rate(state_, engine_.figures, board.apply_capture_rate(state_, engine_.figures));
    if (full_band) engine_.preview.start_full_band();
    const unsigned started = board.start_capture([&] { return launch(board, mode); });
    if (started != 0) {
        // The board did not start: the preview is not running.
        source_.abandon_start(board);
        return started;
    }
    return 0;
}

void Recorder::stop_capture(const BoardPort& board) {
    // GPS stops first, then the board, and any queued events are dropped last.
    source_.accept_gps(false);
    board.stop_capture();
    engine_.queue().clear();
}

unsigned Recorder::close_files() {
    // Each file is closed only while open, so a second call closes nothing; the sample file is
    // synced on its close.
    if (sample_file_.is_open()) (void)sample_file_.close(platform::CloseSync::sync);
    if (project_file_.is_open()) (void)project_file_.close();
    sink_.stop_writing();
    mark_writing({}, {}, {});
    return 0;
}

void Recorder::mark_writing(const std::u16string& sample, std::string sample_posix, std::string project_posix) {
    std::lock_guard lock(names_mutex_);
    // An empty sample name clears the drive; otherwise the name's first letter gives the drive
    // index.
    writing_drive_ = sample.empty() ? std::nullopt : std::optional<unsigned>(drive_index_of(sample.front()));
    writing_sample_ = std::move(sample_posix);
    writing_project_ = std::move(project_posix);
}

std::optional<unsigned> Recorder::recording_drive() const {
    std::lock_guard lock(names_mutex_);
    return writing_drive_;
}

bool Recorder::is_writing(const std::u16string& windows_path) const {
    auto posix = env_.drives->resolve(windows_path);
    // A path that does not resolve is never taken as being written.
    if (!posix) return false;
    const auto holds = [&](const std::string& written) {
        // A written path matches when it equals the asked path or lies under it at a '/' boundary:
        // asking "/d/cap" holds "/d/cap/x.iqw" but not "/d/capture.iqw".
        if (written.empty() || written.compare(0, posix->size(), *posix) != 0) return false;
        return written.size() == posix->size() || written[posix->size()] == '/' || posix->back() == '/';
    };
    std::lock_guard lock(names_mutex_);
    return holds(writing_sample_) || holds(writing_project_);
}

// The path the next start would take, by the same override rules, without renewing any name.
std::u16string Recorder::next_sample_path() const {
    std::u16string sample;
    std::u16string project;
    choose_names(sample, project);
    return sample;
}

}  // namespace comlib
