// The streaming engine's ring and its three threads. The loops are the same for every mode: only
// the halves a mode supplies differ.

#include "comlib/stream/engine.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace comlib {
namespace {
constexpr std::chrono::milliseconds kQueueWait{20};
}  // namespace

Engine::Engine(const SessionEnv& env, SessionState& state, const HostLines& lines)
    : timing(state, lines), lines_(lines), ports_(env) {}

Engine::~Engine() {
    signal_stop();
    join();
    free_ring();
}

bool Engine::allocate_ring() {
    // A held ring is kept; a second allocation would otherwise leak the first.
    if (ring_ != nullptr) return true;
    ring_ = static_cast<std::uint8_t*>(std::aligned_alloc(kSampleBufferHugeAlign, kSampleBufferBytes));
    if (ring_ == nullptr) {
        // Record, play and preview refuse to start without the ring; say why once.
        lines_.status(u"Sample buffer allocation failed (500 MiB)");
        return false;
    }
    // Huge pages where the system offers them: every block moved to or from the disk bypasses
    // the page cache, and the kernel pins the ring's pages for each transfer; 2 MiB pages make
    // that a fraction of the work. Only advice: without it the ring works the same.
    (void)::madvise(ring_, kSampleBufferBytes, MADV_HUGEPAGE);
    return true;
}

void Engine::free_ring() {
    std::free(ring_);
    ring_ = nullptr;
}

void Engine::fill_ring() {
    if (ring_ != nullptr) std::memset(ring_, 0xFF, kSampleBufferBytes);
}

bool Engine::launch(BlockSource& source, BlockSink& sink, EventHandler& reporter) {
    // Threads a bounded stop gave up on still use the ring: nothing new starts over it.
    if (!join_data_threads(0)) {
        lines_.status(u"Data threads still busy: nothing starts until they end");
        return false;
    }
    if (report_thread_.joinable()) finish_reporting();  // a stop gave up on them; they have ended since
    reporter_ = &reporter;
    run_.store(1, std::memory_order_release);
    reporting_.store(true);
    stop_event_.reset();
    events_.clear();  // nothing of an earlier run reaches this run's reporter
    // The reporter first: nothing may be posted that no one will send.
    auto report = platform::Thread::start("tm-report", [this, &reporter] { report_loop(reporter); });
    if (report.ok()) {
        report_thread_ = std::move(report.value());
        auto push = platform::Thread::start("tm-push", [this, &source] { push_loop(source); });
        if (push.ok()) {
            push_thread_ = std::move(push.value());
            auto pop = platform::Thread::start("tm-pop", [this, &sink] { pop_loop(sink); });
            if (pop.ok()) {
                pop_thread_ = std::move(pop.value());
                return true;
            }
        }
    }
    stop();
    lines_.status(u"Data thread start failed");
    return false;
}

bool Engine::stop() {
    signal_stop();
    if (!join_data_threads(slow_stop_ms_.load())) {
        lines_.status(u"Data threads still busy: the board or the drive does not answer");
        return false;
    }
    finish_reporting();
    report_drops();
    if (EventHandler* reporter = std::exchange(reporter_, nullptr)) reporter->stopped();
    return true;
}

void Engine::report_drops() {
    const std::uint64_t dropped = events_.dropped();
    if (dropped == reported_drops_) return;
    const std::string line = "tamrel: the reporter fell behind; " + std::to_string(dropped - reported_drops_) +
                             " report(s) of the data threads were not sent\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    reported_drops_ = dropped;
}

void Engine::signal_stop() {
    run_.store(0, std::memory_order_release);
    stop_event_.set();
    queue_.wake();
}

bool Engine::join_data_threads(std::uint32_t ms) {
    // Both threads poll the run flag at least every block transfer, so they end within one
    // transfer of the board or the drive; one hung in its transfer (a board or a drive that no
    // longer answers) is left running, joinable, for a later stop.
    bool ended = true;
    for (platform::Thread* t : {&push_thread_, &pop_thread_}) ended = t->join_within(ms) && ended;
    return ended;
}

void Engine::finish_reporting() {
    // The reporter sends what the data threads posted, then ends.
    reporting_.store(false);
    events_.wake();
    report_thread_.join();
}

void Engine::join() {
    // At shut-down nothing a data thread uses may go before it ends: after the slow-stop time
    // the host is told, and the wait goes on.
    if (!join_data_threads(slow_stop_ms_.load())) {
        lines_.status(u"Data threads still busy: waiting for the board and the drive");
        push_thread_.join();
        pop_thread_.join();
    }
    finish_reporting();
}

bool Engine::threads_running() const {
    for (const platform::Thread* t : {&push_thread_, &pop_thread_}) {
        if (t->joinable() && !t->finished()) return true;
    }
    return false;
}

void Engine::push_loop(BlockSource& source) {
    std::size_t index = 0;
    while (running()) {
        if (!queue_.room_for_next()) {
            source.queue_full();
            (void)queue_.wait_for_space(kQueueWait);
            continue;
        }
        std::uint8_t* block = ring_block(index);
        if (!source.fill(block)) continue;
        (void)queue_.push(block);  // room was checked above; only this thread appends
        index = (index + 1) % kRingBlocks;
    }
}

void Engine::pop_loop(BlockSink& sink) {
    while (running()) {
        if (!queue_.wait_for_item(kQueueWait)) {
            if (running()) sink.starved();
            continue;
        }
        if (sink.drain(queue_.front())) queue_.pop_front();
    }
}

void Engine::report_loop(EventHandler& reporter) {
    DataEvent event;
    // Until told to end, and then until nothing posted is left.
    for (;;) {
        if (events_.take(event, kQueueWait)) {
            reporter.handle(event);
            continue;
        }
        if (!reporting_.load() && events_.empty()) return;
    }
}

}  // namespace comlib
