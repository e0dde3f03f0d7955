/*
 * Writes one sample file unbuffered, copying unaligned pieces into two alternating 4 MiB stages
 * that a writer thread flushes, so the caller fills one stage while the other is on disk. write()
 * stages the data, hand_over() passes a full stage under mutex_, and wait_idle() waits before
 * open() and close(). reserve() must run first.
 */
#include "comlib/stream/staged_file_writer.hpp"

#include <algorithm>
#include <cstring>

namespace comlib {

StagedFileWriter::~StagedFileWriter() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (writer_.joinable()) writer_.join();
}

bool StagedFileWriter::reserve(const char* thread_name) {
    for (platform::AlignedBuffer& stage : stages_) {
        if (stage.size() == kStageBytes) continue;
        auto made = platform::AlignedBuffer::allocate(kStageBytes);
        if (!made) return false;
        stage = std::move(*made);
    }
    if (!writer_.joinable()) writer_ = platform::Thread::start_or_empty(thread_name, [this] { writer_loop(); });
    return writer_.joinable();
}

void StagedFileWriter::writer_loop() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return quit_ || handed_ >= 0; });
        // A stage still in hand is written before quitting, because the wait also returns while
        // handed_ is set.
        if (handed_ < 0) return;  // quit with nothing in hand
        const int stage = handed_;
        const std::size_t bytes = handed_bytes_;
        // The lock is dropped during the disk write, so hand_over() and the caller's copying are
        // not blocked.
        lock.unlock();
        const platform::Status written = file_.write(stages_[stage].data(), bytes);
        lock.lock();
        // Only the first error is kept; later ones are dropped.
        if (!written && error_) error_ = written;
        handed_ = -1;
        changed_.notify_all();
    }
}

platform::Status StagedFileWriter::hand_over(std::size_t bytes) {
    {
        std::unique_lock lock(mutex_);
        // At most one stage is in flight: the caller blocks here until the writer gives back the
        // previous one.
        changed_.wait(lock, [this] { return handed_ < 0; });
        if (!error_) return error_;
        handed_ = filling_;
        handed_bytes_ = bytes;
    }
    changed_.notify_all();
    filling_ ^= 1;
    staged_ = 0;
    return {};
}

platform::Status StagedFileWriter::wait_idle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return handed_ < 0; });
    return error_;
}

platform::Status StagedFileWriter::open(const std::string& posix_path, platform::UnbufferedWriter::Open how) {
    (void)wait_idle();
    {
        std::lock_guard lock(mutex_);
        error_ = platform::Status{};
    }
    staged_ = 0;
    direct_ = true;
    auto file = platform::UnbufferedWriter::open(posix_path, how);
    if (!file) return file.status();
    file_ = std::move(*file);
    return {};
}

platform::Status StagedFileWriter::write(const std::uint8_t* data, std::size_t bytes) {
    // Once any piece was staged, every later piece is staged too, so the file's bytes stay in
    // order.
    if (direct_ && platform::is_io_aligned(data) && platform::is_io_aligned(bytes)) return file_.write(data, bytes);
    direct_ = false;
    while (bytes > 0) {
        // With 3 MiB staged and 2 MiB to write, n is 1 MiB; that fills the stage, which is handed
        // over, and the rest starts the other stage.
        const std::size_t n = std::min(bytes, kStageBytes - staged_);
        std::memcpy(stages_[filling_].data() + staged_, data, n);
        staged_ += n;
        data += n;
        bytes -= n;
        if (staged_ == kStageBytes) {
            if (platform::Status handed = hand_over(kStageBytes); !handed) return handed;
        }
    }
    return {};
}

platform::Status StagedFileWriter::close(platform::CloseSync sync) {
    platform::Status result = wait_idle();
    if (staged_ > 0 && result) result = file_.write_tail(stages_[filling_].data(), staged_);
    staged_ = 0;
    const platform::Status closed = file_.close(sync);
    return result ? closed : result;
}

}  // namespace comlib
