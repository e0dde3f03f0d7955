// The catalogue's folder and file listings: what "folderlist" and "filelist" send, record by
// record, to the remote host.

#include "comlib/files/file_manage.hpp"

#include "comlib/files/file_time.hpp"
#include "platform/fs/find_files.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace {

// `folder` + name: a separator is put in unless the folder already ends with one.
std::u16string child_path(std::u16string_view folder, std::u16string_view name) {
    std::u16string path(folder);
    if (path.empty() || path.back() != u'\\') path += u'\\';
    path += name;
    return path;
}

// The text after the last '.', or the whole name when it has none.
std::u16string_view extension_of(std::u16string_view name) {
    const std::size_t dot = name.rfind(u'.');
    return dot == std::u16string_view::npos ? name : name.substr(dot + 1);
}

// A last-write time as the record's time stamp: the local calendar time of that moment, to the
// millisecond, as a FILETIME (file_time.hpp). 0 when it has no local calendar time.
std::uint64_t local_file_time(std::chrono::system_clock::time_point when) {
    const platform::LocalTime t = platform::local_time_of(when);
    if (t.year == 0) return 0;  // not convertible
    return file_time_from_local(t).value_or(0);
}

}  // namespace

unsigned CTmFileManage::list_folders(std::uint32_t tag, std::u16string_view folder_path) {
    std::vector<_TmFolderInfo_t> folders;
    const auto entries = platform::find_files(drives_, child_path(folder_path, u"*.*"));
    if (!entries) {
        std::lock_guard lock(lists_mutex_);
        folder_list_.clear();
        return 1;
    }
    for (const platform::FindEntry& entry : *entries) {
        if (!entry.directory || entry.hidden) continue;
        _TmFolderInfo_t record{};
        record.Tag = tag;
        // A name longer than the record holds cannot be sent whole; a cut one would name
        // another folder, so it is left out.
        if (!set_folder_info_name(record.FolderName, entry.name)) continue;
        folders.push_back(record);
    }
    std::lock_guard lock(lists_mutex_);
    folder_list_ = std::move(folders);
    return 0;
}

unsigned CTmFileManage::list_files(std::uint32_t tag, std::u16string_view folder_path) {
    std::vector<_TmFileInfo_t> files;
    const auto entries = platform::find_files(drives_, child_path(folder_path, u"*.*"));
    if (!entries) {
        std::lock_guard lock(lists_mutex_);
        file_list_.clear();
        return 1;
    }
    for (const platform::FindEntry& entry : *entries) {
        if (entry.directory) continue;
        const std::u16string_view extension = extension_of(entry.name);
        const std::u16string path = child_path(folder_path, entry.name);
        _TmFileInfo_t record{};
        bool read = false;
        if (extension == u"wpj") {
            read = parse_project_header(tag, path, record);
        } else if (extension == u"bbr") {
            read = read_black_box_set(tag, path, record, false);
        } else if (extension == u"wev") {
            read = read_event_set(tag, path, record, false);
        }
        if (!read) continue;
        if (record.TimeStamp == 0) record.TimeStamp = local_file_time(entry.modified);
        files.push_back(record);
    }
    std::lock_guard lock(lists_mutex_);
    file_list_ = std::move(files);
    return 0;
}

std::size_t CTmFileManage::listed_folder_count() const {
    std::lock_guard lock(lists_mutex_);
    return folder_list_.size();
}

std::optional<std::u16string> CTmFileManage::listed_folder_name(std::size_t index) const {
    std::lock_guard lock(lists_mutex_);
    if (index >= folder_list_.size()) return std::nullopt;
    return std::u16string(folder_info_name(folder_list_[index].FolderName));
}

std::size_t CTmFileManage::listed_file_count() const {
    std::lock_guard lock(lists_mutex_);
    return file_list_.size();
}

void CTmFileManage::rename_listed_file(std::u16string_view old_name, std::u16string_view new_name) {
    constexpr std::size_t kRenamedNameUnits = 98;
    std::lock_guard lock(lists_mutex_);
    const auto entry = std::find_if(file_list_.begin(), file_list_.end(), [&](const _TmFileInfo_t& record) {
        return file_info_name(record.ProjectName) == old_name;
    });
    if (entry == file_list_.end()) return;
    _TmFileInfo_t record = *entry;
    (void)set_file_info_name(record.ProjectName, new_name.substr(0, kRenamedNameUnits));
    file_list_.erase(entry);
    file_list_.push_back(record);
}

std::optional<std::u16string> CTmFileManage::listed_file_name(std::size_t index) const {
    std::lock_guard lock(lists_mutex_);
    if (index >= file_list_.size()) return std::nullopt;
    return std::u16string(file_info_name(file_list_[index].ProjectName));
}
