#pragma once
// FileReaper: deletes files on a thread of its own. Freeing a large file's blocks takes the file
// system about as long per gigabyte as writing a fraction of it (150 to 200 ms per GB measured
// on the benchmark's disk), so a recording of a minute at the top rate, or an event of three,
// takes seconds to delete: longer than the block queue can hold. The recorder's pop thread hands
// such files over here and goes on writing.
//
// Thread-safety: every member may be called from any thread; mutex_ guards the queue and the
// busy flag. The thread starts with the first file handed over and ends in the destructor, after
// the files still queued are deleted. A thread that cannot be started leaves the caller to
// delete the file itself.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

#include "platform/fs/drive_table.hpp"
#include "platform/sys/thread.hpp"

namespace comlib {

class FileReaper {
public:
    explicit FileReaper(const platform::DriveTable& drives) : drives_(drives) {}
    ~FileReaper();
    FileReaper(const FileReaper&) = delete;
    FileReaper& operator=(const FileReaper&) = delete;

    // Deletes the file at `windows_path` soon (at once, on the caller's thread, when no thread
    // can be had). A file that is not there is no failure.
    void delete_later(std::u16string windows_path);
    // Waits until every file handed over so far is deleted, at most `timeout`: true when it is.
    bool wait_idle(std::chrono::milliseconds timeout);

private:
    void run();

    const platform::DriveTable& drives_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::u16string> queue_;
    bool busy_ = false;  // a file is being deleted
    bool quit_ = false;
    platform::Thread thread_;
};

}  // namespace comlib
