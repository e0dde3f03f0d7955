/*
 * Every public call takes the one mutex, first brings paced production up to now through
 * produce_locked(), changes its state, and notifies changed_ only after the lock is released.
 * Production appends stream positions to the FIFO deque as Pieces, merging a Piece with the one
 * before it when they are contiguous. A read waits in wait_for_bytes_locked(), takes Pieces with
 * take_locked(), and fills the caller's buffer after unlocking. Each start, stop and reset bumps
 * epoch_, which ends any read still waiting on the run it began in.
 */
#include "tamrelapi/sim/capture_source.hpp"

#include <algorithm>

#include "tamrelapi/sim/pacing_clock.hpp"
#include "tamrelapi/status.hpp"

namespace tamrel::sim {
namespace {

constexpr std::uint64_t kSampleBytes = 4;

// Rounds up to whole samples: 0 bytes need 0 samples, 5 bytes need 2, 8 bytes need 2.
std::uint64_t samples_covering(std::uint64_t bytes) {
    return (bytes + kSampleBytes - 1) / kSampleBytes;
}

}  // namespace

// table_ is left as it is; begin_run_locked(false, 0) empties the run and bumps epoch_. This is
// the only place overflows_total_ and the run limit are cleared.
void CaptureSource::reset(api::CapturePacing pacing, std::uint64_t seed) {
    {
        std::lock_guard lock(mutex_);
        pacing_ = pacing;
        seed_ = seed;
        content_ = CaptureContent::signal;
        constant_i_ = 0;
        constant_q_ = 0;
        input_dbm_ = default_input_level_dbm;
        capacity_ = default_fifo_capacity;
        run_limit_samples_.reset();
        overflows_total_ = 0;
        begin_run_locked(false, 0);
    }
    changed_.notify_all();
}

void CaptureSource::start(unsigned rate) {
    {
        std::lock_guard lock(mutex_);
        begin_run_locked(true, rate);
    }
    changed_.notify_all();
}

// base_time_ is set to now so that paced production counts from this call, and produced_ = 0
// restarts stream positions at byte 0. overflows_total_ is not touched, so it keeps counting
// across runs.
void CaptureSource::begin_run_locked(bool running, unsigned rate) {
    running_ = running;
    ++epoch_;  // ends the reads waiting on the previous run
    rate_ = rate;
    base_time_ = Clock::now();
    base_samples_ = 0;
    produced_ = 0;
    fifo_.clear();
    waiting_ = 0;
    delivered_ = 0;
    lost_ = 0;
    discarded_ = 0;
    overflows_ = 0;
    overflowing_ = false;
}

void CaptureSource::stop() {
    {
        std::lock_guard lock(mutex_);
        // This must come before running_ = false, because produce_locked() does nothing while
        // stopped; otherwise samples due since the last look would never be counted.
        produce_locked(Clock::now());  // what the run produced up to now still counts
        running_ = false;
        ++epoch_;
    }
    changed_.notify_all();
}

void CaptureSource::fifo_reset() {
    {
        std::lock_guard lock(mutex_);
        // Producing first puts the bytes due up to now into waiting_, so they are counted as
        // discarded here rather than turning up later in the emptied FIFO.
        produce_locked(Clock::now());
        discarded_ += waiting_;
        fifo_.clear();
        waiting_ = 0;
        overflowing_ = false;  // there is room again
    }
    changed_.notify_all();  // a waiting reader needs more than it thought
}

unsigned CaptureSource::read(void* buffer, unsigned length, unsigned& transferred,
                             const SignalPath& path) {
    // Checked before the buffer and without locking, so a zero-length read succeeds at once, even
    // with a null buffer or while stopped.
    if (length == 0) {
        transferred = 0;
        return api::status_ok;
    }
    if (buffer == nullptr) return api::status_invalid_argument;

    Lock lock(mutex_);
    // capacity_ is read under the lock because set_fifo_capacity() can change it at any time.
    if (length > capacity_) return api::status_invalid_argument;
    const std::uint64_t epoch = epoch_;
    // While stopped, a read sleeps until idle_wait passes or start, stop or reset changes epoch_,
    // then takes nothing.
    if (!running_) {
        changed_.wait_for(lock, idle_wait, [&] { return epoch_ != epoch; });
        transferred = 0;
        return api::status_ok;
    }

    // There is one deadline for the whole loop, so any time spent building a table counts against
    // read_wait.
    const Clock::time_point deadline = Clock::now() + read_wait;
    std::shared_ptr<const SignalTable> built;
    std::vector<Piece> pieces;
    ContentSettings settings;
    // Trace: on the first pass built is null; if table_ does not match the current level, a table
    // is built and the loop runs again. On that pass content_locked() returns either table_ or the
    // non-null built, so the loop ends after at most one build.
    for (;;) {
        // This runs again after relocking because stop(), reset() or another read may have acted
        // while the lock was released.
        if (!wait_for_bytes_locked(lock, length, epoch, deadline)) {
            transferred = 0;
            return api::status_ok;
        }
        settings = content_locked(path, built);
        if (settings.content != CaptureContent::signal || settings.table) break;
        // A new level needs a new period of the signal. It is built without the lock, so stop()
        // and the other readers are not held up; the bytes are checked again afterwards. One
        // build per read at most: the period built serves this read even if the level changed
        // meanwhile.
        const SignalLevel wanted = level_locked(path);
        lock.unlock();
        built = std::make_shared<const SignalTable>(wanted);
        lock.lock();
        // Later reads can reuse this table; a reader still holding the old table keeps it alive
        // through its shared_ptr.
        table_ = built;
    }
    take_locked(length, pieces);
    lock.unlock();

    // Each Piece is filled from its own stream position, so a gap left by lost samples appears in
    // the content.
    auto* out = static_cast<unsigned char*>(buffer);
    for (const Piece& piece : pieces) {
        fill_stream(settings, piece.first_byte, out, static_cast<std::size_t>(piece.length));
        out += piece.length;
    }
    transferred = length;
    return api::status_ok;
}

void CaptureSource::wait_idle() {
    Lock lock(mutex_);
    const std::uint64_t epoch = epoch_;
    changed_.wait_for(lock, idle_wait, [&] { return epoch_ != epoch; });
}

// Trace: running unpaced gives capacity_; running paced gives waiting_, even when it is 0; stopped
// with bytes left gives those bytes; stopped and empty gives none.
std::optional<std::uint64_t> CaptureSource::fifo_level() {
    std::lock_guard lock(mutex_);
    produce_locked(Clock::now());
    if (running_ && pacing_.unpaced) return capacity_;
    if (running_ || waiting_ > 0) return waiting_;
    return std::nullopt;
}

CaptureStats CaptureSource::stats() {
    std::lock_guard lock(mutex_);
    produce_locked(Clock::now());
    // produced_ counts samples and is scaled to bytes here; the other counters are already in
    // bytes.
    return CaptureStats{running_,   rate_,      produced_ * kSampleBytes, delivered_, lost_,
                        waiting_, discarded_, overflows_};
}

std::uint64_t CaptureSource::overflows_total() {
    std::lock_guard lock(mutex_);
    produce_locked(Clock::now());
    return overflows_total_;
}

// This rebases the pace. With rate 1000 and factor 1, one second after start produced_ is 1000;
// after switching to factor 2, half a second later 1000 + 1000 are due.
void CaptureSource::set_pacing(api::CapturePacing pacing) {
    {
        std::lock_guard lock(mutex_);
        const Clock::time_point now = Clock::now();
        produce_locked(now);  // up to now at the old pace
        pacing_ = pacing;
        base_time_ = now;
        base_samples_ = produced_;
    }
    changed_.notify_all();  // waiting readers recompute when their bytes are due
}

void CaptureSource::set_run_limit(std::optional<std::uint64_t> bytes) {
    {
        std::lock_guard lock(mutex_);
        produce_locked(Clock::now());
        if (bytes) {
            // Rounded down to whole samples: 10 bytes give 2 samples. The limit is compared with
            // produced_, which counts from the run's start.
            run_limit_samples_ = *bytes / kSampleBytes;
        } else {
            run_limit_samples_.reset();
        }
    }
    changed_.notify_all();
}

api::CapturePacing CaptureSource::pacing() const {
    std::lock_guard lock(mutex_);
    return pacing_;
}

CaptureContent CaptureSource::content() const {
    std::lock_guard lock(mutex_);
    return content_;
}

// No notification is needed: content does not change when bytes are due, and read() looks at it
// only after its wait.
void CaptureSource::set_content(CaptureContent content) {
    std::lock_guard lock(mutex_);
    content_ = content;
}

void CaptureSource::set_constant_sample(std::int16_t i, std::int16_t q) {
    std::lock_guard lock(mutex_);
    constant_i_ = i;
    constant_q_ = q;
}

// read() compares the new level with table_'s level, so the next signal read rebuilds the period.
void CaptureSource::set_input_level_dbm(double dbm) {
    std::lock_guard lock(mutex_);
    input_dbm_ = dbm;
}

void CaptureSource::set_fifo_capacity(std::uint64_t bytes) {
    {
        std::lock_guard lock(mutex_);
        produce_locked(Clock::now());  // what arrived so far met the old capacity
        // Example: 10 gives 8, while 3 and 0 give 0, which max raises to one sample (4 bytes).
        capacity_ = std::max(kSampleBytes, bytes - bytes % kSampleBytes);
    }
    changed_.notify_all();
}

// Unpaced production is left to the ready check in wait_for_bytes_locked(). The total only grows,
// and the run limit caps it.
void CaptureSource::produce_locked(Clock::time_point now) {
    if (!running_ || pacing_.unpaced) return;
    std::uint64_t total =
        base_samples_ + samples_due_at(base_time_, now, rate_, pacing_.speed_factor);
    if (run_limit_samples_) total = std::min(total, *run_limit_samples_);
    if (total > produced_) append_locked(total - produced_, true);
}

void CaptureSource::append_locked(std::uint64_t samples, bool bounded) {
    std::uint64_t kept = samples;
    if (bounded) {
        // A sample is kept while the FIFO has room for any of its bytes. After a read that took
        // some of a sample, a block as long as the FIFO can then still come together.
        const std::uint64_t room = capacity_ > waiting_ ? capacity_ - waiting_ : 0;
        // Example: capacity 16 with 14 waiting leaves room 2, so 1 sample is kept and waiting_
        // becomes 18. waiting_ can exceed the capacity by less than one sample.
        kept = std::min(samples, samples_covering(room));
    }
    if (kept > 0) {
        const std::uint64_t first = produced_ * kSampleBytes;
        const std::uint64_t bytes = kept * kSampleBytes;
        // After a loss, first has moved past the lost samples, so a new Piece starts and the gap
        // stays.
        if (!fifo_.empty() && fifo_.back().first_byte + fifo_.back().length == first) {
            fifo_.back().length += bytes;
        } else {
            fifo_.push_back(Piece{first, bytes});
        }
        waiting_ += bytes;
    }
    // overflowing_ is cleared only by take_locked() and fifo_reset(), so one run of losses counts
    // as a single overflow.
    if (kept < samples && !overflowing_) {
        // The first sample lost since the FIFO last had room: one more overflow.
        overflowing_ = true;
        ++overflows_;
        ++overflows_total_;
    }
    lost_ += (samples - kept) * kSampleBytes;
    // Lost samples also advance produced_, so the next position skips over them.
    produced_ += samples;
}

CaptureSource::Clock::time_point CaptureSource::due_time_locked(std::uint64_t length) const {
    // The missing samples are rounded up and added to produced_. If the run limit makes them
    // unreachable, the time returned never comes, so the waiter sleeps until its deadline or a
    // notification.
    const std::uint64_t needed = produced_ + samples_covering(length - waiting_);
    if (run_limit_samples_ && needed > *run_limit_samples_) return Clock::time_point::max();
    return time_samples_due(base_time_, needed - base_samples_, rate_, pacing_.speed_factor);
}

bool CaptureSource::wait_for_bytes_locked(Lock& lock, std::uint64_t length, std::uint64_t epoch,
                                          Clock::time_point deadline) {
    // read() treats a false result as "take nothing".
    const auto ended = [&] { return epoch_ != epoch || !running_; };
    const auto ready = [&](Clock::time_point now) {
        produce_locked(now);
        if (pacing_.unpaced && waiting_ < length) {
            std::uint64_t samples = samples_covering(length - waiting_);
            // The inner min gives 0 remaining when produced_ already exceeds the limit, instead of
            // wrapping the subtraction.
            if (run_limit_samples_) samples = std::min(samples, *run_limit_samples_ - std::min(*run_limit_samples_, produced_));
            append_locked(samples, false);
        }
        return waiting_ >= length;
    };
    const auto due = [&] { return due_time_locked(length); };
    return wait_paced(lock, changed_, deadline, ended, ready, due);
}

void CaptureSource::take_locked(std::uint64_t length, std::vector<Piece>& pieces) {
    waiting_ -= length;
    delivered_ += length;
    // Making room ends the overflow, so the next lost sample counts as a new one.
    if (length > 0) overflowing_ = false;  // the read made room
    while (length > 0) {
        Piece& head = fifo_.front();
        const std::uint64_t piece = std::min(length, head.length);
        pieces.push_back(Piece{head.first_byte, piece});
        head.first_byte += piece;
        head.length -= piece;
        if (head.length == 0) fifo_.pop_front();
        length -= piece;
    }
}

ContentSettings CaptureSource::content_locked(const SignalPath& path,
                                          const std::shared_ptr<const SignalTable>& built) const {
    ContentSettings settings;
    settings.content = content_;
    settings.constant_i = constant_i_;
    settings.constant_q = constant_q_;
    if (content_ == CaptureContent::signal) {
        // table_ is reused only while its level (input dBm, path, seed) equals the current one;
        // otherwise the result is built, which is null on a read's first pass.
        if (table_ && table_->level() == level_locked(path)) {
            settings.table = table_;
        } else {
            settings.table = built;
        }
    }
    return settings;
}

SignalLevel CaptureSource::level_locked(const SignalPath& path) const {
    return SignalLevel{input_dbm_, path, seed_};
}

}  // namespace tamrel::sim
