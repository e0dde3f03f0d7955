/*
 * Copies one open file into another piece by piece, at first through copy_file_range. When that
 * call cannot copy between this pair before any byte has moved, it switches to read and write
 * through a buffer for the rest of the copy. After every piece, including the final empty one at
 * the end of the source, the callback gets the running total and the piece size and may stop the
 * copy. The result holds the bytes copied and whether the callback stopped it.
 */
#include "platform/fs/piece_copy.hpp"

#include "platform/fs/fs_error.hpp"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {
namespace {

// One piece through the kernel: the bytes copied (0 at the end), or -1 with errno when the call
// cannot copy between these two files at all (then nothing was copied).
ssize_t kernel_piece(int from, int to, std::size_t bytes) {
    for (;;) {
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, bytes, 0);
        // An interrupted call is retried; any other result, with its errno, goes back to the
        // caller.
        if (n >= 0 || errno != EINTR) return n;
    }
}

// The errors that mean the kernel cannot copy between these two files, as opposed to a real I/O
// failure.
bool kernel_copy_unavailable(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF;
}

}  // namespace

Result<PieceCopyResult> copy_in_pieces(File& from, File& to, std::size_t piece_bytes,
                                       const PieceCallback& after_piece) {
    if (piece_bytes == 0) return fs_detail::path_status(Errc::invalid_argument, "copy", to.path(), "a piece of 0 bytes");
    PieceCopyResult result;
    bool through_kernel = true;
    std::vector<unsigned char> buffer;
    for (;;) {
        std::size_t piece = 0;
        if (through_kernel) {
            const ssize_t n = kernel_piece(from.native_handle(), to.native_handle(), piece_bytes);
            if (n < 0) {
                const int error = errno;
                // Switching methods is allowed only before anything was copied; a failure after
                // that is returned as an error.
                if (!kernel_copy_unavailable(error) || result.copied != 0) {
                    return fs_detail::errno_status(error, "copy", to.path());
                }
                through_kernel = false;  // this pair of files: through the buffer from now on
                continue;
            }
            piece = static_cast<std::size_t>(n);
        } else {
            // The buffer is allocated once, on the first buffered piece, and only when the kernel
            // path was given up.
            if (buffer.empty()) buffer.resize(piece_bytes);
            auto read = from.read(buffer.data(), buffer.size());
            if (!read) return read.status();
            piece = *read;
            if (piece != 0) {
                if (Status written = to.write_all(buffer.data(), piece); !written) return written;
            }
        }
        result.copied += piece;
        // The callback is called before the end check, so it also sees the final zero-byte piece;
        // a stop verdict on that piece leaves `stopped` false.
        const PieceVerdict verdict = after_piece ? after_piece(result.copied, piece) : PieceVerdict::go_on;
        if (piece == 0) return result;
        if (verdict == PieceVerdict::stop) {
            result.stopped = true;
            return result;
        }
    }
}

}  // namespace platform
