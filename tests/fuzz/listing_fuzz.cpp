// Fuzz target: the listing builders, over a folder whose entries come from the input. The input
// is a run of entries {name length (1 byte), name, content length (2 bytes, little-endian),
// content}; a name ending in ".dir" makes a folder, any other a file with that content. Names
// are made valid for the drive (no "/" and no NUL; "." and ".." left out). The folder is then
// listed for files and for sub-folders as the listing commands list it.

#include <string>

#include "comlib/files/file_manage.hpp"
#include "platform/fs/drive_table.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

constexpr std::size_t kMaxEntries = 24;

struct Folder {
    fuzz::DrivesFolder drives_folder;
    Folder() {
        if (!platform::set_process_drives_root(drives_folder.root().string()).ok()) std::abort();
    }
};

std::string valid_name(const std::uint8_t* bytes, std::size_t length) {
    std::string name(reinterpret_cast<const char*>(bytes), length);
    for (char& c : name) {
        if (c == '/' || c == '\0') c = '_';
    }
    if (name == "." || name == "..") name.clear();
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Folder folder;
    const auto listed = folder.drives_folder.root() / "D" / "list";
    std::error_code ignored;
    std::filesystem::remove_all(listed, ignored);
    fuzz::DrivesFolder::make(listed);

    std::size_t at = 0;
    for (std::size_t entry = 0; entry < kMaxEntries && at < size; ++entry) {
        const std::size_t name_length = data[at++];
        if (name_length == 0 || size - at < name_length) break;
        const std::string name = valid_name(data + at, name_length);
        at += name_length;
        std::size_t content_length = 0;
        if (size - at >= 2) {
            content_length = static_cast<std::size_t>(data[at] | (data[at + 1] << 8));
            at += 2;
        }
        if (content_length > size - at) content_length = size - at;
        if (name.empty()) {
            at += content_length;
            continue;
        }
        if (name.size() > 4 && name.ends_with(".dir")) {
            std::filesystem::create_directory(listed / name, ignored);
        } else {
            fuzz::write_file(listed / name, data + at, content_length);
        }
        at += content_length;
    }

    CTmFileManage& catalogue = tm_file_manage();
    if (catalogue.list_files(1, u"D:\\list") == 0) {
        for (const _TmFileInfo_t& info : catalogue.file_list()) fuzz::require(info.Tag == 1);
    }
    (void)catalogue.list_folders(2, u"D:\\list");
    (void)catalogue.list_folders(3, u"D:\\");
    return 0;
}
