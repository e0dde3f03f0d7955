// What the running board reports (capture gain, DMA speed) and the outputs the session drives
// (captured-gain compensation, power-off LED). The FIFO level belongs to the data transfer
// (instrument_transfer.cpp), the trigger input to instrument_trigger.cpp.

#include "tamrelapi/sim/arguments.hpp"
#include "tamrelapi/sim/instrument.hpp"
#include "tamrelapi/status.hpp"

namespace tamrel::sim {

namespace {
// Bandwidth indices accepted by PlaySetCapturingGainOrSetCapturedGain: 0 and 1.
constexpr unsigned kBandwidths = 2;  // 0 8 MHz, 1 24 MHz
}

unsigned Instrument::CaptureGetGain(short& gain) {
    // Both generations report the same capture_gain. CaptureSetRange and Tm2RecordSetRange derive
    // it from the range.
    return get("CaptureGetGain", Needs::first_open, gain,
               [this] { return readings_.get().capture_gain; });
}

unsigned Instrument::Tm2RecordGetGain(short& tenth_db) {
    return get("Tm2RecordGetGain", Needs::second_open, tenth_db,
               [this] { return readings_.get().capture_gain; });
}

unsigned Instrument::GetDMASpeed(unsigned& speed) {
    // Both generations read one shared dma_speed reading.
    return get("GetDMASpeed", Needs::first_open, speed,
               [this] { return readings_.get().dma_speed; });
}

unsigned Instrument::Tm2GetDMASpeed(unsigned& speed) {
    return get("Tm2GetDMASpeed", Needs::second_open, speed,
               [this] { return readings_.get().dma_speed; });
}

unsigned Instrument::PlaySetCapturingGainOrSetCapturedGain(unsigned bandwidth, short gain,
                                                           unsigned speed) {
    std::string arguments = arg("bandwidth", bandwidth) + " " + arg("gain", gain) + " " +
                            arg("speed", speed);
    if (const unsigned refused = enter("PlaySetCapturingGainOrSetCapturedGain",
                                       Needs::first_open, std::move(arguments))) {
        return refused;
    }
    // Only the bandwidth is checked; any gain and speed are accepted.
    if (bandwidth >= kBandwidths) return api::status_invalid_argument;
    // Each accepted call replaces the compensation and counts itself, so repeated calls with equal
    // values stay visible in captured_gain_count.
    outputs_.update([&](Outputs& out) {
        out.captured_gain = CapturedGainCompensation{bandwidth, gain, speed};
        ++out.captured_gain_count;
    });
    return api::status_ok;
}

unsigned Instrument::Tm2PlaySetLogGain(short gain) {
    if (const unsigned refused = enter("Tm2PlaySetLogGain", Needs::second_open, arg("gain", gain))) {
        return refused;
    }
    // Recorded without a range check.
    outputs_.update([gain](Outputs& out) { out.play_log_gain = gain; });
    return api::status_ok;
}

unsigned Instrument::Tm2PowerOffLED() {
    if (const unsigned refused = enter("Tm2PowerOffLED", Needs::second_open)) return refused;
    // Every call here only sets the LED on; none of these operations turns it off.
    outputs_.update([](Outputs& out) { out.power_off_led = true; });
    return api::status_ok;
}

}  // namespace tamrel::sim
