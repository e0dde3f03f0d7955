// The event recorder: configuration, preparation, the start, file switching with the ring and the
// pending event, saving and moving events, and the stop.

#include "comlib/events/event_recorder.hpp"

#include <algorithm>
#include <array>
#include <chrono>

#include "comlib/core/log_status.hpp"
#include "comlib/events/event_file.hpp"
#include "comlib/events/event_names.hpp"
#include "comlib/files/project_lines.hpp"
#include "comlib/stream/capture_second.hpp"
#include "platform/fs/file.hpp"
#include "platform/fs/file_ops.hpp"
#include "platform/fs/find_files.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace comlib {
namespace {

// This is the start time init() sets; name_next_locked() replaces it with a clock reading whenever
// it names at offset 0.
constexpr platform::LocalTime kDefaultStart{2015, 11, 19, 9, 0, 0, 0, 0};
// The ring makes room for this many recordings: the one being started, and the next, so that
// the deletion of the oldest has a whole recording's time to finish.
constexpr std::uint64_t kRingRoomRecordings = 2;
// How long a stop or a preparation waits for the deletions handed to the reaper.
constexpr std::chrono::milliseconds kDeletionWait{120'000};

void send_text(Link& link, TM_CMD_ID_e cmd, TM_RW_ID_e rw, std::u16string_view text) {
    // The length is in bytes, two per UTF-16 unit, and no terminating zero is sent.
    link.to_host(cmd, rw, static_cast<unsigned>(text.size() * sizeof(char16_t)), text.data());
}

}  // namespace

EventRecorder::EventRecorder(const SessionEnv& env, SessionState& state, const HostLines& lines, Link& link,
                             Drives& drives, Engine& engine, CaptureSource& source)
    : env_(env),
      state_(state),
      lines_(lines),
      link_(link),
      drives_(drives),
      engine_(engine),
      source_(source),
      sink_(state, engine, source, link, lines, *this),
      reaper_(*env.drives) {}

char16_t EventRecorder::record_letter() const {
    // DriveIndex is taken modulo 26, so 3 and 29 both give 'D'.
    return static_cast<char16_t>(u'A' + state_.settings.get(&_TmSettingBlock_t::DriveIndex) % 26);
}

// ---- The configuration.

void EventRecorder::init() {
    std::lock_guard lock(mutex_);
    config_ = _TmEvtRecordConfig_t{};
    active_ = config_;
    store_ = EventStore{};
    // Forgetting the prepared letter makes the next start() list the drive and prepare again.
    prepared_letter_.reset();
    start_time_ = kDefaultStart;
    time_offset_ = 0;
    drop_pending_locked();
    event_name_.clear();
    event_text_.clear();
}

unsigned EventRecorder::set_config(const _TmEvtRecordConfig_t& config) {
    // A refused configuration is neither stored nor handed to config_copy_.
    if (!valid_event_config(config)) return status::kNotAllowed;
    {
        std::lock_guard lock(mutex_);
        config_ = config;
    }
    // Called after the lock has been released.
    if (config_copy_) config_copy_(config);
    return 0;
}

_TmEvtRecordConfig_t EventRecorder::config() const {
    std::lock_guard lock(mutex_);
    return config_;
}

// ---- Preparation.

unsigned EventRecorder::ready() {
    // Preparation is allowed only in TM_MODE_INIT.
    if (state_.mode.load() != TM_MODE_INIT) return status::kNotAllowed;
    _TmEvtRecordReadyInfo_t info{};
    {
        std::lock_guard lock(mutex_);
        check_drive_locked(record_letter());
        prepare_locked();
        info = store_.ready_info();
    }
    (void)reaper_.wait_idle(kDeletionWait);  // the figures hold for the disk
    // The ack is sent after waiting, outside the lock, for the deletions prepare_locked queued; a
    // timeout does not hold it back.
    link_.to_host(TM_CMD_EVTREADY, TM_RW_ACK, sizeof info, &info);
    return 0;
}

_TmEvtRecordReadyInfo_t EventRecorder::ready_info() const {
    std::lock_guard lock(mutex_);
    return store_.ready_info();
}

void EventRecorder::check_drive(unsigned drive) {
    std::lock_guard lock(mutex_);
    check_drive_locked(static_cast<char16_t>(u'A' + drive % 26));
}

void EventRecorder::check_drive_locked(char16_t letter) {
    // The lists come from the disk again, recordings promised to a pending event included: that
    // event is forgotten.
    drop_pending_locked();
    (void)create_event_folders(*env_.drives, letter);
    // Folder creation may fail. The folders and the listing are still taken, and a drive that
    // cannot be searched lists empty.
    folders_ = event_folders(letter);
    listed_letter_ = letter;
    EventDriveLists lists = list_event_folders(*env_.drives, folders_);
    // The store's lists are replaced whole by what the disk holds now.
    store_.replace(std::move(lists.ring), std::move(lists.events), std::move(lists.members));
}

unsigned EventRecorder::prepare() {
    std::lock_guard lock(mutex_);
    prepare_locked();
    return 0;
}

void EventRecorder::prepare_locked() {
    const char16_t letter = record_letter();
    // The drive is listed again only when the record letter has changed since the last listing.
    if (listed_letter_ != letter) check_drive_locked(letter);
    // Recordings promised to an event that is forgotten here belong to the ring again.
    store_.give_back(promised_);
    // The give_back just above must run first, because this call clears promised_.
    drop_pending_locked();
    active_ = config_;
    time_offset_ = 0;
    const std::uint64_t rate = state_.settings.get(&_TmSettingBlock_t::RecordIQRate);
    // Example: record_time 60 and RecordIQRate 1,000,000 give 240,000,000 bytes per file, and
    // save_cnt 3 makes event_size_ 720,000,000.
    bytes_per_file_ = std::uint64_t{active_.record_time} * rate * 4;
    event_size_ = std::uint64_t{active_.save_cnt} * bytes_per_file_;
    std::uint64_t total = 0;
    std::uint64_t free = 0;
    // When the space cannot be read, total and free stay 0 for the budget.
    if (auto space = env_.drives->space(letter)) {
        total = space->total_bytes;
        free = space->free_bytes;
    }
    store_.budget(total, free, event_size_);
    prepared_letter_ = letter;
    // Asks the store for room for two recordings, 480,000,000 bytes in the example above; whatever
    // it drops is queued for deletion.
    make_ring_room_locked();
}

// ---- Names and files.

bool EventRecorder::name_taken(const std::u16string& sample_name) const {
    // A name counts as taken when its sample or project file exists in either folder, so a
    // recording already moved into an event still blocks its name.
    const std::u16string project_name = with_extension(sample_name, kEventProjectExtension);
    const platform::DriveTable& drives = *env_.drives;
    for (const std::u16string* folder : {&folders_.forever, &folders_.event}) {
        if (platform::path_taken(drives, *folder + sample_name) || platform::path_taken(drives, *folder + project_name)) {
            return true;
        }
    }
    return false;
}

std::uint64_t EventRecorder::size_of(const std::u16string& path) const {
    auto posix = env_.drives->resolve(path);
    // Returns 0 for a file that cannot be resolved, opened or sized, so such a file looks the same
    // as an empty one.
    if (!posix) return 0;
    auto file = platform::File::open(*posix, platform::FileMode::read);
    if (!file) return 0;
    auto size = file->size();
    (void)file->close();
    return size ? *size : 0;
}

void EventRecorder::take_start_time() {
    std::lock_guard lock(mutex_);
    start_time_ = env_.clock->local_time();
}

unsigned EventRecorder::name_next() {
    std::lock_guard lock(mutex_);
    // With no listing yet, the folders are derived from the record letter so that names can be
    // checked.
    if (folders_.forever.empty()) folders_ = event_folders(record_letter());
    return name_next_locked(Report::direct);
}

unsigned EventRecorder::name_next_locked(Report report) {
    // Names are the start time plus an offset, not fresh clock readings. With record_time 60 they
    // fall at start, start + 60 s and start + 120 s. If the addition fails, the start time itself
    // is used.
    if (time_offset_ == 0) start_time_ = env_.clock->local_time();
    const std::optional<platform::LocalTime> when =
        platform::local_time_after(start_time_, static_cast<std::int64_t>(time_offset_));
    const platform::LocalTime t = when.value_or(start_time_);
    // The offset from before the step is kept for open_files_locked, which stores it with the
    // recording.
    named_offset_ = static_cast<std::int64_t>(time_offset_);
    time_offset_ += active_.record_time;
    unsigned suffix = 0;
    while (suffix < kMaxNameSuffix && name_taken(event_time_name(t, kEventSampleExtension, suffix))) ++suffix;
    // This is the lowest free suffix counting up from 0; the loop stops at kMaxNameSuffix at most.
    sample_name_ = event_time_name(t, kEventSampleExtension, suffix);
    project_name_ = with_extension(sample_name_, kEventProjectExtension);
    const std::uint32_t pending = pending_ ? 1 : 0;
    // Report::post queues the notice through the engine, as used for the pop thread's switches;
    // Report::direct sends it on the link at once.
    if (report == Report::post) {
        post(kEventNamed, project_name_, {}, pending);
    } else {
        send_named(project_name_, pending != 0);
    }
    return 0;
}

void EventRecorder::send_named(std::u16string_view project_name, bool pending) {
    send_text(link_, TM_CMD_EVT_NOTICE, TM_RW_EVT_FILE_NAME, project_name);
    const std::uint32_t flag = pending ? 1 : 0;
    // The pending state is sent as a 4-byte value of 0 or 1.
    link_.to_host(TM_CMD_EVT_NOTICE, TM_RW_EVT_FILE_INDEX, sizeof flag, &flag);
}

unsigned EventRecorder::open_files_locked(Report report) {
    const platform::DriveTable& drives = *env_.drives;
    const std::u16string sample_path = folders_.forever + sample_name_;
    const std::u16string project_path = folders_.forever + project_name_;
    auto sample_posix = drives.resolve(sample_path);
    auto project_posix = drives.resolve(project_path);
    // Created exclusively: a recording is never written over.
    platform::Status made = sample_posix ? platform::Status{} : sample_posix.status();
    if (made) {
        // create_new fails when the file already exists. The new file is closed at once and then
        // reopened by the writer as existing.
        auto created = platform::File::open(*sample_posix, platform::FileMode::create_new);
        made = created ? created->close() : created.status();
    }
    if (made) made = sample_file_.open(*sample_posix, platform::UnbufferedWriter::Open::existing);
    if (!made) {
        if (report == Report::post) {
            post(kEventSampleFailed);
        } else {
            lines_.status(u"IQW File Create Error");
        }
        return log_status("event recording sample file", made, status::kIqwFile);
    }
    // The project file is also created exclusively. If that fails, the sample file is removed
    // directly here rather than through the reaper.
    auto project = project_posix
                       ? platform::TextFileWriter::open(*project_posix, platform::TextFileWriter::Open::create_new)
                       : platform::Result<platform::TextFileWriter>(project_posix.status());
    if (!project) {
        (void)sample_file_.close(platform::CloseSync::no_sync);
        (void)platform::delete_file(drives, sample_path);  // empty, made just now
        if (report == Report::post) {
            post(kEventProjectFailed);
        } else {
            lines_.status(u"WPJ File Create Error");
        }
        return log_status("event recording project file", project.status(), status::kWpjFile);
    }
    project_file_ = std::move(*project);
    // open_ names the recording so that account_locked can handle it at the next switch or at the
    // stop.
    open_ = OpenRecording{sample_name_, named_offset_};
    // is_writing() compares against these two paths.
    writing_sample_ = *sample_posix;
    writing_project_ = *project_posix;
    if (report == Report::post) post(kEventFileOpened, project_name_, sample_name_, pending_ ? 1 : 0);
    header_name_ = sample_name_;
    // The sink's byte count restarts with each file.
    sink_.reset_byte_count();
    return 0;
}

void EventRecorder::close_current(platform::CloseSync sync) {
    // Each file is closed only when it is open, so calling this with nothing open just clears the
    // paths.
    if (sample_file_.is_open()) (void)sample_file_.close(sync);
    if (project_file_.is_open()) (void)project_file_.close();
    writing_sample_.clear();
    writing_project_.clear();
}

void EventRecorder::delete_recording(const std::u16string& folder, const std::u16string& sample_name) {
    // Both files of a recording are queued. The reaper deletes them later, and ready() and
    // close_files() wait for it.
    reaper_.delete_later(folder + sample_name);
    reaper_.delete_later(folder + with_extension(sample_name, kEventProjectExtension));
}

void EventRecorder::make_ring_room_locked() {
    for (const RingRecording& gone : store_.make_ring_room(kRingRoomRecordings * bytes_per_file_)) {
        delete_recording(folders_.forever, gone.name);
    }
}

void EventRecorder::make_event_room_locked() {
    // Each dropped event loses its event file and the sample and project files of every member.
    for (const DroppedEvent& gone : store_.make_event_room(event_size_)) {
        reaper_.delete_later(folders_.event + gone.name);
        for (const std::u16string& member : gone.members) delete_recording(folders_.event, member);
    }
}

// ---- File switching.

unsigned EventRecorder::next_file(bool from_pop) {
    // The measured time includes waiting for the lock.
    const auto begun = std::chrono::steady_clock::now();
    unsigned result = 0;
    {
        std::lock_guard lock(mutex_);
        if (folders_.forever.empty()) folders_ = event_folders(record_letter());
        result = next_file_locked(from_pop ? Report::post : Report::direct);
    }
    if (from_pop) {
        const auto took = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun).count());
        // This is a plain load and store; only calls with from_pop update the figure.
        if (took > longest_switch_us_.load()) longest_switch_us_.store(took);  // the pop thread's own figure
    }
    return result;
}

