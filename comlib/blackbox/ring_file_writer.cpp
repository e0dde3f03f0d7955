/*
 * Writes a ring file's samples through an unbuffered file. Pieces that are not aligned are
 * collected in a 4 MiB aligned stage and flushed whole; reserve() must supply that stage before
 * write() needs it.
 */
#include "comlib/blackbox/ring_file_writer.hpp"

#include <algorithm>
#include <cstring>

namespace comlib {

bool RingFileWriter::reserve() {
    // Already reserved: the stage is kept across files and allocated only once.
    if (stage_.size() == kStageBytes) return true;
    auto stage = platform::AlignedBuffer::allocate(kStageBytes);
    if (!stage) return false;
    stage_ = std::move(*stage);
    return true;
}

platform::Status RingFileWriter::open(const std::string& posix_path) {
    staged_ = 0;
    auto file = platform::UnbufferedWriter::open(posix_path, platform::UnbufferedWriter::Open::create_or_truncate);
    if (!file) return file.status();
    file_ = std::move(*file);
    return {};
}

platform::Status RingFileWriter::write(const std::uint8_t* data, std::size_t bytes) {
    // A piece goes out directly only while nothing is staged, because writing around staged bytes
    // would put them out of order in the file.
    if (staged_ == 0 && platform::is_io_aligned(data) && platform::is_io_aligned(bytes)) {
        return file_.write(data, bytes);
    }
    while (bytes > 0) {
        const std::size_t n = std::min(bytes, kStageBytes - staged_);
        std::memcpy(stage_.data() + staged_, data, n);
        staged_ += n;
        data += n;
        bytes -= n;
        if (staged_ == kStageBytes) {
            staged_ = 0;
            // The stage is emptied before the write, so on failure its bytes are dropped and the
            // rest of the piece is never taken.
            if (platform::Status written = file_.write(stage_.data(), kStageBytes); !written) return written;
        }
    }
    return {};
}

platform::Status RingFileWriter::close(platform::CloseSync sync) {
    platform::Status result;
    if (staged_ > 0) {
        result = file_.write_tail(stage_.data(), staged_);
        staged_ = 0;
    }
    const platform::Status closed = file_.close(sync);
    return result ? closed : result;
}

}  // namespace comlib
