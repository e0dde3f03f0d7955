#pragma once
// UpdateTiming: how often the host's displays are fed. The update period of the status thread
// follows the remote update speed and the sample rate of the direction in force; the size of a
// spectrum follows the resolution bandwidth and the same rate.
//
// Thread-safety: every member may be called from any thread; the period is an atomic and the
// settings are the store's.

#include <atomic>

#include "comlib/core/host_lines.hpp"
#include "comlib/core/session_state.hpp"

namespace comlib {

class UpdateTiming {
public:
    UpdateTiming(SessionState& state, const HostLines& lines) : state_(state), lines_(lines) {}

    // The period before any speed was chosen: 85 ms on the second generation, else from the rate.
    unsigned default_update_period() const;
    void set_update_period(unsigned ms) { update_period_ms_.store(ms); }
    unsigned update_period() const { return update_period_ms_.load(); }
    // 0 fastest to 4 slowest in use; others are ignored.
    void set_remote_update_speed(unsigned speed);
    // The raw bytes of one spectrum at the resolution bandwidth in force (and the update period
    // set again for the rate).
    unsigned total_raw_bytes_to_fft();
    // The same bytes, without touching the update period (nor its status line).
    unsigned spectrum_bytes() const;
    // The sample rate the update period (and, with `full_band_as_capture`, the spectrum size)
    // follows: play rate, capture rate, or 10 MS/s for any other direction.
    unsigned direction_rate(bool full_band_as_capture = false) const;

private:
    SessionState& state_;
    const HostLines& lines_;
    std::atomic<unsigned> update_period_ms_{0};
};

}  // namespace comlib
