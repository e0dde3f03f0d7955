/*
 * Keeps a file's dirty pages bounded by calling sync_file_range in two ways. write_back waits for
 * a byte range to reach the disk. WriteBehind::advance takes the file's growing length, starts
 * writeback of the new bytes and waits for whatever lies more than the window behind.
 */
#include "platform/fs/write_behind.hpp"

#include "platform/fs/fs_error.hpp"

#include <fcntl.h>

#include <cerrno>

namespace platform {
namespace {

// Writeback of [begin, end) of `fd`: started, or with the wait flags finished. 0 or errno.
int writeback(int fd, std::uint64_t begin, std::uint64_t end, unsigned flags) {
    if (end <= begin) return 0;
    int result = 0;
    do {
        result = ::sync_file_range(fd, static_cast<off64_t>(begin), static_cast<off64_t>(end - begin), flags);
    } while (result != 0 && errno == EINTR);
    // ESPIPE, EINVAL and ENOSYS count as success, so a pipe or a file system without the call is
    // left to the kernel; EINTR was retried above.
    return result == 0 || errno == ESPIPE || errno == EINVAL || errno == ENOSYS ? 0 : errno;
}

// Waits for writeback already under way on those pages, starts it for the dirty ones, then waits
// until all of it is done.
constexpr unsigned kFinish = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;

}  // namespace

Status write_back(File& file, std::uint64_t begin, std::uint64_t end) {
    if (int error = writeback(file.native_handle(), begin, end, kFinish); error != 0) {
        return fs_detail::errno_status(error, "write back", file.path());
    }
    return {};
}

Status WriteBehind::advance(File& file, std::uint64_t written) {
    const int fd = file.native_handle();
    int error = writeback(fd, started_, written, SYNC_FILE_RANGE_WRITE);
    if (written > started_) started_ = written;
    // Example with the 64 MiB window: at written = 100 MiB and settled_ = 0, bytes [0, 36 MiB) are
    // waited for and settled_ becomes 36 MiB.
    if (error == 0 && written > settled_ + window_) {
        error = writeback(fd, settled_, written - window_, kFinish);
        settled_ = written - window_;
    }
    if (error != 0) return fs_detail::errno_status(error, "write-behind", file.path());
    return {};
}

}  // namespace platform
