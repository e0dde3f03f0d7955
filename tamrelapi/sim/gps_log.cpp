/*
 * Loads an NMEA log file into memory, splits it into lines with their RMC marks, and hands out one
 * second of it at a time. read_file reads the whole file in 64 KiB chunks, retries reads a signal
 * interrupts, and stops at kMaxBytes. parse splits the text into lines, and load_gps_log chains
 * the two steps into a log that is shared and never changed. release walks a caller's cursor
 * through the lines.
 */
#include "tamrelapi/sim/gps_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tamrel::sim {
namespace {

using platform::Errc;
using platform::Status;

bool is_rmc(std::string_view line) {
    // The size check keeps substr(3, 3) in range; characters 1 and 2 hold the talker, so both
    // "$GPRMC,…" and "$GNRMC,…" match.
    return line.size() >= 6 && line[0] == '$' && line.substr(3, 3) == "RMC";
}

Status cannot_read(const std::string& path, int err) {
    return Status(Errc::io_error, "cannot read \"" + path + "\": " + std::strerror(err), err);
}

// The whole file, or the reason it cannot be had.
platform::Result<std::string> read_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return cannot_read(path, errno);
    std::string text;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // errno is saved first because close may overwrite it.
            const int err = errno;
            (void)::close(fd);
            return cannot_read(path, err);
        }
        if (got == 0) break;
        // The check comes before the append, so the text never grows past kMaxBytes; a file of
        // exactly kMaxBytes is accepted.
        if (text.size() + static_cast<std::size_t>(got) > GpsLog::kMaxBytes) {
            (void)::close(fd);
            return Status(Errc::invalid_argument,
                          "\"" + path + "\" is larger than 16 MiB: not an NMEA log");
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    if (::close(fd) != 0) return cannot_read(path, errno);
    return text;
}

}  // namespace

platform::Result<GpsLog> GpsLog::parse(std::string_view text) {
    GpsLog log;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // With no LF left, the rest is the last line and is consumed whole; otherwise end + 1 also
        // drops the LF.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Only one trailing CR is removed, so CR LF and LF files give the same lines.
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) continue;
        log.lines_.push_back({std::string(line), is_rmc(line)});
    }
    if (log.lines_.empty()) return Status(Errc::invalid_argument, "holds no sentences");
    return log;
}

std::string GpsLog::release(std::size_t& cursor) const {
    std::string text;
    if (cursor >= lines_.size()) cursor = 0;
    // The bound stops a log without RMC lines after one round. Example: lines G, R, G2 with cursor
    // 2 release "G2", "G" and "R", and the cursor ends at 2.
    for (std::size_t taken = 0; taken < lines_.size(); ++taken) {
        const Line& line = lines_[cursor];
        text += line.text;
        text += "\r\n";
        cursor = (cursor + 1) % lines_.size();
        if (line.rmc) break;
    }
    return text;
}

platform::Result<std::shared_ptr<const GpsLog>> load_gps_log(const std::string& path) {
    auto text = read_file(path);
    if (!text) return text.status();
    auto log = GpsLog::parse(*text);
    // The path is put in front of parse's message, for example "\"x.log\" holds no sentences".
    if (!log) return Status(Errc::invalid_argument, "\"" + path + "\" " + log.status().message());
    return std::make_shared<const GpsLog>(std::move(*log));
}

}  // namespace tamrel::sim