unsigned EventRecorder::next_file_locked(Report report) {
    // Closed with CloseSync::no_sync; only the stop in close_files uses sync.
    close_current(platform::CloseSync::no_sync);
    if (open_) {
        const OpenRecording completed = *open_;
        open_.reset();
        // The completed recording is accounted before the next one is named, so ring room is made
        // with it already counted.
        account_locked(completed, false, report);
        make_ring_room_locked();
    }
    (void)name_next_locked(report);
    return open_files_locked(report);
}

bool EventRecorder::add_pending_locked(PendingEntry entry) {
    // The event's start opens a list (or follows a saved event); members and the event file
    // need the start before them.
    const bool accepted = entry.kind == 0 ? (pending_list_.empty() || pending_list_.back().kind == 2)
                                          : !pending_list_.empty();
    if (accepted) pending_list_.push_back(std::move(entry));
    return accepted;
}

void EventRecorder::account_locked(const OpenRecording& completed, bool final, Report report) {
    // The size is read from the disk and is 0 when the file cannot be read.
    const std::uint64_t size = size_of(folders_.forever + completed.name);
    view_completed_.fetch_add(1);
    if (final && size == 0) {
        // The stop came right after a switch: the empty recording holds nothing to keep, but an
        // event generated in it still keeps the recordings before it.
        delete_recording(folders_.forever, completed.name);
        if (!pending_) return;
        // The first switch after the event opens the list and gathers the recordings made before
        // it.
        if (pending_list_.empty() && add_pending_locked(PendingEntry{event_name_, 0, 0})) {
            collect_before_locked(completed.offset);
        }
        (void)save_event_locked(report);
        return;
    }
    // With no event pending, the recording simply joins the ring.
    if (!pending_) {
        store_.add_recording(RingRecording{completed.name, size, completed.offset});
        return;
    }
    if (pending_list_.empty() && add_pending_locked(PendingEntry{event_name_, 0, 0})) {
        collect_before_locked(completed.offset);
    }
    // Example: save_cnt 3, record_time 60, event in the recording at offset 120. One earlier
    // recording (offset 60) is promised, then this one, leaving remaining_ at 1. The next switch
    // adds one more and saves.
    if (add_pending_locked(PendingEntry{completed.name, size, 1})) {
        promised_.push_back(RingRecording{completed.name, size, completed.offset});
        store_.promise(size);
        if (remaining_ > 0) --remaining_;
    }
    // The stop saves whatever has been collected, even when it falls short of save_cnt.
    if (remaining_ == 0 || final) (void)save_event_locked(report);
}

