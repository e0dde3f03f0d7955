#pragma once
// What the benchmarks that check recordings sample by sample share (the black-box and the
// event-recording benchmarks): the record drive's declared capacity, the counter a recording of
// counter content must hold, the hash a play of a set of files must give, and small file helpers.
//
// The simulated board's counter content makes sample n the 32-bit value n; the second generation
// drops the first block of every capture run, so its recordings start at sample 262,144. Files
// are read in large chunks into a buffer the caller owns (kReadSamples samples, 64 MiB), so that
// gigabytes of recordings are checked at the disk's speed.
//
// Thread-safety: free functions without state; a buffer serves one call at a time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/support.hpp"

namespace bench {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr std::uint32_t kSecondFirstSample =
    262'144;                                          // the second generation drops the first block
constexpr std::size_t kReadSamples = 16 * 1'048'576;  // 64 MiB per read

double seconds_since(Clock::time_point start);
const char* verdict(bool passed);

// The path on this machine of a path on the process's drives; empty when it does not resolve.
std::string posix(const std::u16string& windows_path);

// Declares drive D's capacity under `drives_root` (its ".capacity" file): `total` bytes, `free`
// of them free. False when the file cannot be written.
bool declare_capacity(const std::filesystem::path& drives_root, std::uint64_t total,
                      std::uint64_t free);

// What one file holds when it should hold a counter.
struct CounterScan {
    bool read = false;  // the file was read to its end
    std::uint64_t bytes = 0;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::uint64_t run = 0;  // samples from the first up to the first break (all when none)
    bool continuous() const { return read && bytes % 4 == 0 && run == bytes / 4; }
};

// Reads `path` in large chunks and follows the counter from its first sample (the 32-bit wrap
// is no break).
CounterScan scan_counter(const std::string& path, std::vector<std::uint32_t>& buffer);

// The PlayHash of `files` joined and cycled for exactly `bytes` bytes, as a player repeating the
// set hands it on; empty when a file cannot be read or the set is empty.
std::optional<std::uint64_t> cyclic_set_hash(const std::vector<std::string>& files,
                                             std::uint64_t bytes,
                                             std::vector<std::uint32_t>& buffer);

bool sync_file(const std::string& path);
// The size of `path`, 0 when it cannot be read.
std::uint64_t size_of(const std::string& path);

}  // namespace bench
