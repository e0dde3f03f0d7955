#pragma once
// RingFileWriter: the sample file of the ring file being recorded, written past the page cache
// as a recording's is. A file switch falls on any sample, so the pieces the recorder hands over
// start and end anywhere; the writer gathers them in an aligned stage and writes whole stages
// unbuffered, and a piece that is aligned and whole while nothing is staged goes out directly.
// The file's last, partial stage goes out as the unbuffered writer's tail, so the file ends at
// exactly the bytes written.
//
// Thread-safety: none; the thread that holds the recording (the pop thread while it runs, else
// the mode controller's caller) opens, writes and closes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/fs/aligned_buffer.hpp"
#include "platform/fs/unbuffered_writer.hpp"
#include "platform/status.hpp"

namespace comlib {

class RingFileWriter {
public:
    static constexpr std::size_t kStageBytes = std::size_t{4} << 20;

    // The stage, once: false when the memory is not there.
    bool reserve();
    // Creates or truncates the file at `posix_path` for writing from its start.
    platform::Status open(const std::string& posix_path);
    bool is_open() const { return file_.is_open(); }
    platform::Status write(const std::uint8_t* data, std::size_t bytes);
    // Writes what is staged and closes; `sync` makes the data durable first.
    platform::Status close(platform::CloseSync sync);
    std::uint64_t bytes_written() const { return file_.bytes_written() + staged_; }
    int native_handle() const { return file_.native_handle(); }

private:
    platform::UnbufferedWriter file_;
    platform::AlignedBuffer stage_;
    std::size_t staged_ = 0;
};

}  // namespace comlib
