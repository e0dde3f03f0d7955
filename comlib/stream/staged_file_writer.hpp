#pragma once
// StagedFileWriter: a sample file written past the page cache as a recording's is, for the
// recorders that cut their files at second boundaries (the black-box ring, the event recorder).
// A cut falls on any sample, so after one the file's offsets no longer line up with the ring's
// blocks and the pieces must be copied into aligned stages before an unbuffered write. Two
// stages take turns: the recorder's thread fills one while the writer thread writes the other,
// so the copy costs no disk time. Until the first piece that needs a stage, aligned whole pieces
// go out directly, as a recording's blocks do. The file's last, partial stage goes out as the
// unbuffered writer's tail, so the file ends at exactly the bytes written.
//
// Thread-safety: open(), write() and close() are for the one thread that holds the recording
// (the pop thread while it runs, else the mode controller's caller). The writer thread takes a
// full stage and the file from it under mutex_ and gives them back when the write is done;
// close() and open() wait for that. A write error is kept and returned by the next write() or
// close(). The writer thread lives from reserve() to the destructor.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/fs/aligned_buffer.hpp"
#include "platform/fs/unbuffered_writer.hpp"
#include "platform/status.hpp"
#include "platform/sys/thread.hpp"

namespace comlib {

class StagedFileWriter {
public:
    static constexpr std::size_t kStageBytes = std::size_t{4} << 20;

    StagedFileWriter() = default;
    ~StagedFileWriter();
    StagedFileWriter(const StagedFileWriter&) = delete;
    StagedFileWriter& operator=(const StagedFileWriter&) = delete;

    // The two stages and the writer thread (named `thread_name`), once: false when either
    // cannot be had.
    bool reserve(const char* thread_name);
    // Opens the file at `posix_path` for writing from its start: created or truncated, or with
    // Open::existing one that must already be there (made exclusively by the caller).
    platform::Status open(const std::string& posix_path,
                          platform::UnbufferedWriter::Open how = platform::UnbufferedWriter::Open::create_or_truncate);
    bool is_open() const { return file_.is_open(); }
    platform::Status write(const std::uint8_t* data, std::size_t bytes);
    // Writes what is staged and closes; `sync` makes the data durable first.
    platform::Status close(platform::CloseSync sync);
    int native_handle() const { return file_.native_handle(); }

private:
    void writer_loop();
    // Gives the filling stage (`bytes` of it) to the writer and goes on in the other stage.
    platform::Status hand_over(std::size_t bytes);
    // Waits until the writer has nothing in hand; the first error it met.
    platform::Status wait_idle();

    platform::UnbufferedWriter file_;
    platform::AlignedBuffer stages_[2];
    // The recorder's thread only.
    int filling_ = 0;
    std::size_t staged_ = 0;
    bool direct_ = true;  // nothing of this file went through a stage yet

    std::mutex mutex_;
    std::condition_variable changed_;
    int handed_ = -1;  // the stage the writer holds, -1 none (mutex_)
    std::size_t handed_bytes_ = 0;
    bool quit_ = false;
    platform::Status error_;
    platform::Thread writer_;
};

}  // namespace comlib
