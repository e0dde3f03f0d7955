// Fuzz target: an NMEA log as the simulated GPS receiver replays it (TAMREL_SIM_GPS=FILE), the
// whole input being the file. Promises: a log is refused only when it has no line that is not
// blank; every second of an accepted log releases at least one line, only whole lines ended by
// CR LF, with no LF inside, and never more lines than the log has.

#include <algorithm>
#include <string>
#include <string_view>

#include "tamrelapi/sim/gps_log.hpp"
#include "tests/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto log = tamrel::sim::GpsLog::parse(text);
    // Blank lines are skipped, and a line's CR before its LF is its line end, so a log of CR and
    // LF only has no line; a lone CR elsewhere is part of a line.
    bool only_blank = true;
    for (std::string_view rest = text; !rest.empty() && only_blank;) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        only_blank = line.empty();
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    if (!log) {
        fuzz::require(only_blank);
        return 0;
    }
    fuzz::require(log->line_count() > 0);
    std::size_t cursor = 0;
    const std::size_t seconds = std::min<std::size_t>(log->line_count() + 1, 64);
    for (std::size_t s = 0; s < seconds; ++s) {
        const std::string released = log->release(cursor);
        fuzz::require(released.size() >= 2 && released.ends_with("\r\n"));
        std::size_t lines = 0;
        for (std::size_t at = 0; (at = released.find('\n', at)) != std::string::npos; ++at) {
            fuzz::require(at > 0 && released[at - 1] == '\r');
            ++lines;
        }
        fuzz::require(lines >= 1 && lines <= log->line_count());
        fuzz::require(cursor < log->line_count());
    }
    return 0;
}
