// The black-box recorder's start, ring building, ring files and events.

#include "comlib/blackbox/black_box.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "comlib/blackbox/event_file.hpp"
#include "comlib/core/log_status.hpp"
#include "comlib/files/capture_name.hpp"
#include "comlib/files/file_names.hpp"
#include "comlib/files/project_lines.hpp"
#include "comlib/stream/capture_second.hpp"
#include "platform/fs/drive_table.hpp"
#include "platform/fs/file_ops.hpp"
#include "platform/fs/find_files.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace comlib {
namespace {

constexpr std::u16string_view kEventExtension = u"bbr";
// Whole gigabytes of free space held back before the ring is sized.
constexpr std::int32_t kReservedGb = 2;
// Slots for the group's file indexes in the event-saved notice; any files beyond these are not
// sent.
constexpr std::size_t kNoticeSlots = 5;

// DriveIndex is taken modulo 26, so 0 gives A and 2 gives C.
char16_t record_drive_letter(const SessionState& state) {
    return static_cast<char16_t>(u'A' + state.settings.get(&_TmSettingBlock_t::DriveIndex) % 26);
}

// Bytes one second of capture takes on the drive.
double bytes_per_second(const BoardPort& board, const SessionState& state) {
    // For a second board the figure is RecordIQRate times 4 bytes. Otherwise a CaptureBW of 1
    // gives 120 MB/s and any other value gives 40 MB/s.
    if (board.second()) return static_cast<double>(state.settings.get(&_TmSettingBlock_t::RecordIQRate)) * 4.0;
    return state.settings.get(&_TmSettingBlock_t::CaptureBW) == 1 ? 120'000'000.0 : 40'000'000.0;
}

// The ring files that fit in `free_gb` whole gigabytes less 2, truncated toward zero.
std::int64_t ring_files_for(std::int64_t free_gb, std::int32_t record_time_s, double per_second) {
    // For example, 10 s at 40,000,000 B/s gives about 381.5 MiB per file. With 102 GB free, 100 GB
    // (102,400 MiB) remains, which gives 268 files, capped at kMaxFiles.
    const double file_mib = static_cast<double>(record_time_s) * per_second / 1024.0 / 1024.0;
    // The negated test also returns 0 for a NaN size, not only for zero or negative ones.
    if (!(file_mib > 0.0)) return 0;
    const double files = static_cast<double>((free_gb - kReservedGb) * 1024) / file_mib;
    // Free space at or below the 2 GB reserve gives no files.
    if (files <= 0.0) return 0;
    return files >= static_cast<double>(BlackBoxRing::kMaxFiles) ? BlackBoxRing::kMaxFiles
                                                                  : static_cast<std::int64_t>(files);
}

// The ring's files left by an earlier start: "bbr_record_*.*" then "bbr_event_*.*".
std::array<std::u16string, 2> old_file_patterns(const std::u16string& folder) {
    return {folder + std::u16string(kBlackBoxRecordBase) + u"_*.*", folder + std::u16string(kBlackBoxEventBase) + u"_*.*"};
}

}  // namespace

BlackBox::BlackBox(const SessionEnv& env, SessionState& state, const HostLines& lines, Link& link, Drives& drives,
                   Engine& engine, CaptureSource& source)
    : env_(env),
      state_(state),
      lines_(lines),
      link_(link),
      drives_(drives),
      engine_(engine),
      source_(source),
      sink_(env, state, engine, source, link, lines, *this) {}

// With defaults false, as free_ring calls it, the setting and the trigger flag survive and only
// the ring and the byte count are cleared.
void BlackBox::init(bool defaults) {
    ring_.clear();
    sink_.reset_byte_count();
    if (defaults) {
        std::lock_guard lock(setting_mutex_);
        setting_ = _TmBBRSetting_t{};
        state_.trigger_flag.store(0);
    }
}

