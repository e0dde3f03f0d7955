// The recording folders of a drive, the capture file names, and the capture drive's capacity.

#include "comlib/storage/drives.hpp"

#include <array>

#include "comlib/files/capture_name.hpp"
#include "platform/fs/drive_table.hpp"
#include "platform/fs/file_ops.hpp"
#include "platform/text/format.hpp"

namespace comlib {
namespace {

// The modulo keeps any index a letter: 26 wraps to 'A', 30 to 'E'.
char16_t drive_letter(unsigned index) { return static_cast<char16_t>(u'A' + (index % 26)); }

}  // namespace

void ensure_recording_folders(const platform::DriveTable& drives, unsigned drive) {
    // The parent is made before its Record child, which cannot be created without it; the results
    // of create_folder are ignored.
    std::u16string path = platform::format(u"%c:\\TamrelData", drive_letter(drive));
    if (!platform::path_present(drives, path)) (void)platform::create_folder(drives, path);
    path += u"\\Record";
    if (!platform::path_present(drives, path)) (void)platform::create_folder(drives, path);
}

void Drives::check_drive(unsigned drive) {
    ensure_recording_folders(*env_.drives, drive);
    // Folders come first, so the free name is searched on the drive that was just checked.
    renew_capture_names_on(drive);
}

// The drive comes from the settings, which need not be the drive last passed to check_drive.
void Drives::renew_capture_names() { renew_capture_names_on(state_.settings.get(&_TmSettingBlock_t::DriveIndex)); }

void Drives::renew_capture_names_on(unsigned drive) {
    const char16_t capture_letter = drive_letter(drive);
    const platform::DriveTable& drives = *env_.drives;
    // A name is taken when either file of the pair exists: a stray project file must not make
    // the next recording fail.
    const std::u16string file = next_capture_file_path(capture_letter, [&drives](const std::u16string& path) {
        return platform::path_present(drives, path) || platform::path_present(drives, replace_extension(path, u"wpj"));
    });
    std::lock_guard lock(names_mutex_);
    capture_file_path_ = file;
    capture_project_path_ = replace_extension(file, u"wpj");
}

// Only folders: the copy drive gets no capture names.
void Drives::check_copy_drive(unsigned drive) { ensure_recording_folders(*env_.drives, drive); }

std::u16string Drives::capture_file_path() const {
    std::lock_guard lock(names_mutex_);
    return capture_file_path_;
}

std::u16string Drives::capture_project_path() const {
    std::lock_guard lock(names_mutex_);
    return capture_project_path_;
}

void Drives::set_rename_source(std::u16string path) {
    std::lock_guard lock(names_mutex_);
    rename_source_ = std::move(path);
}

std::u16string Drives::rename_source() const {
    std::lock_guard lock(names_mutex_);
    return rename_source_;
}

void Drives::report_size(Link& link) {
    update_size();
    // update_size() runs first so the packet carries fresh figures: three 32-bit values, 12 bytes,
    // in the order total, free, used.
    const std::array<std::int32_t, 3> figures = {total_gb(), free_gb(), used_gb()};
    link.to_host(TM_CMD_DRIVE_SIZE, TM_RW_NOTIFY, sizeof figures, figures.data());
}

void Drives::update_size() {
    const char16_t letter = drive_letter(state_.settings.get(&_TmSettingBlock_t::DriveIndex));
    int total = 0;
    int free = 0;
    // A drive whose space cannot be read shows 0 total and 0 free, which also raises the low-space
    // flag.
    if (auto space = env_.drives->space(letter); space.ok()) {
        // Whole GiB, truncated: bytes >> 20, then / 1024.
        total = static_cast<int>((space->total_bytes >> 20) / 1024);
        free = static_cast<int>((space->free_bytes >> 20) / 1024);
    }
    total_gb_.store(total);
    free_gb_.store(free);
    // Used is derived from the two truncated figures, so it can differ by one from the truncated
    // used bytes.
    used_gb_.store(total - free);
    // Less than 2 whole GB free raises the flag: 1 GB free is low, 2 GB is not.
    low_space_.store(free < 2 ? 1U : 0U);
    lines_.set_static_text(TM_STATIC_DRIVE, std::u16string(1, letter));
    lines_.set_static_text(TM_STATIC_TOTAL, platform::format(u"%d GB", total));
    lines_.set_static_text(TM_STATIC_FREE, platform::format(u"%d GB", free));
}

}  // namespace comlib
