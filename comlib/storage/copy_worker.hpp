#pragma once
// CopyWorker: the file copy worker — the copy list, the one copy thread that works through it in
// order (copy_job.hpp does each request), the copy destination drive, and what the host hears:
// progress as packet 19/2 with the percentage, a status line and an error report when a copy
// fails. A completed or cancelled request ends with progress 100; a failed one does not.
//
// At most one copy thread runs. It ends when the list is empty; the next request starts a new
// one. A cancel discards the waiting requests and ends the copy in progress after its current
// piece; that copy's files are removed. A request added after a cancel is copied. The session's
// stop works as a cancel that also keeps any new copy from starting.
//
// Thread-safety: every member may be called from any thread (console, host, shut-down). The
// list, the running mark, the job in progress and the thread object are guarded by mutex_; the
// cancel count and the destination drive are atomics. Copying runs on the copy thread.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "comlib/core/host_lines.hpp"
#include "comlib/core/session_env.hpp"
#include "comlib/core/stop_signal.hpp"
#include "comlib/remote/link.hpp"
#include "comlib/storage/copy_job.hpp"
#include "comlib/storage/copy_request.hpp"
#include "platform/sys/thread.hpp"

namespace comlib {

class CopyWorker {
public:
    // True when a recording is writing the file at this Windows path now.
    using BeingRecorded = std::function<bool(const std::u16string&)>;
    // While a recording runs, how full its block queue is (0 to 1); nothing otherwise.
    using RecordingBacklog = std::function<std::optional<double>()>;
    // For tests: called on the copy thread after each piece of a sample file.
    using PieceObserver = std::function<void(std::uint64_t copied, std::uint64_t total)>;

    static constexpr unsigned kCancelWaitMs = 3000;
    // Large enough to copy at the disk's speed, small enough that a cancel is answered quickly.
    static constexpr std::size_t kPieceBytes = std::size_t{4} << 20;

    CopyWorker(const SessionEnv& env, const HostLines& lines, Link& link, StopSignal& stop,
               BeingRecorded being_recorded, RecordingBacklog recording_backlog);
    ~CopyWorker();
    CopyWorker(const CopyWorker&) = delete;
    CopyWorker& operator=(const CopyWorker&) = delete;

    // The drive new requests copy to (0 for A); E at first.
    unsigned destination_drive() const { return destination_.load(); }
    void set_destination_drive(unsigned drive) { destination_.store(drive); }

    // Empties the list (TmCopyFileListInit).
    void clear();
    // Appends a request; the thread is not started (TmCopyAddFileList).
    void add(const _TmCopyFileList_t& request);
    // Starts the copy thread unless one runs (CopyFileBeginThread).
    void begin();
    // Discards the list and ends the copy in progress, without waiting.
    void request_cancel();
    // The same, then waits up to 3 s for the cancelled copy to end (CopyFileCancelThread).
    void cancel();
    // Joins the copy thread, for shut-down after cancel().
    void join();

    bool running() const;
    std::size_t waiting() const;
    void set_piece_observer(PieceObserver observer);

private:
    class JobContext;
    void run();
    void report(const CopyOutcome& outcome);
    // Progress packet 19/2 with the percentage.
    void send_progress(std::uint32_t percent);

    const SessionEnv& env_;
    const HostLines& lines_;
    Link& link_;
    StopSignal& stop_;
    const BeingRecorded being_recorded_;
    const RecordingBacklog recording_backlog_;

    mutable std::mutex mutex_;
    std::condition_variable job_ended_;
    std::deque<_TmCopyFileList_t> list_;
    bool running_ = false;
    bool job_active_ = false;
    std::uint64_t job_cancel_count_ = 0;  // the cancel count when the job in progress was taken
    platform::Thread thread_;
    PieceObserver piece_observer_;
    std::atomic<std::uint64_t> cancels_{0};
    std::atomic<unsigned> destination_{TM_DRIVE_E};
};

}  // namespace comlib