unsigned BlackBox::set_setting(const _TmBBRSetting_t& setting) {
    // An invalid setting is refused before the lock is taken and leaves the previous setting in
    // place.
    if (!valid_black_box_setting(setting)) return status::kNotAllowed;
    std::lock_guard lock(setting_mutex_);
    setting_ = setting;
    return 0;
}

_TmBBRSetting_t BlackBox::setting() const {
    std::lock_guard lock(setting_mutex_);
    return setting_;
}

std::u16string BlackBox::folder() const {
    std::lock_guard lock(folder_mutex_);
    return folder_;
}

void BlackBox::free_ring() { init(false); }

unsigned BlackBox::allocate(const BoardPort& board) {
    if (ring_.exists()) free_ring();
    const _TmBBRSetting_t setting = this->setting();
    if (!valid_black_box_setting(setting)) return status::kNotAllowed;
    // folder_ is published before sizing, so folder() names the new folder even when sizing fails.
    const std::u16string ring_folder = recording_folder(record_drive_letter(state_));
    {
        std::lock_guard lock(folder_mutex_);
        folder_ = ring_folder;
    }
    const double per_second = bytes_per_second(board, state_);
    const platform::DriveTable& drives = *env_.drives;

    // The new ring must fit in what is free once the old ring's files are gone; only then are
    // they deleted.
    std::vector<std::u16string> old_files;
    std::uint64_t old_bytes = 0;
    for (const std::u16string& pattern : old_file_patterns(ring_folder)) {
        auto found = platform::find_files(drives, pattern);
        if (!found) continue;
        for (const platform::FindEntry& entry : *found) {
            if (entry.directory) continue;
            old_files.push_back(ring_folder + entry.name);
            old_bytes += entry.size;
        }
    }
    drives_.update_size();
    // The shift rounds the old files' bytes down to whole gigabytes. For example, 1.9 GiB of old
    // files adds 1 GB and 0.5 GiB adds nothing.
    const std::int64_t free_with_old = drives_.free_gb() + static_cast<std::int64_t>(old_bytes >> 30);
    // This check runs before anything is deleted, so a ring that would not fit leaves the old
    // files in place. The ring must hold more files than KeepCnt.
    if (ring_files_for(free_with_old, setting.RecordTime, per_second) <= setting.KeepCnt) return status::kRingSpace;
    // Failed deletions are ignored. The space is measured again afterwards, so the ring is sized
    // on what was really freed.
    for (const std::u16string& old_file : old_files) (void)platform::delete_file(drives, old_file);
    drives_.update_size();
    const std::int64_t files = ring_files_for(drives_.free_gb(), setting.RecordTime, per_second);
    if (files <= setting.KeepCnt) return status::kRingSpace;
    ring_.build(static_cast<std::int32_t>(files));
    sink_.reset_byte_count();
    return 0;
}

// Creates the sample and project files of every slot and records their paths in the ring. The
// first failure stops the loop and leaves the earlier files as they are.
unsigned BlackBox::create_files() {
    const std::u16string ring_folder = folder();
    const platform::DriveTable& drives = *env_.drives;
    const std::int32_t n = ring_.size();
    for (std::int32_t i = 0; i < n; ++i) {
        const std::u16string sample = ring_folder + black_box_file_name(kBlackBoxRecordBase, i, kSampleExtension);
        const std::u16string project = ring_folder + black_box_file_name(kBlackBoxRecordBase, i, kProjectExtension);
        ring_.set_paths(i, sample, project);
        auto sample_posix = drives.resolve(sample);
        auto project_posix = drives.resolve(project);
        // Each step runs only if the previous one succeeded, so `made` holds the first failing
        // status.
        platform::Status made = sample_posix ? platform::Status{} : sample_posix.status();
        if (made) {
            auto file = platform::File::open(*sample_posix, platform::FileMode::write);
            made = file ? file->close() : file.status();
        }
        if (made) made = project_posix ? platform::Status{} : project_posix.status();
        if (made) {
            auto text = platform::TextFileWriter::open(*project_posix);
            made = text ? text->close() : text.status();
        }
        if (!made) {
            lines_.status(u"WPJ File Create Error");
            return log_status("black-box ring file", made, status::kWpjFile);
        }
    }
    return 0;
}

