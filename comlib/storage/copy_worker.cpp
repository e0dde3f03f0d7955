// The copy list and the copy thread.

#include "comlib/storage/copy_worker.hpp"

#include <chrono>

#include "platform/text/format.hpp"

namespace comlib {

// What a job of the copy thread sees: whether a cancel came after it was taken, and where its
// progress goes.
class CopyWorker::JobContext final : public CopyContext {
public:
    JobContext(CopyWorker& worker, std::uint64_t cancel_count, PieceObserver observer)
        : worker_(worker), cancel_count_(cancel_count), observer_(std::move(observer)) {}

    // A job taken when cancels_ was 3 stays uncancelled until a request_cancel raises it to 4, or
    // until the session's stop is requested.
    bool cancelled() const override {
        return worker_.cancels_.load() != cancel_count_ || worker_.stop_.requested();
    }
    void progress(std::uint32_t percent) override { worker_.send_progress(percent); }
    bool being_recorded(const std::u16string& windows_path) const override {
        // Without a being_recorded callback, no file counts as being recorded.
        return worker_.being_recorded_ && worker_.being_recorded_(windows_path);
    }
    std::optional<double> recording_backlog() const override {
        // Without a backlog callback, the copy neither writes behind nor waits for a recording.
        return worker_.recording_backlog_ ? worker_.recording_backlog_() : std::nullopt;
    }
    // The pause returns early when the stop is requested, and whether it did is ignored, because
    // the copy checks cancelled() right after pausing.
    void pause(unsigned ms) override { (void)worker_.stop_.idle_for(ms); }
    void after_piece(std::uint64_t copied, std::uint64_t total) override {
        if (observer_) observer_(copied, total);
    }

private:
    CopyWorker& worker_;
    const std::uint64_t cancel_count_;
    const PieceObserver observer_;
};

CopyWorker::CopyWorker(const SessionEnv& env, const HostLines& lines, Link& link, StopSignal& stop,
                       BeingRecorded being_recorded, RecordingBacklog recording_backlog)
    : env_(env),
      lines_(lines),
      link_(link),
      stop_(stop),
      being_recorded_(std::move(being_recorded)),
      recording_backlog_(std::move(recording_backlog)) {}

CopyWorker::~CopyWorker() {
    // The running job is told to cancel and waited for a bounded time before the thread is joined.
    cancel();
    join();
}

void CopyWorker::clear() {
    std::lock_guard lock(mutex_);
    list_.clear();
}

void CopyWorker::add(const _TmCopyFileList_t& request) {
    std::lock_guard lock(mutex_);
    list_.push_back(request);
}

void CopyWorker::begin() {
    std::lock_guard lock(mutex_);
    if (running_ || stop_.requested()) return;  // no new copy once the session is stopping
    // A thread that ended is joined before the next one starts: it has left its loop already.
    if (thread_.joinable()) thread_.join();
    running_ = true;
    // running_ is set before the thread starts so that a second begin cannot start another thread;
    // run() clears it when the list is empty.
    thread_ = platform::Thread::start_or_empty("tm-copy", [this] { run(); });
    if (!thread_.joinable()) {
        running_ = false;
        lines_.status(u"Copy thread start failed");
    }
}

void CopyWorker::request_cancel() {
    std::lock_guard lock(mutex_);
    // Raising the count cancels the job in progress, and clearing the list drops every request
    // still waiting.
    cancels_.fetch_add(1);
    list_.clear();
}

void CopyWorker::cancel() {
    request_cancel();
    std::unique_lock lock(mutex_);
    const std::uint64_t cancelled_before = cancels_.load();
    // The thread is never killed: a copy still writing after the wait ends at its next piece.
    (void)job_ended_.wait_for(lock, std::chrono::milliseconds(kCancelWaitMs), [&] {
        // The wait ends when the thread has finished, when no job is running, or when the thread
        // has already taken a job whose snapshot includes this cancel.
        return !running_ || !job_active_ || job_cancel_count_ >= cancelled_before;
    });
}

void CopyWorker::join() {
    platform::Thread thread;
    {
        std::lock_guard lock(mutex_);
        // The thread is moved out under the lock and joined outside it, because run() needs the
        // mutex to finish.
        thread = std::move(thread_);
    }
    thread.join();
}

bool CopyWorker::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

std::size_t CopyWorker::waiting() const {
    std::lock_guard lock(mutex_);
    return list_.size();
}

void CopyWorker::set_piece_observer(PieceObserver observer) {
    std::lock_guard lock(mutex_);
    piece_observer_ = std::move(observer);
}

void CopyWorker::run() {
    for (;;) {
        _TmCopyFileList_t request;
        std::uint64_t cancel_count = 0;
        PieceObserver observer;
        {
            std::lock_guard lock(mutex_);
            // Once the session is stopping, the waiting requests are dropped and the thread ends.
            if (stop_.requested()) list_.clear();
            if (list_.empty()) {
                // Clearing running_ here, under the lock, lets begin start a new thread for
                // requests added after this point.
                running_ = false;
                job_active_ = false;
                job_ended_.notify_all();
                return;
            }
            // The request, the cancel snapshot and the observer are taken under the lock so that
            // the job itself runs without it; a new observer applies from the next job.
            request = std::move(list_.front());
            list_.pop_front();
            cancel_count = cancels_.load();
            job_active_ = true;
            job_cancel_count_ = cancel_count;
            observer = piece_observer_;
        }
        JobContext context(*this, cancel_count, std::move(observer));
        report(run_copy_job(*env_.drives, request, context, kPieceBytes));
        std::lock_guard lock(mutex_);
        // Marking the job ended wakes a cancel() that is waiting on it.
        job_active_ = false;
        job_ended_.notify_all();
    }
}

void CopyWorker::send_progress(std::uint32_t percent) {
    // The percent goes to the host as its four raw bytes.
    link_.to_host(TM_CMD_COPYSRCFILE, TM_RW_ACK, sizeof percent, &percent);
}

void CopyWorker::report(const CopyOutcome& outcome) {
    constexpr std::uint32_t kEnded = 100;
    switch (outcome.kind) {
    case CopyOutcome::Kind::done:
        // Done and cancelled both end with progress 100, while a failure sends an error report
        // with the job's status code instead.
        send_progress(kEnded);
        lines_.status(u"Copy:Ok(" + outcome.text + u")");
        break;
    case CopyOutcome::Kind::cancelled:
        send_progress(kEnded);
        lines_.status(u"Copy:Cancel");
        break;
    case CopyOutcome::Kind::failed:
        lines_.status(u"Copy:Fail(" + outcome.text + u")");
        link_.error_report(outcome.status);
        break;
    }
}

}  // namespace comlib
