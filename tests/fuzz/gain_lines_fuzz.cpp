// Fuzz target: the per-second lines of a project file. The input is the whole project file; the
// first two bytes also give the number of seconds the header would promise. Every line is also
// handed to the line parser on its own. The tables must stay within their promise and hold only
// values a recording can carry.

#include <cmath>

#include "comlib/files/gain_lines.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

struct Folder {
    fuzz::DrivesFolder drives_folder;
    platform::DriveTable drives{drives_folder.root().string()};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Folder folder;
    const std::size_t seconds = size >= 2 ? static_cast<std::size_t>(data[0] | (data[1] << 8)) : 0;
    fuzz::write_file(folder.drives_folder.record_folder() / "g.wpj", data, size);
    auto tables = read_gain_lines(folder.drives, u"D:\\TamrelData\\Record\\g.wpj", seconds);
    if (tables) {
        fuzz::require(tables->gain.size() == tables->power.size());
        fuzz::require(tables->gain.size() <= seconds + 1);
        fuzz::require(tables->lines_to_max <= tables->gain.size());
        for (std::size_t i = 0; i < tables->gain.size(); ++i) {
            fuzz::require(std::isfinite(tables->gain[i]) && std::isfinite(tables->power[i]));
        }
    }

    const std::u16string text = fuzz::units_of(data, size);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        if (const auto line = parse_gain_line(std::u16string_view(text).substr(start, end - start))) {
            fuzz::require(std::isfinite(line->gain) && std::isfinite(line->power));
        }
        start = end + 1;
    }
    return 0;
}