void BlackBox::close_current(bool sync) {
    if (sample_file_.is_open()) {
        (void)sample_file_.close(sync ? platform::CloseSync::sync : platform::CloseSync::no_sync);
    }
    if (project_file_.is_open()) (void)project_file_.close();
    // The slot index is kept, but the handle and the project writer are cleared, so the ring holds
    // nothing that refers to the closed files.
    ring_.set_recording(ring_.recording(), -1, nullptr);
}

// start passes -1. A negative result from next_index means there is no slot to open, and the
// current files are left untouched.
unsigned BlackBox::open_after(std::int32_t index) {
    const std::int32_t next = ring_.next_index(index);
    if (next < 0) return status::kRefused;
    // The lock is held through the whole switch, so recording_place never pairs the new file index
    // with the old byte count.
    std::lock_guard switching(place_mutex_);
    close_current(false);
    if (!sample_file_.reserve("tm-bbr-write")) {
        return log_status("black-box write stage", platform::Status(platform::Errc::no_space, "4 MiB stage"),
                          status::kRefused);
    }
    const platform::DriveTable& drives = *env_.drives;
    auto sample_posix = drives.resolve(ring_.sample_path(next));
    auto project_posix = drives.resolve(ring_.project_path(next));
    const platform::Status sample = sample_posix ? sample_file_.open(*sample_posix) : sample_posix.status();
    if (!sample) return log_status("black-box sample file", sample, status::kWpjFile);
    auto project = project_posix ? platform::TextFileWriter::open(*project_posix)
                                 : platform::Result<platform::TextFileWriter>(project_posix.status());
    // The sample file already opened is closed again, so a failure never leaves one file of the
    // pair open.
    if (!project) {
        (void)sample_file_.close(platform::CloseSync::no_sync);
        return log_status("black-box project file", project.status(), status::kWpjFile);
    }
    project_file_ = std::move(*project);
    // The ring receives a pointer to project_file_ itself, which stays valid until close_current
    // clears it.
    ring_.set_recording(next, sample_file_.native_handle(), &project_file_);
    // The byte count restarts with each file, so recording_place gives positions within the
    // current file.
    sink_.reset_byte_count();
    return 0;
}

BlackBox::RecordingPlace BlackBox::recording_place() const {
    std::lock_guard reading(place_mutex_);
    return RecordingPlace{ring_.recording(), sink_.byte_count()};
}

void BlackBox::full_paths(std::u16string& sample, std::u16string& project, std::int32_t index) const {
    sample = ring_.sample_path(index);
    project = ring_.project_path(index);
}

unsigned BlackBox::save_event(std::int32_t last, std::int32_t& event_number) {
    const std::int32_t keep = setting().KeepCnt;
    // Without a pending group, the event is cancelled and refused.
    std::optional<SavedGroup> group = ring_.pending_group(last, keep);
    if (!group) {
        ring_.cancel_event(last, keep);
        return status::kRefused;
    }
    const std::u16string path =
        folder() + black_box_file_name(kBlackBoxEventBase, group->event_number, kEventExtension);
    auto posix = env_.drives->resolve(path);
    auto file = posix ? platform::TextFileWriter::open(*posix, platform::TextFileWriter::Open::create_or_truncate)
                      : platform::Result<platform::TextFileWriter>(posix.status());
    platform::Status written = file ? platform::Status{} : file.status();
    if (written) {
        written = file->write(event_file_first_line(group->mark, keep, file_name(ring_.project_path(group->mark.file_index))));
        for (const std::int32_t member : group->files) {
            if (written) written = file->write(set_member_line(file_name(ring_.project_path(member))));
        }
        const platform::Status closed = file->close();
        // A close error is taken only when the writes succeeded, so the first failure is the one
        // reported.
        if (written) written = closed;
        if (!written) (void)platform::delete_file(*env_.drives, path);  // no half-written set
    }
    if (!written) {
        // On any failure the pending event is cancelled, so the ring does not keep a group that
        // has no event file.
        ring_.cancel_event(last, keep);
        return log_status("black-box event file", written, status::kWpjFile);
    }
    // The event number reported to the caller is the one keep_group returns.
    event_number = ring_.keep_group(*group).event_number;
    return 0;
}

