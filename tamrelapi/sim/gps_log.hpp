#pragma once
// An NMEA log for the simulated GPS receiver to replay: the file's lines, read once, and which of
// them are recommended-minimum sentences ("$..RMC", any talker). A receiver sends one RMC per
// second, so a replay releases, each second, the lines from where it stopped up to and including
// the next RMC line, going round to the start at the end of the file.
//
// Lines end with LF or CR LF in the file and are sent with CR LF; blank lines are skipped; other
// lines are sent as they are, whatever they hold, as a receiver's serial line would carry them.
//
// Thread-safety: a loaded log is immutable; any thread may read it. A cursor belongs to its user.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.hpp"

namespace tamrel::sim {

class GpsLog {
public:
    // The largest log read, so a wrong path (a device, a disk image) cannot take all memory.
    static constexpr std::size_t kMaxBytes = std::size_t{16} << 20;

    // The lines of `text`; refused (invalid_argument) when it has no line that is not blank.
    static platform::Result<GpsLog> parse(std::string_view text);

    // The text of one second from `cursor` (an index into the lines, 0 at the start): the lines up
    // to and including the next RMC line, each with CR LF, going round at the end; when the log
    // has no RMC line at all, one whole round. Moves `cursor` past them.
    std::string release(std::size_t& cursor) const;

    std::size_t line_count() const { return lines_.size(); }

private:
    struct Line {
        std::string text;  // without its line end
        bool rmc = false;
    };
    std::vector<Line> lines_;
};

// The log in the file at `path`; refused naming the path and the reason (cannot be opened or
// read, larger than GpsLog::kMaxBytes, or no sentences).
platform::Result<std::shared_ptr<const GpsLog>> load_gps_log(const std::string& path);

}  // namespace tamrel::sim
