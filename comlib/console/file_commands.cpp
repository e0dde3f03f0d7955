// The commands that name the next recording (capturefile), delete recordings (deletefile,
// deletefileex) and rename them (renamesrcfile, renamedstfile). The argument is the rest of the
// line, names with blanks included. Paths resolve inside the drive roots only, and a file a
// recording is writing now is never deleted or renamed.

#include "comlib/console/command_line.hpp"
#include "comlib/console/handlers.hpp"
#include "comlib/core/log_status.hpp"
#include "comlib/files/capture_name.hpp"
#include "comlib/files/file_info.hpp"
#include "comlib/files/file_manage.hpp"
#include "comlib/files/file_names.hpp"
#include "platform/fs/delete_tree.hpp"
#include "platform/fs/file_ops.hpp"
#include "platform/fs/path_names.hpp"

namespace comlib {
namespace {

bool is_file(const platform::DriveTable& drives, const std::u16string& path) {
    if (!platform::path_present(drives, path)) return false;
    auto folder = platform::is_directory(drives, path);
    return folder && !*folder;
}

// The name without a ".wpj" or ".iqw" the operator may have typed: the pair gets both.
std::u16string capture_stem(const std::u16string& name) {
    const std::u16string extension = lower_extension(name);
    if (extension == kProjectExtension || extension == kSampleExtension) return name.substr(0, name.rfind(u'.'));
    return name;
}

// Deletes one file; false when it is not a file or the removal failed (said in the log).
bool delete_one(const platform::DriveTable& drives, const std::u16string& path) {
    const platform::Status removed = platform::delete_file(drives, path);
    if (!removed) (void)log_status("deletefile", removed, status::kNotDeleted);
    return removed.ok();
}

}  // namespace

void cmd_capturefile(const Command& c) {
    Services& s = c.s;
    const std::u16string name = file_argument(c.line, c.word_end);
    if (name.empty()) {
        s.lines.status(u"capturefile:" + s.recorder.next_sample_path());
        return;
    }
    const platform::DriveTable& drives = *s.env.drives;
    const std::u16string stem = capture_stem(name);
    const char16_t letter = static_cast<char16_t>(u'A' + s.state.settings.get(&_TmSettingBlock_t::DriveIndex) % 26);
    const std::u16string folder = recording_folder(letter);
    const std::u16string project = folder + stem + u"." + std::u16string(kProjectExtension);
    const std::u16string sample = folder + stem + u"." + std::u16string(kSampleExtension);
    // A name with a folder in it, "..", or a character no file name may hold is refused like a
    // name in use: the recording must land in the recording folder.
    // The sample file's name must fit a file record, or the recording could not be listed.
    const bool acceptable = !stem.empty() && platform::check_bare_name(stem).ok() &&
                            file_name(sample).size() < kFileInfoNameUnits;
    if (!acceptable || platform::path_taken(drives, project) || platform::path_taken(drives, sample)) {
        s.recorder.set_name_override({}, {});
        s.lines.status(u"capturefile:Fail");
        s.lines.set_static_text(TM_STATIC_CAPTURE_FILE, u"");
        s.link.error_report(status::kCaptureName);
        s.link.to_host(TM_CMD_CAPTUREFILE, TM_RW_NAME_IN_USE);
        return;
    }
    s.recorder.set_name_override(sample, project);
    s.lines.status(u"capturefile:Ok");
    s.lines.set_static_text(TM_STATIC_CAPTURE_FILE, name);
    s.link.to_host(TM_CMD_CAPTUREFILE, TM_RW_ACK);
}

void cmd_deletefile(const Command& c) {
    Services& s = c.s;
    const std::u16string path = file_argument(c.line, c.word_end);
    if (path.empty()) {
        s.lines.status(u"deletefile:None");
        return;
    }
    const platform::DriveTable& drives = *s.env.drives;
    bool deleted = false;      // everything there was to delete
    bool removed_any = false;  // the drive's figures changed
    // Only regular files, and never one a recording is writing.
    if (is_file(drives, path) && !s.is_writing(path)) {
        if (lower_extension(path) == u"bbr") {
            deleted = delete_one(drives, path);
            removed_any = deleted;
        } else {
            // A project file takes its sample file with it: the one its header names, in its folder.
            _TmFileInfo_t record{};
            (void)s.env.catalogue->parse_project_header(0, path, record);
            const std::u16string sample_name(file_info_name(record.SampleName));
            const std::u16string sample = file_folder(path) + sample_name;
            deleted = delete_one(drives, path);
            removed_any = deleted;
            if (deleted && !sample_name.empty() && is_file(drives, sample) && !s.is_writing(sample)) {
                deleted = delete_one(drives, sample);
            }
        }
    }
    const unsigned result = deleted ? status::kOk : status::kNotDeleted;
    s.lines.status(deleted ? u"deletefile:Ok" : u"deletefile:Fail");
    if (removed_any) s.drives.update_size();
    s.link.ack(result, TM_CMD_DELETEFILE);
}

void cmd_deletefileex(const Command& c) {
    Services& s = c.s;
    const std::u16string path = file_argument(c.line, c.word_end);
    // A file, or a folder with everything in it, inside a drive; never a drive root itself, and
    // never what holds the recording being written.
    if (path.empty() || s.is_writing(path)) {
        s.lines.status(u"deletefileex:Fail");
        return;
    }
    if (const platform::Status removed = platform::delete_tree(*s.env.drives, path); !removed) {
        (void)log_status("deletefileex", removed, status::kNotDeleted);
        s.lines.status(u"deletefileex:Fail");
        return;
    }
    s.drives.report_size(s.link);
    s.lines.status(u"deletefileex:Ok");
}

void cmd_renamesrcfile(const Command& c) {
    Services& s = c.s;
    const std::u16string path = file_argument(c.line, c.word_end);
    s.drives.set_rename_source(path);
    s.lines.status(path.empty() ? u"renamesrcfile:None" : u"renamesrcfile:Ok");
}

void cmd_renamedstfile(const Command& c) {
    Services& s = c.s;
    const std::u16string destination = file_argument(c.line, c.word_end);
    if (destination.empty()) return;
    const platform::DriveTable& drives = *s.env.drives;
    const std::u16string source = s.drives.rename_source();
    auto fail = [&] {
        s.lines.status(u"renamefile:Fail");
        s.link.to_host(TM_CMD_RENAMEDSTFILE, TM_RW_NAK);
    };
    // A file or a folder; never what holds the recording being written.
    if (source.empty() || !platform::path_present(drives, source) || platform::path_taken(drives, destination) ||
        s.is_writing(source)) {
        fail();
        return;
    }
    if (const platform::Status moved = platform::move_path(drives, source, destination); !moved) {
        (void)log_status("renamedstfile", moved, status::kNotDeleted);
        fail();
        return;
    }
    // The API's file list follows the rename (after it succeeded: a failed move leaves the list
    // as it was).
    s.env.catalogue->rename_listed_file(file_name(source), file_name(destination));
    s.lines.status(u"renamefile:Ok");
    s.drives.update_size();
    s.link.to_host(TM_CMD_RENAMEDSTFILE, TM_RW_ACK);
}

}  // namespace comlib
