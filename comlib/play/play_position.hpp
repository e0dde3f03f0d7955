#pragma once
// PlayPosition: where play stands in the recording selected for play, in bytes of the whole
// recording (for a set: the sizes of the earlier files plus the offset in the current one) and
// in elapsed seconds. The push thread moves the push position, the pop thread the pop position,
// the elapsed seconds and the per-second byte count; the player sets them all while no data
// thread runs.
//
// Thread-safety: every field is an atomic, readable from any thread.

#include <atomic>
#include <cstdint>

namespace comlib {

struct PlayPosition {
    std::atomic<std::uint32_t> elapsed_s{0};
    std::atomic<std::uint64_t> start_offset{0};  // the recording's first sample byte
    std::atomic<std::uint64_t> pop{0};
    std::atomic<std::uint64_t> push{0};
    std::atomic<std::uint64_t> repeat_start_byte{0};
    std::atomic<std::uint64_t> repeat_end_byte{0};
    std::atomic<std::uint64_t> bytes_per_second{0};   // of the play rate, for the pop thread's count
    std::atomic<std::uint64_t> bytes_this_second{0};
    std::atomic<double> hd_radio_bytes_per_second{0.0};
    std::atomic<double> hd_radio_bytes_this_second{0.0};

    void set_both(std::uint64_t position) {
        pop.store(position);
        push.store(position);
    }
};

}  // namespace comlib
