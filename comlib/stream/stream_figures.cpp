/*
 * Derives the one- and two-channel sample counts from a capture bandwidth or a play rate; the
 * two-channel count is twice the first.
 */
#include "comlib/stream/stream_figures.hpp"

namespace comlib {

void StreamFigures::set_capture_bandwidth(_TmBWType_e bandwidth) {
    if (bandwidth == TM_BW_8MHZ) set_capture_samples(10'000'000U);
    if (bandwidth == TM_BW_24MHZ) set_capture_samples(30'000'000U);
}

void StreamFigures::set_play_rate(unsigned rate) {
    const auto first = static_cast<unsigned>(static_cast<double>(rate) / 1'000'000.0 * 1000.0 * 1000.0 + 0.5);
    play_samples[0].store(first);
    play_samples[1].store(first * 2);
}

}  // namespace comlib