// The recordings before the one the event happened in: up to save_cnt / 2 of them, oldest first,
// those that still lie in the ring. Those the ring already deleted (or that were never recorded,
// at the start) are skipped, and later recordings take their places.
void EventRecorder::collect_before_locked(std::int64_t completed_offset) {
    const std::int64_t step = active_.record_time;
    // Example: save_cnt 5 gives 2. At offset 60 with a step of 60, only 1 is possible; at offset
    // 0, none.
    const std::int64_t before = std::min<std::int64_t>(active_.save_cnt / 2, completed_offset / step);
    for (std::int64_t n = before; n >= 1; --n) {
        const std::int64_t offset = completed_offset - n * step;
        // When nothing lies at that offset, it is skipped. remaining_ is not reduced, so a later
        // recording fills the place.
        std::optional<RingRecording> recording = store_.promise_recording_at(offset);
        if (!recording) continue;
        if (!platform::path_present(*env_.drives, folders_.forever + recording->name)) {
            // The store promised it, but it is missing from the disk: its bytes are released
            // instead of returned to the ring.
            store_.release(recording->size);  // gone from the disk: nothing to keep
            continue;
        }
        if (!add_pending_locked(PendingEntry{recording->name, recording->size, 1})) {
            // The list refused it, so it goes back to the ring.
            store_.give_back({*recording});
            continue;
        }
        promised_.push_back(std::move(*recording));
        if (remaining_ > 0) --remaining_;
    }
}

