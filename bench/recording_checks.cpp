/*
 * Shared checks for the recording benchmarks: resolving drive paths, declaring drive D's capacity
 * and checking the files a recording left. scan_counter streams one file through the caller's
 * buffer, carrying a cut sample from one read to the next, and measures how far the counter runs
 * unbroken. cyclic_set_hash feeds the files in order, starting over at the first, into one
 * PlayHash until exactly the requested bytes are hashed. Both use one caller-owned buffer and open
 * and close every file themselves.
 */
#include "bench/recording_checks.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/fs/drive_table.hpp"
#include "tamrelapi/sim/play_hash.hpp"

namespace bench {

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

const char* verdict(bool passed) {
    return passed ? "PASS" : "FAIL";
}

std::string posix(const std::u16string& windows_path) {
    auto resolved = platform::process_drives().resolve(windows_path);
    return resolved.ok() ? resolved.value() : std::string();
}

bool declare_capacity(const std::filesystem::path& drives_root, std::uint64_t total,
                      std::uint64_t free) {
    std::ofstream file(drives_root / "D" / platform::DriveTable::capacity_file, std::ios::trunc);
    file << total << ' ' << free << '\n';
    file.close();
    // Checked after close(), so a failed open, a failed write or a failed flush all give false.
    return static_cast<bool>(file);
}

CounterScan scan_counter(const std::string& path, std::vector<std::uint32_t>& buffer) {
    CounterScan scan;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return scan;
    auto* bytes = reinterpret_cast<unsigned char*>(buffer.data());
    const std::size_t capacity = buffer.size() * 4;
    std::size_t carry = 0;  // bytes of a sample cut by the last read
    std::uint64_t samples = 0;
    std::uint32_t expected = 0;
    bool broken = false;
    bool failed = false;
    for (;;) {
        // Reading in behind the carried bytes puts the cut sample back together, so v[0] is always
        // sample number `samples` of the file.
        const ssize_t n = ::read(fd, bytes + carry, capacity - carry);
        if (n < 0) {
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        if (n == 0) break;
        scan.bytes += static_cast<std::uint64_t>(n);
        const std::size_t have = carry + static_cast<std::size_t>(n);
        const std::size_t whole = have / 4;
        const std::uint32_t* v = buffer.data();
        // Only the first read that holds a whole sample sets the starting value; later reads keep
        // following it.
        if (samples == 0 && whole > 0) {
            scan.first = v[0];
            expected = v[0];
        }
        // A break is looked for a stretch at a time (a loop the compiler vectorises), then
        // located sample by sample in the stretch that has it.
        constexpr std::size_t kStretch = 4096;
        for (std::size_t at = 0; at < whole && !broken; at += kStretch) {
            const std::size_t end = std::min(whole, at + kStretch);
            std::uint32_t differ = 0;
            for (std::size_t i = at; i < end; ++i)
                differ |= v[i] ^ (expected + static_cast<std::uint32_t>(i));
            if (differ == 0) continue;
            for (std::size_t i = at; i < end; ++i) {
                if (v[i] != expected + static_cast<std::uint32_t>(i)) {
                    // The break's index counts from the file's first sample, not from this read's
                    // buffer.
                    scan.run = samples + i;
                    broken = true;
                    break;
                }
            }
        }
        if (whole > 0) scan.last = v[whole - 1];
        expected += static_cast<std::uint32_t>(whole);
        samples += whole;
        // Example: 2 carried bytes plus 8 read make have = 10, whole = 2 and carry = 2, so the
        // last 2 bytes move to the front.
        carry = have - whole * 4;
        if (carry > 0) std::memmove(bytes, bytes + whole * 4, carry);
    }
    ::close(fd);
    scan.read = !failed;
    // With no break, run is every whole sample read, which is what continuous() compares against
    // bytes / 4.
    if (!broken) scan.run = samples;
    return scan;
}

std::optional<std::uint64_t> cyclic_set_hash(const std::vector<std::string>& files,
                                             std::uint64_t bytes,
                                             std::vector<std::uint32_t>& buffer) {
    tamrel::sim::PlayHash hash;
    auto* chunk = reinterpret_cast<unsigned char*>(buffer.data());
    const std::size_t capacity = buffer.size() * 4;
    while (bytes > 0) {
        // Counts the bytes of one pass over the whole set.
        std::uint64_t lap = 0;
        for (const std::string& path : files) {
            if (bytes == 0) break;
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return std::nullopt;
            while (bytes > 0) {
                const ssize_t n = ::read(
                    fd, chunk, static_cast<std::size_t>(std::min<std::uint64_t>(capacity, bytes)));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    ::close(fd);
                    return std::nullopt;
                }
                if (n == 0) break;
                hash.update(chunk, static_cast<std::size_t>(n));
                bytes -= static_cast<std::uint64_t>(n);
                lap += static_cast<std::uint64_t>(n);
            }
            ::close(fd);
        }
        // A pass that yields no bytes (an empty set, or files that are all empty) would otherwise
        // loop forever.
        if (lap == 0) return std::nullopt;
    }
    return hash.value();
}

bool sync_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The descriptor is closed even when fsync fails, and both results must succeed.
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

std::uint64_t size_of(const std::string& path) {
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

}  // namespace bench