void BlackBox::send_event_saved(std::int32_t event_number) {
    (void)env_.device->SetTriggerInLevel(0);
    state_.trigger_flag.store(0);
    const std::optional<SavedGroup> group = ring_.saved(event_number);
    if (!group) return;
    // Layout: event number, keep count, then up to five file indexes with -1 in unused slots. For
    // example, a group of three files gives indexes in slots 2 to 4 and -1 in slots 5 and 6.
    std::array<std::int32_t, 2 + kNoticeSlots> notice{};
    notice.fill(-1);
    notice[0] = group->event_number;
    notice[1] = group->keep_count;
    for (std::size_t i = 0; i < group->files.size() && i < kNoticeSlots; ++i) notice[2 + i] = group->files[i];
    link_.to_host(TM_CMD_BBR_STATUS, TM_RW_BBR_EVENT_SAVED, sizeof notice, notice.data());
}

void BlackBox::send_file_opened(std::int32_t index, std::int32_t available) {
    // The notice holds the slot index, the ring size and the available count, in that order.
    const std::array<std::int32_t, 3> notice = {index, ring_.size(), available};
    link_.to_host(TM_CMD_BBR_STATUS, TM_RW_BBR_FILE, sizeof notice, notice.data());
}

void BlackBox::show_file_names(std::int32_t index) {
    show_record_names(lines_, link_, ring_.sample_path(index), ring_.project_path(index));
}

Link::BlackBoxStatusRecord BlackBox::status_record() const {
    // The 16-byte record holds the preview file at offset 0, the available count at 4 and the
    // preview position at 8, copied in host byte order.
    Link::BlackBoxStatusRecord record{};
    const std::int32_t file = sink_.preview_file();
    const std::int32_t available = ring_.available();
    const std::uint64_t position = sink_.preview_position();
    std::memcpy(record.data(), &file, 4);
    std::memcpy(record.data() + 4, &available, 4);
    std::memcpy(record.data() + 8, &position, 8);
    return record;
}

unsigned BlackBox::receive_event(std::int32_t index, std::int64_t position, std::optional<std::int32_t> mask_type) {
    EventMark mark = decode_event_request(link_.black_box_event_request());
    // The host's stored request is reused only when its index and position match and, if a mask
    // type is given, the mask type matches too. Otherwise a fresh mark is built with an unknown
    // mask type when none is given.
    const bool same_request = mark.file_index == index && mark.position == position &&
                              (!mask_type || mark.mask_type == *mask_type);
    if (!same_request) {
        mark = EventMark{};
        mark.file_index = index;
        mark.position = position;
        mark.mask_type = mask_type.value_or(TM_BBR_MASK_UNKNOWN);
    }
    return ring_.receive_event(mark, setting().KeepCnt);
}

unsigned BlackBox::start(const BoardPort& board) {
    // The engine must already have its ring before anything is sized or created.
    if (!engine_.has_ring()) return status::kRefused;  // said once, when allocation failed
    drives_.check_drive(state_.settings.get(&_TmSettingBlock_t::DriveIndex));
    if (const unsigned built = allocate(board); built != 0) return built;
    if (const unsigned made = create_files(); made != 0) return made;
    // A failure to open the first file shows the same status line as create_files.
    if (const unsigned opened = open_after(-1); opened != 0) {
        lines_.status(u"WPJ File Create Error");
        return opened;
    }
    {
        std::lock_guard lock(folder_mutex_);
        auto posix = env_.drives->resolve(folder_);
        // Trailing slashes are trimmed so is_writing compares clean prefixes. An unresolvable
        // folder leaves the path empty, and is_writing then always returns false.
        folder_posix_ = posix ? *posix : std::string();
        while (folder_posix_.size() > 1 && folder_posix_.back() == '/') folder_posix_.pop_back();
        drive_ = static_cast<unsigned>(record_drive_letter(state_) - u'A');
    }
    send_file_opened(ring_.recording(), ring_.available());
    show_file_names(ring_.recording());

    // The ring is filled and the header built before the first file's header line is written.
    engine_.fill_ring();
    header_ = apply_capture_header(board, state_, engine_.figures);
    write_header(ring_.recording());

    source_.accept_gps(true);
    // A trigger latched before the start is not this recording's: the input is rearmed.
    (void)env_.device->SetTriggerInLevel(0);
    state_.trigger_flag.store(0);
    // start_capture calls launch. On failure the source is abandoned and the files are closed, so
    // a failed start leaves no file open.
    const unsigned started = board.start_capture([&] { return launch(board); });
    if (started != 0) {
        abandon_start(board);
        return started;
    }
    return 0;
}