// ---- Events.

unsigned EventRecorder::generate_event(std::optional<std::u16string> text) {
    std::u16string name;
    {
        std::lock_guard lock(mutex_);
        // Events are accepted only while recording events, and only one at a time.
        if (state_.mode.load() != TM_MODE_EVENT_RECORD || pending_) return status::kRefused;
        // Refused when no event fits the budget, for example an event_size_ of 720,000,000 against
        // a smaller budget.
        if (event_size_ == 0 || event_size_ > store_.event_budget()) {
            lines_.status(u"Event budget holds no event: the drive has too little room for save_cnt recordings");
            return status::kRefused;
        }
        const platform::LocalTime now = env_.clock->local_time();
        unsigned suffix = 0;
        auto taken = [&](unsigned n) {
            const std::u16string candidate = event_time_name(now, kEventFileExtension, n);
            return platform::path_taken(*env_.drives, folders_.forever + candidate) ||
                   platform::path_taken(*env_.drives, folders_.event + candidate);
        };
        while (suffix < kMaxNameSuffix && taken(suffix)) ++suffix;
        // Uses the first suffix that is free in both folders, because the event file is written in
        // RecordForever and then moved to RecordEvent.
        event_name_ = event_time_name(now, kEventFileExtension, suffix);
        // The text goes with the event: the pop thread may save it at its next switch.
        if (text) event_text_ = std::move(*text);
        // Room for the event now: the oldest events' deletion runs while it is collected.
        make_event_room_locked();
        // From here on, account_locked collects recordings for the event at each switch.
        pending_ = true;
        view_pending_.store(true);
        // save_cnt recordings are owed, counting the earlier ones as well as the current one.
        remaining_ = active_.save_cnt;
        pending_list_.clear();
        promised_.clear();
        name = event_name_;
    }
    // Sent after the lock has been released.
    send_text(link_, TM_CMD_EVT_NOTICE, TM_RW_EVT_GENERATED, name);
    return 0;
}

