#pragma once
// The full-band sweep as the client follows it: where each step of the sweep is tuned, and what
// one step brought. A step is the instrument's answer to one "fullbandrequest 1" (row 68, or 105
// on the second generation): the step index (row/163, u32), the capture gain (13/147, gain x 10
// in 2 bytes) and the spectrum in raw chunks under identifier 69 (kind 5 + the chunk number,
// 1,024 bytes each): the 122,880 bytes of the preview buffer, or as many whole chunks as the
// instrument's raw-data limit (the size of one spectrum update) lets through. A spectrum with
// fewer than 120 chunks is therefore not lost by itself; a gap in the chunk numbers is.
//
// Thread-safety: plain values; one SweepStep per step, used by one thread.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "comlib/core/settings_block.hpp"
#include "tools/remote/options.hpp"
#include "tools/remote/packet_codec.hpp"

namespace tamrel::remote {

inline constexpr std::size_t kSpectrumBytes = 122'880;
inline constexpr std::size_t kSpectrumChunks = kSpectrumBytes / TM_PACKET_MAX_SEND_DATA;  // 120

// Step k is tuned to first + k x step: the instrument tunes the next centre after each step and
// wraps its step index to 0 at the end of the band, so the index it reports places the step.
struct SweepPlan {
    std::uint64_t first_centre_hz = 0;
    std::uint64_t step_hz = 0;

    std::uint64_t centre(std::uint32_t step) const { return first_centre_hz + std::uint64_t{step} * step_hz; }
    friend bool operator==(const SweepPlan&, const SweepPlan&) = default;
};

// First generation: 34 MHz + k x 8 MHz at 8 MHz bandwidth, 42 MHz + k x 24 MHz at 24 MHz.
SweepPlan first_generation_sweep(int bandwidth_mhz);
// Second generation: start + offset + k x step.
SweepPlan second_generation_sweep(std::uint32_t start_hz, std::uint32_t offset_hz, std::uint32_t step_hz);
// The plan for the instrument whose settings are `block`: the options when given, else the
// first generation's capture bandwidth from the block, and the second generation's sweep start
// 48 MHz with the offset and step of its hardware variant (the pump FPGA version's second byte:
// below 2, 24 and 48 MHz; else 28 and 56 MHz).
SweepPlan plan_sweep(const RemoteOptions& options, const _TmSettingBlock_t& block, bool second_generation);

class SweepStep {
public:
    // `row`: the request's identifier, 68 or 105, under which the step index comes.
    explicit SweepStep(std::uint32_t row) : row_(row) {}

    // Takes a packet of the step; others are passed over, and so are chunks before the step's
    // index (a late chunk of an earlier step) and a second index (the next step's).
    void take(const Packet& packet);

    bool answered() const { return index_.has_value(); }
    bool has_chunks() const { return chunks_ > 0; }
    // The preview buffer's last chunk or all of its bytes arrived: nothing more is to come.
    bool complete() const;
    std::size_t bytes() const { return bytes_; }

    // "step 3: centre 58000000 Hz, gain 12.5 dB, 122880 bytes"; a shorter spectrum adds how many
    // of the 120 chunks came and how many are missing below the last one that came ("2048
    // bytes, 2 of 120 chunks", "119808 bytes, 117 of 120 chunks, 2 lost").
    std::string line(const SweepPlan& plan) const;

private:
    std::uint32_t row_;
    std::optional<std::uint32_t> index_;
    std::optional<std::int16_t> gain_tenths_;
    std::size_t bytes_ = 0;
    std::size_t chunks_ = 0;
    std::bitset<kSpectrumChunks> seen_;
    std::optional<std::uint32_t> highest_;  // the highest chunk number of the buffer that came
    bool last_chunk_ = false;
};

}  // namespace tamrel::remote
