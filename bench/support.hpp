#pragma once
// What the record-path and play-path benchmarks share: their command-line options, the drives and
// ports they run on, a bounded wait, and the session they drive with console commands.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "comlib/session/tamrel_com_mfc.hpp"
#include "platform/host/recording_host_window.hpp"
#include "tamrelapi/device_select.hpp"

namespace bench {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kBlock = 1'048'576;

// The options of a path benchmark, with the defaults of all but the folder, the size and the port
// offset, which each benchmark gives.
struct PathOptions {
    PathOptions(std::filesystem::path default_dir, std::uint64_t default_mib,
                int default_port_offset)
        : dir(std::move(default_dir)), mib(default_mib), port_offset(default_port_offset) {}

    std::filesystem::path dir;
    std::uint64_t mib;
    std::string paced;  // empty: unpaced
    int seconds = 60;
    unsigned file_seconds = 4;
    int port_offset;
};

// Whether a benchmark takes --file-seconds.
enum class FileSeconds { refused, taken };

// Reads --dir DIR, --mib N, --paced sim1|sim2, --seconds N, --port-offset N and, when taken,
// --file-seconds N into `o`. On an unknown option, a missing value, a count that is not above 0
// or another --paced, prints the usage line of `program` to standard error and returns false.
bool parse_path_options(int argc, char** argv, const char* program, FileSeconds file_seconds,
                        PathOptions& o);

// Creates the drives C, D and E under `dir`/drives and makes them the process's drives, with the
// ports moved by `port_offset` and bound to the loopback address. The drives' root, or nothing
// after saying on standard error that it failed.
std::optional<std::filesystem::path> set_up_drives_and_ports(const PathOptions& o);

// The gain lines ("$GAIN,...", one per recorded second) of the project file at `project` (a path
// on this machine); -1 when it cannot be read.
int gain_lines(const std::string& project);

// Polls `done` every millisecond until it holds (true) or `limit` has passed (false).
bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit);

// A session on a fresh simulated instrument, its window keeping what the session shows.
struct Session {
    platform::RecordingHostWindow window;
    std::unique_ptr<CTamrelComMFC> session;

    // Resets the instrument to `kind`, opens the device, runs `before_threads` (when given; its
    // failure fails the open), begins the threads and connects. On failure says so on standard
    // error.
    bool open(tamrel::api::DeviceKind kind, const std::function<bool()>& before_threads = {});
    // Types `line` and waits up to 120 s for the window to show `answer`.
    bool command(const std::u16string& line, const std::u16string& answer);
};

}  // namespace bench