std::u16string EventRecorder::event_text() const {
    std::lock_guard lock(mutex_);
    return event_text_;
}

unsigned EventRecorder::save_event_file() {
    std::lock_guard lock(mutex_);
    return write_event_file_locked();
}

unsigned EventRecorder::write_event_file_locked() {
    // Written in RecordForever beside the recordings; move_event_locked then moves it together
    // with them.
    const std::u16string path = folders_.forever + event_name_;
    auto posix = env_.drives->resolve(path);
    auto file = posix ? platform::TextFileWriter::open(*posix, platform::TextFileWriter::Open::create_new)
                      : platform::Result<platform::TextFileWriter>(posix.status());
    platform::Status written = file ? platform::Status{} : file.status();
    if (written) {
        // The count is promised_.size(), and each member line names that member's .wpj file.
        written = file->write(event_file_first_line(static_cast<std::uint32_t>(promised_.size()), event_text_));
        for (const RingRecording& member : promised_) {
            if (written) written = file->write(set_member_line(with_extension(member.name, kEventProjectExtension)));
        }
        const platform::Status closed = file->close();
        // A close failure counts only when every write succeeded.
        if (written) written = closed;
        if (!written) (void)platform::delete_file(*env_.drives, path);  // no half-written event
    }
    if (!written) return log_status("event file", written, status::kWpjFile);
    return 0;
}

