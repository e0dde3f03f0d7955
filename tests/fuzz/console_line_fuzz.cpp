// Fuzz target: console lines through the command word scanner and the command handlers, on a
// session with the simulated second-generation instrument opened. The input is UTF-16LE text;
// each line of it (at most 16 lines of 1,024 units) runs as the console thread would run it.
// A mode an input started is stopped after it. Commands that delete or rename files or start writing to the drives are left out: a run of
// hours must not fill the disk, and the seed recording must stay for the play commands.

#include <array>
#include <string_view>

#include "comlib/console/command_line.hpp"
#include "tests/fuzz/fuzz_session.hpp"

namespace {

constexpr std::size_t kMaxLines = 16;
constexpr std::size_t kMaxLineUnits = 1024;

constexpr std::array<std::u16string_view, 12> kLeftOut = {
    u"record",       u"t2record",     u"bbrrecord",     u"t2bbrrecord",   u"evtrecord",   u"evtgen",
    u"deletefile",   u"deletefileex", u"renamesrcfile", u"renamedstfile", u"copysrcfile", u"copydstdrive"};

bool left_out(std::u16string_view line) {
    const std::u16string_view word = split_command_word(line).word;
    for (const std::u16string_view name : kLeftOut) {
        if (word == name) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::FuzzSession fuzz_session(true);
    const std::u16string text = fuzz::units_of(data, size);
    std::size_t start = 0;
    for (std::size_t lines = 0; lines < kMaxLines && start <= text.size(); ++lines) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        std::u16string line = text.substr(start, std::min(end - start, kMaxLineUnits));
        start = end + 1;
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        if (line.empty() || left_out(line)) continue;
        fuzz_session.parts().console.execute(line);
    }
    // Each input starts from idle: what one input started does not run on under the next.
    fuzz_session.parts().modes.stop_current();
    return 0;
}
