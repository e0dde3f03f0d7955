/*
 * Tracks the run the streaming engine serves and its loss counts, and encodes them for the host.
 * begin() and end() add one to sequence_ before and after their stores, so it is odd while either
 * writes. consistent() reruns a reader until it sees the same even count on both sides. current()
 * takes read_live() while running_ is set, otherwise the copy end() kept in the ended_ fields.
 */
#include "comlib/stream/run_ledger.hpp"

#include <thread>

namespace comlib {
namespace {

// A writer's bracket lasts a few stores; this many tries outlast it unless it was preempted.
constexpr int kReadTries = 1000;

// Little-endian, lowest byte first: 0x01020304 is stored as 04 03 02 01.
void put_u32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void put_u64(std::uint8_t* at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

TmRunKind_e run_kind_of(TmMode_e mode) {
    switch (mode) {
    case TM_MODE_RECORD:
    case TM_MODE_BBR_RECORD:
    case TM_MODE_EVENT_RECORD: return TM_RUN_RECORD;
    case TM_MODE_RECORD_PREVIEW: return TM_RUN_RECORD_PREVIEW;
    case TM_MODE_FULL_BAND_PREVIEW: return TM_RUN_FULL_BAND_PREVIEW;
    case TM_MODE_PLAY: return TM_RUN_PLAY;
    default: return TM_RUN_NONE;
    }
}

// running_ is set last inside the odd bracket, so a reader that accepts its read sees either the
// previous state or the fully zeroed new run.
void RunLedger::begin(TmRunKind_e kind, std::atomic<std::uint64_t>* play_underruns) {
    sequence_.fetch_add(1);
    // A full queue is a loss in capture only: in play the board sets the pace.
    queue_.reset_counts(kind != TM_RUN_PLAY);
    fifo_overflows_.store(0);
    if (play_underruns != nullptr) play_underruns->store(0);
    play_underruns_.store(play_underruns);
    kind_.store(kind);
    number_.fetch_add(1);
    running_.store(true);
    sequence_.fetch_add(1);
}

RunFigures RunLedger::end() {
    // A second end() with no begin() between changes nothing and returns the kept figures.
    if (!running_.load()) return last_ended();
    // Read before the bracket opens; the ended_ fields then hold copies, independent of later
    // changes to the queue's counts.
    RunFigures figures = read_live();
    figures.running = false;
    sequence_.fetch_add(1);
    ended_kind_.store(figures.kind);
    ended_number_.store(figures.number);
    ended_fifo_overflows_.store(figures.fifo_overflows);
    ended_queue_full_.store(figures.queue_full_blocks);
    ended_play_underruns_.store(figures.play_underruns);
    ended_blocks_.store(figures.blocks);
    running_.store(false);
    sequence_.fetch_add(1);
    return figures;
}

RunFigures RunLedger::read_live() const {
    RunFigures figures;
    figures.kind = static_cast<TmRunKind_e>(kind_.load());
    figures.running = running_.load();
    figures.number = number_.load();
    figures.fifo_overflows = fifo_overflows_.load();
    figures.queue_full_blocks = queue_.full_blocks();
    const std::atomic<std::uint64_t>* underruns = play_underruns_.load();
    figures.play_underruns = underruns != nullptr ? underruns->load() : 0;
    figures.blocks = queue_.moved_blocks();
    return figures;
}

RunFigures RunLedger::read_ended() const {
    RunFigures figures;
    figures.kind = static_cast<TmRunKind_e>(ended_kind_.load());
    figures.number = ended_number_.load();
    figures.fifo_overflows = ended_fifo_overflows_.load();
    figures.queue_full_blocks = ended_queue_full_.load();
    figures.play_underruns = ended_play_underruns_.load();
    figures.blocks = ended_blocks_.load();
    return figures;
}

template <typename Read>
RunFigures RunLedger::consistent(Read read) const {
    RunFigures figures;
    // After kReadTries failed attempts the last read is returned even if a writer was under way.
    for (int attempt = 0; attempt < kReadTries; ++attempt) {
        const std::uint32_t before = sequence_.load();
        figures = read();
        // Before 4 and after 4 accepts; before 5 (writer mid-bracket) or after 6 (a bracket
        // passed) retries.
        if (before % 2 == 0 && sequence_.load() == before) break;
        std::this_thread::yield();
    }
    return figures;
}

RunFigures RunLedger::current() const {
    // A run that stopped is reported as it ended, whatever happens to the counts afterwards.
    return consistent([this] { return running_.load() ? read_live() : read_ended(); });
}

RunFigures RunLedger::last_ended() const {
    return consistent([this] { return read_ended(); });
}

// Kind and number as 32-bit values at offsets 0 and 4, the four counts as 64-bit values at 8, 16,
// 24 and 32; running is not encoded.
std::array<std::uint8_t, TM_RUN_LOSSES_SIZE> encode_run_losses(const RunFigures& figures) {
    std::array<std::uint8_t, TM_RUN_LOSSES_SIZE> payload{};
    put_u32(payload.data(), figures.kind);
    put_u32(payload.data() + 4, figures.number);
    put_u64(payload.data() + 8, figures.fifo_overflows);
    put_u64(payload.data() + 16, figures.queue_full_blocks);
    put_u64(payload.data() + 24, figures.play_underruns);
    put_u64(payload.data() + 32, figures.blocks);
    return payload;
}

void send_run_losses(Link& link, const RunFigures& figures) {
    const auto payload = encode_run_losses(figures);
    link.to_host(TM_CMD_RUN_LOSSES, TM_RW_NOTIFY, static_cast<unsigned>(payload.size()), payload.data());
}

}  // namespace comlib
