#pragma once
// copy_in_pieces: copies an open file's contents from its current position to its end into
// another open file, one piece at a time, and asks the caller after every piece whether to go
// on. The kernel copies the bytes where it can (copy_file_range, no trip through user space);
// where it cannot (another file system type, a file system without the call) the same pieces
// go through a buffer. Either way a piece is at most `piece_bytes`, so a caller that stops
// between pieces is answered within one piece's time.
//
// Thread-safety: a free function; the two files belong to the calling thread.

#include "platform/fs/file.hpp"
#include "platform/status.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

// What the caller says after each piece.
enum class PieceVerdict { go_on, stop };

// Called after each piece with the count of bytes copied so far (0 after the final, empty read,
// which is reported too: the end of the file is a piece of its own).
using PieceCallback = std::function<PieceVerdict(std::uint64_t copied, std::size_t piece)>;

struct PieceCopyResult {
    std::uint64_t copied = 0;
    bool stopped = false;  // the callback said stop before the end of the file
};

// Fails with the first read or write error; what was written stays (the caller removes it).
Result<PieceCopyResult> copy_in_pieces(File& from, File& to, std::size_t piece_bytes,
                                       const PieceCallback& after_piece);

}  // namespace platform
