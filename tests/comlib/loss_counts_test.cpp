// What the session's runs lost, as the host program reads it (comlib::run_losses) and as a
// connected remote host hears it (the run-losses notice at each stop): the board's capture FIFO
// overflows, the blocks that found the block queue full, play's underruns and the blocks moved;
// zeroed at each run's start and kept after its stop.
//
// The end-to-end cases drive the simulated board into the losses (reads refused while its small
// FIFO fills, a recording that stops being readable while it plays) and check the counts are
// there, and the same in both reports. The exact counting rules are checked on the engine with
// data path halves the test controls.

#include <cstring>
#include <filesystem>

#include "comlib/files/project_lines.hpp"
#include "comlib/play/play_stream.hpp"
#include "comlib/session/loss_counts.hpp"
#include "platform/fs/text_file_writer.hpp"
#include "record_fixture.hpp"
#include "tamrelapi/status.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace {

using namespace std::chrono_literals;
using comlib::RunLosses;
using tamrel::api::DeviceKind;
namespace control = tamrel::sim::control;

constexpr std::size_t kBlock = comlib::Engine::kBlockBytes;

// The notice's payload as the host received it, read at the documented offsets.
RunLosses decode_notice(const ReceivedPacket& packet) {
    EXPECT_EQ(packet.length, TM_RUN_LOSSES_SIZE);
    EXPECT_EQ(packet.payload.size(), TM_RUN_LOSSES_SIZE);
    RunLosses losses;
    if (packet.payload.size() < TM_RUN_LOSSES_SIZE) return losses;
    std::uint32_t kind = 0;
    std::memcpy(&kind, packet.payload.data(), 4);
    losses.kind = static_cast<TmRunKind_e>(kind);
    std::memcpy(&losses.run, packet.payload.data() + 4, 4);
    std::memcpy(&losses.fifo_overflows, packet.payload.data() + 8, 8);
    std::memcpy(&losses.queue_full_blocks, packet.payload.data() + 16, 8);
    std::memcpy(&losses.play_underruns, packet.payload.data() + 24, 8);
    std::memcpy(&losses.blocks, packet.payload.data() + 32, 8);
    return losses;
}

class LossCounts : public RecordTest {
protected:
    RunLosses losses() const { return comlib::run_losses(*session_); }
    RunLosses last_ended() const { return comlib::last_ended_run(*session_); }

    // Index of the first packet (cmd, rw) from `from` on; packets().size() when none.
    std::size_t index_of(std::uint32_t cmd, std::uint32_t rw, std::size_t from = 0) {
        const auto& all = packets();
        for (std::size_t i = from; i < all.size(); ++i) {
            if (all[i].cmd == cmd && all[i].rw == rw) return i;
        }
        return all.size();
    }

    // Stops the run with `line`; the notice it sent, which must come before the stop's
    // acknowledgement `stop_packet`.
    RunLosses stop_and_take_notice(const std::u16string& line, TM_CMD_ID_e stop_packet) {
        const std::size_t from = packets().size();
        run(line);
        EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_INIT);
        EXPECT_TRUE(wait_packet(stop_packet, TM_RW_ACK, 10s).has_value());
        const std::size_t notice = index_of(TM_CMD_RUN_LOSSES, TM_RW_NOTIFY, from);
        EXPECT_LT(notice, index_of(stop_packet, TM_RW_ACK, from)) << "the notice comes before the stop";
        EXPECT_EQ(index_of(TM_CMD_RUN_LOSSES, TM_RW_NOTIFY, notice + 1), packets().size()) << "one notice a stop";
        if (notice == packets().size()) return {};
        return decode_notice(packets()[notice]);
    }

    // A record preview at 1 MS/s, 20 times faster than real time, whose reads the board refuses
    // until its 4 MiB FIFO has overflowed; then the session reads again. The run's notice.
    RunLosses overflowing_preview() {
        run(u"t2recordiqrate 1000000");
        control::set_capture_fifo_capacity(4 * kBlock);
        EXPECT_TRUE(control::set_capture_pacing(tamrel::api::CapturePacing{false, 20.0}).ok());
        EXPECT_TRUE(control::fail_always("Tm2Read", tamrel::api::status_timeout).ok());
        run(u"t2preview 1");
        EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD_PREVIEW);
        EXPECT_TRUE(eventually([] { return control::capture_stats().overflows > 0; }));
        control::clear_fault("Tm2Read");
        // The reporter brings the board's count over with the seconds it sends.
        EXPECT_TRUE(eventually([&] { return losses().fifo_overflows > 0; }));
        const RunLosses live = losses();
        EXPECT_EQ(live.kind, TM_RUN_RECORD_PREVIEW);
        EXPECT_TRUE(live.running);
        EXPECT_EQ(live.run, 1U);
        return stop_and_take_notice(u"t2preview 0", TM_CMD_T2PREVIEW_STOP);
    }
};

