/*
 * Implements the two board ports over the one CTamrelAPI device: the first-generation port calls
 * its plain members and the second-generation port their Tm2 counterparts, and BoardPorts builds
 * one of each at construction and keeps both. Capture starts in opposite orders: the first resets
 * and settles the FIFO, starts the board, then launches the data threads; the second arms its DMA,
 * launches the threads, then starts the board. Neither port keeps any state besides its
 * references.
 */
#include "comlib/stream/board_port.hpp"

#include "comlib/core/status_codes.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace comlib {
namespace {

// The first generation's FIFO needs this long after a reset before a start.
constexpr std::uint32_t kFifoSettleMs = 200;

class FirstGenerationPort final : public BoardPort {
public:
    explicit FirstGenerationPort(const SessionEnv& env) : env_(env), device_(*env.device) {}

    int generation() const override { return 0; }
    unsigned read(std::uint8_t* block, unsigned bytes, unsigned& transferred) const override {
        return device_.Read(block, bytes, transferred);
    }
    unsigned write(const std::uint8_t* block, unsigned bytes, unsigned& taken) const override {
        return device_.Write(block, bytes, taken);
    }
    unsigned start() const override { return device_.Start(); }
    unsigned stop() const override { return device_.Stop(); }
    unsigned dma_speed(unsigned& speed) const override { return device_.GetDMASpeed(speed); }
    unsigned capture_gain(short& tenths) const override { return device_.CaptureGetGain(tenths); }

    bool drops_first_block() const override { return false; }
    unsigned apply_capture_rate(SessionState& state, StreamFigures& figures) const override {
        const std::uint32_t bandwidth = state.settings.get(&_TmSettingBlock_t::CaptureBW);
        (void)device_.CaptureSetBW(bandwidth);
        figures.set_capture_bandwidth(static_cast<_TmBWType_e>(bandwidth));
        return figures.capture_samples[0].load();
    }
    void confirm_capture_rate(SessionState&, StreamFigures&, unsigned) const override {}
    unsigned start_capture(const std::function<bool()>& launch) const override {
        settle_fifo();
        // A failed start returns before launch is called, so no data thread runs.
        if (const unsigned started = device_.Start(); started != 0) return started;
        return launch() ? 0 : status::kRefused;
    }
    void stop_capture() const override {
        // The board is stopped before its FIFO is emptied, so nothing more flows into the FIFO
        // after the reset.
        device_.Stop();
        device_.FifoReset();
    }

    void play_output(bool on) const override { device_.PlaySetRfOutEnable(on); }
    void prepare_play(std::uint32_t) const override { settle_fifo(); }
    void finish_play() const override {
        device_.PlaySetRfOutEnable(false);
        device_.Stop();
        device_.FifoReset();
    }
    void prepare_hd_radio(std::uint32_t) const override {}  // HD Radio plays on the second generation only

private:
    void settle_fifo() const {
        device_.FifoReset();
        env_.clock->sleep_ms(kFifoSettleMs);
    }

    const SessionEnv& env_;
    const CTamrelAPI& device_;
};

class SecondGenerationPort final : public BoardPort {
public:
    explicit SecondGenerationPort(const SessionEnv& env) : device_(*env.device) {}

    int generation() const override { return 1; }
    unsigned read(std::uint8_t* block, unsigned bytes, unsigned& transferred) const override {
        return device_.Tm2Read(block, bytes, transferred);
    }
    unsigned write(const std::uint8_t* block, unsigned bytes, unsigned& taken) const override {
        return device_.Tm2Write(block, bytes, taken);
    }
    unsigned start() const override { return device_.Tm2Start(); }
    unsigned stop() const override { return device_.Tm2Stop(); }
    unsigned dma_speed(unsigned& speed) const override { return device_.Tm2GetDMASpeed(speed); }
    unsigned capture_gain(short& tenths) const override { return device_.Tm2RecordGetGain(tenths); }

    bool drops_first_block() const override { return true; }
    unsigned apply_capture_rate(SessionState& state, StreamFigures& figures) const override {
        unsigned rate = state.settings.get(&_TmSettingBlock_t::RecordIQRate);
        // Only a failed set followed by a working read-back changes the stored setting, to the
        // rate the board reports.
        if (device_.Tm2RecordSetIQRate(rate) != 0 && device_.Tm2RecordGetIQRate(rate) == 0) {
            state.settings.set(&_TmSettingBlock_t::RecordIQRate, rate);  // the board kept its own
        }
        figures.set_capture_samples(rate);
        return rate;
    }
    void confirm_capture_rate(SessionState& state, StreamFigures& figures, unsigned applied) const override {
        unsigned rate = applied;
        // When the read-back fails the setting is left as it was.
        if (device_.Tm2RecordGetIQRate(rate) == 0) state.settings.set(&_TmSettingBlock_t::RecordIQRate, rate);
        figures.set_capture_samples(rate);
    }
    unsigned start_capture(const std::function<bool()>& launch) const override {
        // The DMA is armed before the threads launch, and the board starts only after they run;
        // the first block it then delivers is the one drops_first_block reports as dropped.
        device_.Tm2SetDMAInitCtrl(true, 0);
        // A failed launch returns before Tm2Start, so the board is never started.
        if (!launch()) return status::kRefused;
        return device_.Tm2Start();
    }
    void stop_capture() const override { device_.Tm2Stop(); }

    // Has nothing to do on the second generation.
    void play_output(bool) const override {}
    void prepare_play(std::uint32_t rate) const override { device_.Tm2SetDMAInitCtrl(false, rate); }
    void finish_play() const override { device_.Tm2Stop(); }
    void prepare_hd_radio(std::uint32_t block_bytes) const override { device_.HDRadio_SetDMAInitCtrl(block_bytes); }

private:
    const CTamrelAPI& device_;
};

}  // namespace

// Both ports exist for the object's lifetime, whichever generation was opened; of() only chooses
// between them.
BoardPorts::BoardPorts(const SessionEnv& env)
    : first_(std::make_unique<FirstGenerationPort>(env)), second_(std::make_unique<SecondGenerationPort>(env)) {}

}  // namespace comlib