bool BlackBox::launch(const BoardPort& board) {
    // The mode is set before the source and the sink begin.
    state_.mode.store(TM_MODE_BBR_RECORD);
    source_.begin(board, TM_MODE_BBR_RECORD);
    sink_.begin(board, setting().RecordTime);
    return engine_.launch(source_, sink_, sink_);
}

void BlackBox::abandon_start(const BoardPort& board) {
    source_.abandon_start(board);
    close_files();
}

void BlackBox::close_files() {
    // Writing stops before the files close, so no write reaches a closed file. Clearing the folder
    // and drive then makes is_writing and recording_drive report nothing.
    sink_.stop_writing();
    close_current(true);
    std::lock_guard lock(folder_mutex_);
    folder_posix_.clear();
    drive_.reset();
}

// Returns true for the ring folder or any folder that holds it, and for a bbr_record_NNNN file in
// the ring folder whose slot is not kept. For example, with the ring in /x/R, both /x and
// /x/R/bbr_record_0007.wav (slot 7) count.
bool BlackBox::is_writing(const std::u16string& windows_path) const {
    auto posix = env_.drives->resolve(windows_path);
    if (!posix) return false;
    std::string path = *posix;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::string ring_folder;
    {
        std::lock_guard lock(folder_mutex_);
        ring_folder = folder_posix_;
    }
    if (ring_folder.empty()) return false;
    // The folder itself, or one that holds it.
    if (ring_folder.compare(0, path.size(), path) == 0 && (ring_folder.size() == path.size() || ring_folder[path.size()] == '/')) {
        return true;
    }
    if (path.size() <= ring_folder.size() || path.compare(0, ring_folder.size(), ring_folder) != 0 ||
        path[ring_folder.size()] != '/') {
        return false;
    }
    const std::string name = path.substr(ring_folder.size() + 1);
    const std::string base = "bbr_record_";
    // Exactly four digits must follow the base; characters after them are not checked.
    if (name.size() < base.size() + 4 || name.compare(0, base.size(), base) != 0) return false;
    std::int32_t index = 0;
    for (std::size_t i = base.size(); i < base.size() + 4; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        index = index * 10 + (name[i] - '0');
    }
    // An index outside the ring gives no state, and the result is then false.
    const std::optional<TmBlackBoxFileType_e> state = ring_.state(index);
    return state && *state != TM_BBR_FILE_KEPT;
}

std::optional<unsigned> BlackBox::recording_drive() const {
    std::lock_guard lock(folder_mutex_);
    return drive_;
}

platform::Status BlackBox::write_samples(const std::uint8_t* data, std::size_t bytes) {
    return sample_file_.write(data, bytes);
}

void BlackBox::write_project(std::u16string_view text) {
    (void)project_file_.write(text);
    // Each second reaches the disk as it completes, so every ring file stays whole.
    (void)project_file_.flush();
}

void BlackBox::write_header(std::int32_t index) {
    // Each project file starts with the header line, which names its own sample file.
    write_project(header_.line(file_name(ring_.sample_path(index))));
}

}  // namespace comlib