TEST_F(LossCounts, BeforeAnyRunThereIsNothingToReport) {
    open_connected(DeviceKind::second_generation);
    EXPECT_EQ(losses(), RunLosses{});
    EXPECT_EQ(last_ended(), RunLosses{});
}

TEST_F(LossCounts, ACaptureRunReportsTheBoardsFifoOverflowsAndKeepsThemAfterItsStop) {
    open_connected(DeviceKind::second_generation);
    const RunLosses notice = overflowing_preview();
    EXPECT_EQ(notice.kind, TM_RUN_RECORD_PREVIEW);
    EXPECT_EQ(notice.run, 1U);
    EXPECT_FALSE(notice.running);
    EXPECT_GT(notice.fifo_overflows, 0U);
    EXPECT_LE(notice.fifo_overflows, control::capture_stats().overflows) << "only what this run met";
    EXPECT_GT(notice.blocks, 0U);
    EXPECT_EQ(notice.play_underruns, 0U);
    EXPECT_EQ(losses(), notice) << "the host reads what the remote host heard";
    EXPECT_EQ(last_ended(), notice);

    // The board goes on counting its own overflows; the stopped run's figures stay.
    ASSERT_EQ(CTamrelAPI{}.Tm2Start(), 0U);
    ASSERT_TRUE(eventually([] { return control::capture_stats().overflows > 0; }));
    ASSERT_EQ(CTamrelAPI{}.Tm2Stop(), 0U);
    EXPECT_EQ(losses(), notice);
    EXPECT_EQ(last_ended(), notice);
}

TEST_F(LossCounts, EachRunCountsFromZero) {
    open_connected(DeviceKind::second_generation);
    const RunLosses first = overflowing_preview();
    ASSERT_GT(first.fifo_overflows, 0U);
    ASSERT_GT(first.blocks, 0U);

    // A second run of exactly 6 blocks that loses nothing (the second generation drops the first
    // block the board delivers).
    constexpr std::uint64_t kBlocks = 6;
    control::set_capture_fifo_capacity(128 * kBlock);
    ASSERT_TRUE(control::set_capture_pacing(tamrel::api::CapturePacing{true, 1.0}).ok());
    control::set_capture_run_limit((kBlocks + 1) * kBlock);
    run(u"t2preview 1");
    const RunLosses started = losses();
    EXPECT_EQ(started.kind, TM_RUN_RECORD_PREVIEW);
    EXPECT_TRUE(started.running);
    EXPECT_EQ(started.run, 2U);
    EXPECT_EQ(started.fifo_overflows, 0U);
    EXPECT_LE(started.blocks, kBlocks);
    ASSERT_TRUE(eventually([&] { return losses().blocks == kBlocks; })) << losses().blocks;
    EXPECT_EQ(last_ended(), first) << "the last ended run is still the first";

    const RunLosses second = stop_and_take_notice(u"t2preview 0", TM_CMD_T2PREVIEW_STOP);
    EXPECT_EQ(second, (RunLosses{TM_RUN_RECORD_PREVIEW, false, 2, 0, 0, 0, kBlocks}));
    EXPECT_EQ(last_ended(), second);
}

