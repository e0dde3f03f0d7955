/*
 * Deletes handed-over files on one thread that is started lazily. delete_later queues a path under
 * mutex_ and wakes run, which takes one path at a time, sets busy_ and deletes it with the lock
 * released. wait_idle watches for an empty queue with busy_ clear. The destructor sets quit_ and
 * joins, and run returns only once the queue is empty.
 */
#include "comlib/events/file_reaper.hpp"

#include "comlib/core/log_status.hpp"
#include "platform/fs/file_ops.hpp"

namespace comlib {

FileReaper::~FileReaper() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void FileReaper::delete_later(std::u16string windows_path) {
    {
        std::lock_guard lock(mutex_);
        // The thread is started under the lock, so two callers cannot both start one. When the
        // start fails, the code falls through and deletes the file outside the lock, on the
        // caller's thread.
        if (!thread_.joinable()) thread_ = platform::Thread::start_or_empty("tm-evt-delete", [this] { run(); });
        if (thread_.joinable()) {
            queue_.push_back(std::move(windows_path));
            changed_.notify_all();
            return;
        }
    }
    (void)platform::delete_file(drives_, windows_path);
}

bool FileReaper::wait_idle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return queue_.empty() && !busy_; });
}

void FileReaper::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return quit_ || !queue_.empty(); });
        if (queue_.empty()) return;  // quit, with every file deleted
        const std::u16string path = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // Released so that delete_later and wait_idle are not held up for the seconds a large
        // delete can take.
        lock.unlock();
        const platform::Status deleted = platform::delete_file(drives_, path);
        if (!deleted && deleted.code() != platform::Errc::not_found) (void)log_status("event recorder delete", deleted, 0);
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace comlib
