#pragma once
// The event recorder's records as the host knows them: the configuration (seconds per
// recording, recordings kept per event) and the ready information sent in reply to "evtready".
//
// Thread-safety: plain data.

#include <cstddef>
#include <cstdint>

struct _TmEvtRecordConfig_t {
    std::uint32_t record_time = 60;  // seconds per recording
    std::uint32_t save_cnt = 3;      // recordings kept per event
};

// 72 bytes, little-endian, the payload of the ready reply (129, kind 2).
struct _TmEvtRecordReadyInfo_t {
    std::uint64_t drive_total = 0;
    std::uint64_t drive_free = 0;
    std::uint64_t drive_used = 0;
    std::uint64_t ring_bytes = 0;
    std::uint64_t event_bytes = 0;
    std::uint64_t ring_budget = 0;
    std::uint64_t event_budget = 0;
    std::uint32_t ring_files = 0;
    std::uint32_t events = 0;
    std::uint32_t members = 0;
    std::uint32_t padding = 0;  // sent as zeros
};
static_assert(sizeof(_TmEvtRecordReadyInfo_t) == 72);
static_assert(offsetof(_TmEvtRecordReadyInfo_t, ring_files) == 56);
static_assert(offsetof(_TmEvtRecordReadyInfo_t, members) == 64);

namespace comlib {

// Limits of the configuration. A record time or save count of 0 leaves nothing to record or keep
// (and divides by zero in the budgets); the upper limits keep every derived size inside 64 bits
// at any record rate and bound the work of one file switch.
inline constexpr std::uint32_t kMaxEventRecordTime = 86'400;  // one day per recording
inline constexpr std::uint32_t kMaxEventSaveCount = 1'000;

constexpr bool valid_event_config(const _TmEvtRecordConfig_t& config) {
    return config.record_time >= 1 && config.record_time <= kMaxEventRecordTime && config.save_cnt >= 1 &&
           config.save_cnt <= kMaxEventSaveCount;
}

}  // namespace comlib