unsigned EventRecorder::save_event_locked(Report report) {
    // Nothing was promised, for example when the stop came right after the event with an empty
    // recording. The event is dropped without writing a file.
    if (promised_.empty()) {
        drop_pending_locked();  // nothing was recorded for it
        return 0;
    }
    make_event_room_locked();  // made when the event was generated; this makes sure
    if (const unsigned written = write_event_file_locked(); written != 0) {
        // The recordings stay where they are and belong to the ring again.
        store_.give_back(promised_);
        drop_pending_locked();
        // Posted for the pop thread; a direct call rearms the trigger itself instead.
        if (report == Report::post) {
            post(kEventFileFailed);
        } else {
            rearm_trigger();
            lines_.status(u"Event File Create Error");
        }
        return written;
    }
    (void)add_pending_locked(PendingEntry{event_name_, 0, 2});
    move_event_locked();
    // The name is copied for the report, which is sent after the pending state has been dropped.
    const std::u16string name = event_name_;
    drop_pending_locked();
    view_saved_.fetch_add(1);
    if (report == Report::post) {
        post(kEventSaved, name);
    } else {
        send_event_saved(name);
    }
    return 0;
}

void EventRecorder::move_event_locked() {
    const platform::DriveTable& drives = *env_.drives;
    auto move = [&](const std::u16string& name) {
        // Overwrite::yes replaces a file of the same name in RecordEvent. A failed move is only
        // logged, and the store still records the event with all of promised_.
        const platform::Status moved =
            platform::move_path(drives, folders_.forever + name, folders_.event + name, platform::Overwrite::yes);
        if (!moved) (void)log_status("event member move", moved, 0);
    };
    for (const PendingEntry& entry : pending_list_) {
        if (entry.kind == 1) {
            move(entry.name);
            move(with_extension(entry.name, kEventProjectExtension));
        } else if (entry.kind == 2) {
            move(entry.name);
        }
    }
    (void)store_.add_event(event_name_, promised_);
}

