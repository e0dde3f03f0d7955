// The play path: the block writes of the play DMA of both generations, the byte indicator, and
// the play settings (bandwidth and rate, centre frequency, gains). Start, stop and the FIFO reset
// the play DMA shares with capture are in instrument_transfer.cpp.

#include "tamrelapi/sim/arguments.hpp"
#include "tamrelapi/sim/instrument.hpp"
#include "tamrelapi/sim/system_mode_ranges.hpp"
#include "tamrelapi/status.hpp"

namespace tamrel::sim {

// The gate refuses before the sink is touched, so a refused call leaves `transferred` as the
// caller passed it. Otherwise the play sink decides how many bytes it takes and which status to
// return.
unsigned Instrument::Write(const void* buffer, unsigned length, unsigned& transferred) {
    if (const unsigned refused = enter("Write", Needs::first_open, arg("length", length))) {
        return refused;
    }
    return play_.write(buffer, length, transferred);
}

// Same path as Write, but gated on an open second-generation board.
unsigned Instrument::Tm2Write(const void* buffer, unsigned length, unsigned& transferred) {
    if (const unsigned refused = enter("Tm2Write", Needs::second_open, arg("length", length))) {
        return refused;
    }
    // Set up for capture, the DMA does not run towards the board, whatever the sink was doing.
    if (transfer_.get().dma_capture) return play_.refuse_write();
    // With the DMA set towards the board, both generations write into the same play sink, so they
    // share one FIFO and one record of what was played.
    return play_.write(buffer, length, transferred);
}

// either_open lets a board of either generation ask; the sink's boolean is reported as 1 or 0.
unsigned Instrument::GetPlayByteIndicator(unsigned& indicator) {
    return get("GetPlayByteIndicator", Needs::either_open, indicator,
               [this] { return play_.byte_indicator() ? 1U : 0U; });
}

unsigned Instrument::PlaySetBW(unsigned bandwidth, unsigned iq_rate) {
    // The arguments are built before the gate so the call log records both values even when the
    // call is refused.
    std::string arguments = arg("bandwidth", bandwidth) + " " + arg("rate", iq_rate);
    if (const unsigned refused = enter("PlaySetBW", Needs::first_open, std::move(arguments))) {
        return refused;
    }
    // A gate refusal is returned before validation, so a closed board never reports an invalid
    // argument. The bandwidth is an index below play_bandwidth_types.
    if (bandwidth >= play_bandwidth_types || !is_play_iq_rate(iq_rate)) {
        return api::status_invalid_argument;
    }
    // Both values change in one update. PlayGetBW and CAD9789_GetArbSymRate read back the rate.
    play_settings_.update([=](PlaySettings& s) {
        s.bandwidth = bandwidth;
        s.iq_rate = iq_rate;
    });
    return api::status_ok;
}

// Reports the gain of the last compensation PlaySetCapturingGainOrSetCapturedGain applied, or 0
// when none has been applied.
unsigned Instrument::PlayGetCapturingGainOrSetCapturedGain(short& gain) {
    return get("PlayGetCapturingGainOrSetCapturedGain", Needs::first_open, gain, [this] {
        const auto applied = outputs_.get().captured_gain;
        return applied ? applied->gain : short{0};
    });
}

unsigned Instrument::PlaySetCenterFreq(unsigned hz) {
    if (const unsigned refused = enter("PlaySetCenterFreq", Needs::first_open, arg("hz", hz))) {
        return refused;
    }
    if (!is_play_center_freq(hz)) return api::status_invalid_argument;
    play_settings_.update([hz](PlaySettings& s) { s.center_freq = hz; });
    return api::status_ok;
}

// Stored apart from the first generation's iq_rate. Until set, Tm2PlayGetIQRate reports
// tm2_power_on_play_rate.
unsigned Instrument::Tm2PlaySetIQRate(unsigned rate) {
    if (const unsigned refused = enter("Tm2PlaySetIQRate", Needs::second_open, arg("rate", rate))) {
        return refused;
    }
    if (!is_play_iq_rate(rate)) return api::status_invalid_argument;
    play_settings_.update([rate](PlaySettings& s) { s.tm2_iq_rate = rate; });
    return api::status_ok;
}

unsigned Instrument::Tm2PlaySetFreq(unsigned hz) {
    if (const unsigned refused = enter("Tm2PlaySetFreq", Needs::second_open, arg("hz", hz))) {
        return refused;
    }
    // The allowed band follows the system mode at the time of the call, so the same hz can be
    // accepted in one mode and refused in another. A stored frequency is not checked again when
    // the mode changes later.
    const SystemModeRanges mode = ranges_of_system_mode(transfer_.get().system_mode);
    if (!within(hz, mode.play_freq_min, mode.play_freq_max)) return api::status_invalid_argument;
    play_settings_.update([hz](PlaySettings& s) { s.tm2_freq = hz; });
    return api::status_ok;
}

unsigned Instrument::Tm2PlaySetFilePowerGain(short gain) {
    if (const unsigned refused =
            enter("Tm2PlaySetFilePowerGain", Needs::second_open, arg("gain", gain))) {
        return refused;
    }
    // No range check: every short is stored.
    play_settings_.update([gain](PlaySettings& s) { s.file_power_gain = gain; });
    return api::status_ok;
}

unsigned Instrument::Tm2PlaySetUserGain(short gain) {
    if (const unsigned refused =
            enter("Tm2PlaySetUserGain", Needs::second_open, arg("gain", gain))) {
        return refused;
    }
    // Until set, Tm2PlayGetUserGain reports 0.
    play_settings_.update([gain](PlaySettings& s) { s.user_gain = gain; });
    return api::status_ok;
}

}  // namespace tamrel::sim
