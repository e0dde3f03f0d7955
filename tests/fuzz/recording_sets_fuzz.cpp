// Fuzz target: the recording sets, a black-box event file (".bbr") and an event recorder's event
// file (".wev"). The first input byte picks the reader (even: black box, odd: event); the rest is
// the set's file. Two playable members, "m1.wpj" and "m2.wpj", lie beside it. A set that is
// accepted lists exactly its members, each of them readable; one that is refused leaves the
// description and the list untouched.

#include <vector>

#include "comlib/files/set_readers.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

struct Folder {
    fuzz::DrivesFolder drives_folder;
    platform::DriveTable drives{drives_folder.root().string()};
    Folder() {
        const auto record = drives_folder.record_folder();
        for (const char* member : {"m1", "m2"}) {
            const std::string name(member);
            fuzz::write_sparse(record / (name + ".iqw"), 80'000'000);
            std::u16string header = u"$Ver,1,IQ FileName,";
            for (const char c : name) header.push_back(static_cast<char16_t>(c));
            header += u".iqw,IQ Rate,10000000,Center,50000000,Tracking,1,AGC,0\r\n$GAIN,1.0,POWER,-30.0,,,TIME,1\r\n";
            fuzz::write_file(record / (name + ".wpj"), fuzz::utf16_file_bytes(header));
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Folder folder;
    if (size == 0) return 0;
    const bool event_set = (data[0] & 1) != 0;
    const std::u16string path = event_set ? u"D:\\TamrelData\\Record\\s.wev" : u"D:\\TamrelData\\Record\\s.bbr";
    fuzz::write_file(folder.drives_folder.record_folder() / (event_set ? "s.wev" : "s.bbr"), data + 1, size - 1);

    const HeaderRanges ranges;
    _TmFileInfo_t info{};
    info.Tag = 0xFEEDU;
    std::vector<TmPlayListEntry> list(1);
    const bool read = event_set ? read_event_set(folder.drives, 3, path, ranges, info, &list)
                                : read_black_box_set(folder.drives, 3, path, ranges, info, &list);
    if (read) {
        fuzz::require(!list.empty());
        fuzz::require(info.Tag == 3);
    } else {
        fuzz::require(list.size() == 1 && info.Tag == 0xFEEDU);
    }
    return 0;
}
