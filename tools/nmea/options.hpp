#pragma once
// The command line of tamrel-nmea: where the stream goes (standard output, a file, or a
// pseudo-terminal it creates), how many seconds, the position, and for tests and reproducible logs
// the time of the first second and the length of one second.
//
// Thread-safety: plain values; parse once at start-up.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/nmea/nmea_writer.hpp"
#include "platform/status.hpp"

namespace tamrel::nmea_tool {

inline constexpr std::uint64_t kMostSeconds = 1'000'000;
inline constexpr int kMostTickMs = 60'000;

enum class Target { standard_output, file, pty };

struct NmeaOptions {
    Target target = Target::standard_output;
    std::string path;                            // the file of Target::file
    std::optional<std::uint64_t> seconds;        // none: until SIGINT or SIGTERM
    platform::nmea::Position position = platform::nmea::kDefaultPosition;
    std::optional<std::chrono::sys_seconds> start;  // none: the current UTC second
    std::chrono::milliseconds tick{1000};        // wall time of one second of the stream
    bool help = false;

    // Whether the stream is written one second per second (else all at once).
    bool paced() const { return target == Target::pty || !seconds.has_value(); }
};

// Parses argv[1..]. A bad option or value is refused with Errc::invalid_argument and a one-line
// message naming it.
platform::Result<NmeaOptions> parse_nmea_options(const std::vector<std::string>& args);

// "2026-06-15T08:30:15Z" as a UTC second; refused unless exactly that form and a valid time of
// the years 1970 to 2199.
platform::Result<std::chrono::sys_seconds> parse_start_time(const std::string& text);

// The full help text.
std::string nmea_usage();

}  // namespace tamrel::nmea_tool