// A recording at 1 MS/s of `seconds` seconds, a counter, in D's record folder; its project path.
std::u16string write_recording(const std::filesystem::path& root, std::uint32_t seconds) {
    const std::filesystem::path folder = root / "D/TamrelData/Record";
    std::filesystem::create_directories(folder);
    std::vector<std::uint8_t> samples(std::size_t{seconds} * 4'000'000);
    for (std::size_t i = 0; i + 4 <= samples.size(); i += 4) {
        const auto value = static_cast<std::uint32_t>(i / 4);
        std::memcpy(samples.data() + i, &value, 4);
    }
    std::FILE* file = std::fopen((folder / "Losses.iqw").c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return {};
    EXPECT_EQ(std::fwrite(samples.data(), 1, samples.size(), file), samples.size());
    EXPECT_EQ(std::fclose(file), 0);
    std::u16string text = project_header_line(u"Losses.iqw", 1'000'000, true, 474'000'000, 0);
    for (std::uint32_t s = 0; s < seconds; ++s) text += gain_line(0.0F, -30.0, static_cast<int>(s + 1));
    auto writer = platform::TextFileWriter::open((folder / "Losses.wpj").string());
    EXPECT_TRUE(writer.ok());
    if (!writer.ok()) return {};
    EXPECT_TRUE(writer->write(text));
    EXPECT_TRUE(writer->close());
    return u"D:\\TamrelData\\Record\\Losses.wpj";
}

TEST_F(LossCounts, APlayThatRunsDryCountsUnderrunsAndStartsFromZeroAfterACaptureRun) {
    open_connected(DeviceKind::second_generation);
    const RunLosses capture = overflowing_preview();
    ASSERT_GT(capture.fifo_overflows, 0U);

    ASSERT_TRUE(control::set_play_pacing(tamrel::api::CapturePacing{true, 1.0}).ok());
    run(u"t2playfile " + write_recording(root_, 3));
    ASSERT_TRUE(wait_packet(TM_CMD_T2PLAYFILE, TM_RW_ACK, 10s).has_value());
    run(u"t2play 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_PLAY);
    const RunLosses started = losses();
    EXPECT_EQ(started.kind, TM_RUN_PLAY);
    EXPECT_EQ(started.run, 2U);
    EXPECT_EQ(started.fifo_overflows, 0U) << "the capture run's overflows are not play's";
    ASSERT_TRUE(eventually([&] { return losses().blocks >= 2; }));

    // The recording can no longer be read: the push side has nothing, the board runs dry.
    std::filesystem::resize_file(root_ / "D/TamrelData/Record/Losses.iqw", 0);
    ASSERT_TRUE(eventually([&] { return losses().play_underruns > 0; }));

    const RunLosses notice = stop_and_take_notice(u"t2play 0", TM_CMD_T2PLAY_STOP);
    EXPECT_EQ(notice.kind, TM_RUN_PLAY);
    EXPECT_EQ(notice.run, 2U);
    EXPECT_GT(notice.play_underruns, 0U);
    EXPECT_EQ(notice.fifo_overflows, 0U);
    EXPECT_GT(notice.blocks, 0U);
    EXPECT_EQ(losses(), notice);
    EXPECT_EQ(last_ended(), notice);
}

// ---- The counting rules, on the engine with halves the test controls -------------------------

// Has a block for every turn of the push thread, without writing it.
class EndlessSource final : public comlib::BlockSource {
public:
    bool fill(std::uint8_t*) override { return true; }
    void queue_full() override { full_turns.fetch_add(1); }
    std::atomic<int> full_turns{0};
};

// Hands the push thread a block only when the test released one.
class GatedSource final : public comlib::BlockSource {
public:
    explicit GatedSource(comlib::Engine& engine) : engine_(engine) {}
    void release(int blocks) { released_.fetch_add(blocks); }
    bool fill(std::uint8_t* block) override {
        if (filled_ >= released_.load()) {
            engine_.wait(1);
            return false;
        }
        std::memset(block, 0x5A, kBlock);
        ++filled_;
        return true;
    }

private:
    comlib::Engine& engine_;
    std::atomic<int> released_{0};
    int filled_ = 0;  // push thread
};

// Takes a block only when the test allowed one.
class StallingSink final : public comlib::BlockSink, public comlib::EventHandler {
public:
    explicit StallingSink(comlib::Engine& engine) : engine_(engine) {}
    void allow(int blocks) { allowed_.fetch_add(blocks); }
    bool drain(std::uint8_t*) override {
        if (drained_ >= allowed_.load()) {
            engine_.wait(1);
            return false;
        }
        ++drained_;
        return true;
    }
    void handle(const comlib::DataEvent&) override {}

private:
    comlib::Engine& engine_;
    std::atomic<int> allowed_{0};
    int drained_ = 0;  // pop thread
};

// Play's pop side, with the count of its waits that ended with no block.
class WatchedOutput final : public comlib::BlockSink {
public:
    explicit WatchedOutput(comlib::PlayOutput& output) : output_(output) {}
    bool drain(std::uint8_t* block) override { return output_.drain(block); }
    void starved() override {
        output_.starved();
        empty_waits.fetch_add(1);
    }
    std::atomic<int> empty_waits{0};

private:
    comlib::PlayOutput& output_;
};

class LossRules : public SessionTest {
protected:
    comlib::Engine& engine() { return comlib::parts_of(*session_).engine; }
    static bool eventually(const std::function<bool()>& done) { return tamrel::test::eventually(done); }
};

TEST_F(LossRules, EachBlockThatFindsTheQueueFullCountsOnce) {
    EndlessSource source;
    StallingSink sink(engine());
    engine().runs().begin(TM_RUN_RECORD);
    ASSERT_TRUE(engine().launch(source, sink, sink));
    const comlib::BlockQueue& queue = engine().queue();
    ASSERT_TRUE(eventually([&] { return queue.full_blocks() == 1; }));
    EXPECT_EQ(queue.size(), queue.capacity());
    for (std::uint64_t round = 1; round <= 3; ++round) {
        // The push thread keeps finding the queue full: still the one block.
        const int turns = source.full_turns.load();
        ASSERT_TRUE(eventually([&] { return source.full_turns.load() >= turns + 3; }));
        EXPECT_EQ(queue.full_blocks(), round);
        EXPECT_EQ(engine().runs().current().queue_full_blocks, round);
        // One block leaves, the next takes its place and waits for room in turn.
        sink.allow(1);
        ASSERT_TRUE(eventually([&] { return queue.full_blocks() == round + 1; })) << round;
        EXPECT_EQ(queue.moved_blocks(), round);
    }
    engine().stop();
    engine().queue().clear();
    const comlib::RunFigures ended = engine().runs().end();
    EXPECT_EQ(ended.queue_full_blocks, 4U);
    EXPECT_EQ(ended.blocks, 3U);
}

TEST_F(LossRules, PlayCountsOneUnderrunPerDrySpellAndNoneBeforeTheFirstBlock) {
    ASSERT_EQ(CTamrelAPI{}.Tm2Open(0), 0U);
    ASSERT_TRUE(control::set_play_pacing(tamrel::api::CapturePacing{true, 1.0}).ok());
    control::start_play(1'000'000);
    comlib::SessionParts& parts = comlib::parts_of(*session_);
    comlib::PlayPosition position;
    const std::vector<float> gains;
    std::atomic<float> file_gain{0.0F};
    comlib::PlayOutput output(parts.env, parts.state, parts.engine, parts.link, position, gains, file_gain);
    GatedSource source(engine());
    WatchedOutput watched(output);
    output.begin(engine().ports().second());
    engine().runs().begin(TM_RUN_PLAY, &output.underruns);
    ASSERT_TRUE(engine().launch(source, watched, output));

    // Waiting for the first block is not running dry: the board has played nothing yet.
    ASSERT_TRUE(eventually([&] { return watched.empty_waits.load() >= 2; }));
    EXPECT_EQ(output.underruns.load(), 0U);
    for (std::uint64_t spell = 1; spell <= 3; ++spell) {
        source.release(1);
        ASSERT_TRUE(eventually([&] { return engine().queue().moved_blocks() == spell; }));
        // However many waits find nothing, one dry spell is one underrun.
        const int waits = watched.empty_waits.load();
        ASSERT_TRUE(eventually([&] { return watched.empty_waits.load() >= waits + 3; }));
        EXPECT_EQ(output.underruns.load(), spell);
        EXPECT_EQ(engine().runs().current().play_underruns, spell);
    }
    engine().stop();
    EXPECT_EQ(control::play_stats().received, 3 * kBlock) << "every block reached the board";
    const comlib::RunFigures ended = engine().runs().end();
    EXPECT_EQ(ended, (comlib::RunFigures{TM_RUN_PLAY, false, 1, 0, 0, 3, 3}));
}

}  // namespace
