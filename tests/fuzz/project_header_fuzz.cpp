// Fuzz target: line 1 of a project file. The input is the whole project file as it lies on the
// drive (any bytes: a byte-order mark or none, any line ends); the sample files it may name
// ("a.iqw", two seconds at 10 MS/s, and "b.iqw", shorter than playable) lie beside it.
// An accepted header must describe something playable within the header ranges.

#include "comlib/files/project_header.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

struct Folder {
    fuzz::DrivesFolder drives_folder;
    platform::DriveTable drives{drives_folder.root().string()};
    Folder() {
        fuzz::write_sparse(drives_folder.record_folder() / "a.iqw", 80'000'000);
        fuzz::write_sparse(drives_folder.record_folder() / "b.iqw", 100);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Folder folder;
    fuzz::write_file(folder.drives_folder.record_folder() / "f.wpj", data, size);
    const HeaderRanges ranges;
    _TmFileInfo_t info{};
    if (parse_project_header(folder.drives, 7, u"D:\\TamrelData\\Record\\f.wpj", ranges, info)) {
        fuzz::require(info.IQRate >= ranges.iq_rate_min && info.IQRate <= ranges.iq_rate_max);
        fuzz::require(info.CenterFreq >= ranges.centre_min && info.CenterFreq <= ranges.centre_max);
        fuzz::require(info.AGC == 0 || info.AGC == 1);
        fuzz::require(info.SampleSize == 80'000'000);
        fuzz::require(info.Tag == 7);
    }
    return 0;
}