void EventRecorder::drop_pending_locked() {
    pending_list_.clear();
    promised_.clear();
    pending_ = false;
    view_pending_.store(false);
    remaining_ = active_.save_cnt;
}

void EventRecorder::rearm_trigger() {
    (void)env_.device->SetTriggerInLevel(0);
    // The result of setting the level is ignored, and the latched flag is cleared as well.
    state_.trigger_flag.store(0);
}

// ---- Recording.

unsigned EventRecorder::start(const BoardPort& board) {
    // Without a capture ring the start is refused without touching any files.
    if (!engine_.has_ring()) return status::kRefused;  // said once, when allocation failed
    drives_.check_drive(state_.settings.get(&_TmSettingBlock_t::DriveIndex));
    const char16_t letter = record_letter();
    std::u16string sample_path;
    std::u16string project_path;
    std::uint32_t record_time = 0;
    {
        std::lock_guard lock(mutex_);
        if (prepared_letter_ != letter) {
            // Never prepared for this drive: without lists and budgets the ring would delete
            // every recording it completes.
            check_drive_locked(letter);
            prepare_locked();
        } else {
            (void)create_event_folders(*env_.drives, letter);
        }
        // The figures are taken again from the current configuration, in the same way as
        // prepare_locked.
        active_ = config_;
        const std::uint64_t rate = state_.settings.get(&_TmSettingBlock_t::RecordIQRate);
        bytes_per_file_ = std::uint64_t{active_.record_time} * rate * 4;
        event_size_ = std::uint64_t{active_.save_cnt} * bytes_per_file_;
        // The writer's stage must be reserved before any file is opened.
        if (!sample_file_.reserve("tm-evt-write")) {
            lines_.status(u"IQW File Create Error");
            return log_status("event recording stages", platform::Status(platform::Errc::no_space, "4 MiB stage"),
                              status::kIqwFile);
        }
        // Names and opens the first recording with direct reports; a failure returns its status
        // and nothing is started.
        if (const unsigned opened = next_file_locked(Report::direct); opened != 0) return opened;
        // For example, letter 'E' gives drive 4.
        writing_drive_ = static_cast<unsigned>(letter - u'A');
        sample_path = folders_.forever + sample_name_;
        project_path = folders_.forever + project_name_;
        record_time = active_.record_time;
    }
    // Shown outside the lock.
    show_record_names(lines_, link_, sample_path, project_path);

    engine_.fill_ring();
    header_ = apply_capture_header(board, state_, engine_.figures);
    // The header is written after fill_ring and apply_capture_header, into the project file that
    // was just opened.
    write_header();

    source_.accept_gps(true);
    // A trigger latched before the start is not this recording's: the input is rearmed.
    rearm_trigger();
    // Kept for launch(), which start_capture may call while the lock is not held.
    run_record_time_ = record_time;
    const unsigned started = board.start_capture([&] { return launch(board); });
    if (started != 0) {
        // A failed start closes the files and removes the empty recording.
        abandon_start(board);
        return started;
    }
    return 0;
}

bool EventRecorder::launch(const BoardPort& board) {
    // The mode is set first, so generate_event accepts events once capture is running.
    state_.mode.store(TM_MODE_EVENT_RECORD);
    source_.begin(board, TM_MODE_EVENT_RECORD);
    sink_.begin(board, static_cast<std::int32_t>(run_record_time_));
    return engine_.launch(source_, sink_, sink_);
}

void EventRecorder::abandon_start(const BoardPort& board) {
    source_.abandon_start(board);
    // Writing stops before the lock is taken.
    sink_.stop_writing();
    std::lock_guard lock(mutex_);
    close_current(platform::CloseSync::no_sync);
    if (open_) {
        delete_recording(folders_.forever, open_->name);  // nothing was recorded
        open_.reset();
    }
    writing_drive_.reset();
}

