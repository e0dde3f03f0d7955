#pragma once
// EventConfig: the event recorder's configuration — when recording starts, how long each event
// file runs, how many are saved and kept. The event recorder itself (rings of event files, the
// trigger, the commands that set this) is built here on the capture halves of record/.
//
// Thread-safety: every member may be called from any thread; mutex_ guards the configuration.

#include <cstdint>
#include <mutex>

#include "comlib/core/types.hpp"

namespace comlib {

class EventConfig {
public:
    // The defaults, with file sizes for `record_iq_rate` samples per second.
    void reset(std::uint32_t record_iq_rate) {
        std::lock_guard lock(mutex_);
        config_ = Tm2EvtRecordConfig{};
        config_.start_year = 2015;
        config_.start_month = 11;
        config_.start_day = 19;
        config_.start_hour = 9;
        config_.record_time_s = 60;
        config_.bytes_per_file = std::uint64_t{record_iq_rate} * 4 * 60;
        config_.save_count = 3;
        config_.total_bytes = config_.bytes_per_file * 3;
        config_.keep_count = 3;
    }
    Tm2EvtRecordConfig get() const {
        std::lock_guard lock(mutex_);
        return config_;
    }

private:
    mutable std::mutex mutex_;
    Tm2EvtRecordConfig config_;
};

}  // namespace comlib
