#pragma once
// StreamFigures: the numbers the data path runs on — samples per second of capture and play
// (one-channel and two-channel counts), the capture gain last read from the board and the
// board's I/Q power calibration offset.
//
// Thread-safety: every field is an atomic; the console thread and the mode controller write
// them while no data thread runs, the follower writes the capture gain, anyone reads.

#include <atomic>

#include "comlib/core/settings_block.hpp"

namespace comlib {

struct StreamFigures {
    std::atomic<unsigned> capture_samples[2] = {};
    std::atomic<unsigned> play_samples[2] = {};
    std::atomic<float> capture_gain_db{0.0F};
    std::atomic<float> capture_iq_power_offset{0.0F};

    // The first generation's counts from its capture bandwidth (8 or 24 MHz; others keep them).
    void set_capture_bandwidth(_TmBWType_e bandwidth);
    void set_capture_samples(unsigned samples) {
        capture_samples[0].store(samples);
        capture_samples[1].store(samples * 2);
    }
    void set_play_rate(unsigned rate);
};

}  // namespace comlib
