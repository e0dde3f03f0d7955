#pragma once
// WriteBehind: hands a file that is being written from its start to the disk as it grows. Each
// call starts the writeback of what was written since the last one and waits for what lies
// more than `window` bytes behind the end. So the dirty pages of the file stay below the window:
// a writer beside a recording feeds the disk steadily instead of leaving gigabytes for it to
// catch up on at once, and a final sync is short. It costs throughput on a disk that alone
// would take larger bursts, so a writer uses it when another writer shares the disk.
//
// A file that cannot be written back this way (a pipe, a file system without the call) is left
// to the kernel.
//
// Thread-safety: none; the thread writing the file owns it.

#include "platform/fs/file.hpp"
#include "platform/status.hpp"

#include <cstdint>

namespace platform {

// Waits until bytes [begin, end) of `file` are on the disk (their data; sync() adds the
// metadata). Where the file cannot be written back this way nothing is waited for.
Status write_back(File& file, std::uint64_t begin, std::uint64_t end);

class WriteBehind {
public:
    static constexpr std::uint64_t kDefaultWindow = std::uint64_t{64} << 20;

    explicit WriteBehind(std::uint64_t window = kDefaultWindow) : window_(window) {}

    // The first `written` bytes of `file` are written.
    Status advance(File& file, std::uint64_t written);

private:
    std::uint64_t window_;
    std::uint64_t started_ = 0;  // writeback started below this
    std::uint64_t settled_ = 0;  // on the disk below this
};

}  // namespace platform