void EventRecorder::close_files() {
    // The sink stops writing before the files are closed with sync.
    sink_.stop_writing();
    std::unique_lock lock(mutex_);
    close_current(platform::CloseSync::sync);
    if (open_) {
        const OpenRecording completed = *open_;
        open_.reset();
        // With final = true, an empty last recording is deleted, and a pending event is saved with
        // whatever it has.
        account_locked(completed, true, Report::direct);
    } else if (pending_) {
        (void)save_event_locked(Report::direct);
    }
    // Cleared so that recording_drive() reports no drive.
    writing_drive_.reset();
    // The lock is released before waiting for the reaper.
    lock.unlock();
    (void)reaper_.wait_idle(kDeletionWait);  // the folders hold what the lists say
}

bool EventRecorder::is_writing(const std::u16string& windows_path) const {
    auto posix = env_.drives->resolve(windows_path);
    if (!posix) return false;
    // Trailing slashes are trimmed just below, so "/a/b/" and "/a/b" compare alike.
    std::string path = *posix;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::lock_guard lock(mutex_);
    // With no file open, no path is in use.
    if (writing_sample_.empty()) return false;
    // This line checks for an exact match with either open file. Below it, a folder holding the
    // sample also matches: "/a/b" matches "/a/b/c.iqw", but "/a/b/c" does not, because a dot
    // follows it rather than a slash.
    if (path == writing_sample_ || path == writing_project_) return true;
    // A folder that holds the recording.
    return writing_sample_.size() > path.size() && writing_sample_.compare(0, path.size(), path) == 0 &&
           writing_sample_[path.size()] == '/';
}

std::optional<unsigned> EventRecorder::recording_drive() const {
    std::lock_guard lock(mutex_);
    return writing_drive_;
}

EventRecordView EventRecorder::view() const {
    EventRecordView view;
    // Read from atomics, without the lock.
    view.recording = state_.mode.load() == TM_MODE_EVENT_RECORD;
    view.pending = view_pending_.load();
    view.saved = view_saved_.load();
    view.completed = view_completed_.load();
    view.longest_switch_us = longest_switch_us_.load();
    return view;
}

// ---- The reporter.

void EventRecorder::post(std::uint32_t kind, std::u16string_view line, std::u16string_view second,
                         std::uint32_t number) {
    DataEvent event;
    event.kind = kind;
    event.number = number;
    event.line.assign(line);
    event.gps.assign(second);
    // Handed to the engine, with the two texts carried in line and gps.
    engine_.post(event);
}

void EventRecorder::send_file_opened(std::u16string_view project_name, std::u16string_view sample_name) {
    // Both graphs are reset for the new file before the names are shown.
    link_.to_host(TM_CMD_GAIN_CHANNEL, TM_RW_GRAPH_RESET);
    link_.to_host(TM_CMD_GPS_CHANNEL, TM_RW_GRAPH_RESET);
    std::u16string forever;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock and used after it is released.
        forever = folders_.forever;
    }
    show_record_names(lines_, link_, forever + std::u16string(sample_name), forever + std::u16string(project_name));
}

void EventRecorder::send_event_saved(std::u16string_view event_name) {
    // The trigger is rearmed before the host is told of the save.
    rearm_trigger();
    send_text(link_, TM_CMD_EVT_NOTICE, TM_RW_EVT_SAVED, event_name);
}

// ---- The open recording.

platform::Status EventRecorder::write_samples(const std::uint8_t* data, std::size_t bytes) {
    return sample_file_.write(data, bytes);
}

void EventRecorder::write_project(std::u16string_view text) {
    (void)project_file_.write(text);
    // Each second reaches the disk as it completes, so every recording stays whole.
    (void)project_file_.flush();
}

void EventRecorder::write_header() {
    // The header names the recording it was made for, which is set when that file opened.
    write_project(header_.line(header_name_));
}

}  // namespace comlib
