/*
 * Works out where each sweep step is tuned and gathers one step's packets into its summary line.
 * plan_sweep takes the first generation's fixed plans by bandwidth, or the second generation's
 * start, offset and step, each option overriding its default. SweepStep::take accepts the gain and
 * chunks only after the step index came, adding up bytes and marking chunk numbers in a bitset;
 * complete and line read that state.
 */
#include "tools/remote/sweep_steps.hpp"

#include <algorithm>
#include <cstdio>

namespace tamrel::remote {
namespace {

constexpr std::uint32_t kMHz = 1'000'000;
constexpr std::uint32_t kSecondGenerationStart = 48 * kMHz;
// The hardware variant from which the second generation sweeps in wider steps.
constexpr std::uint32_t kWideStepVariant = 2;

// Bits 16 to 23 of PumpFpgaVer.
std::uint32_t hardware_variant(const _TmSettingBlock_t& block) { return (block.PumpFpgaVer >> 16) & 0xFF; }

}  // namespace

SweepPlan first_generation_sweep(int bandwidth_mhz) {
    if (bandwidth_mhz == 24) return {42 * kMHz, 24 * kMHz};
    return {34 * kMHz, 8 * kMHz};
}

SweepPlan second_generation_sweep(std::uint32_t start_hz, std::uint32_t offset_hz, std::uint32_t step_hz) {
    // Summed as 64 bits, so start plus offset cannot wrap in 32.
    return {std::uint64_t{start_hz} + offset_hz, step_hz};
}

SweepPlan plan_sweep(const RemoteOptions& options, const _TmSettingBlock_t& block, bool second_generation) {
    if (!second_generation) {
        // Any CaptureBW other than TM_BW_24MHZ counts as 8 MHz.
        const int block_mhz = block.CaptureBW == TM_BW_24MHZ ? 24 : 8;
        return first_generation_sweep(options.bandwidth_mhz.value_or(block_mhz));
    }
    const bool wide = hardware_variant(block) >= kWideStepVariant;
    return second_generation_sweep(options.sweep_start_hz.value_or(kSecondGenerationStart),
                                   options.sweep_offset_hz.value_or(wide ? 28 * kMHz : 24 * kMHz),
                                   options.sweep_step_hz.value_or(wide ? 56 * kMHz : 48 * kMHz));
}

void SweepStep::take(const Packet& packet) {
    if (packet.cmd == row_ && packet.kind == TM_RW_FULLBAND_STEP) {
        // The first index is kept; a later one belongs to the next step and is ignored.
        if (!index_) index_ = read_u32(packet, 0);
        return;
    }
    if (!index_) return;
    if (packet.cmd == TM_CMD_GAIN_CHANNEL && packet.kind == TM_RW_GAIN) {
        if (!gain_tenths_) gain_tenths_ = read_i16(packet, 0);
        return;
    }
    if (packet.cmd == TM_CMD_FULLBAND_RAW && packet.kind >= TM_RW_RAW_FIRST) {
        // Kind 5 is chunk 0 and kind 124 is chunk 119, which sets last_chunk_ since 119 + 1
        // reaches 120; numbers from 120 up add bytes but mark nothing.
        const std::uint32_t chunk = packet.kind - TM_RW_RAW_FIRST;
        ++chunks_;
        bytes_ += packet.payload.size();
        if (chunk < kSpectrumChunks) {
            seen_.set(chunk);
            highest_ = std::max(highest_.value_or(0), chunk);
        }
        if (chunk + 1 >= kSpectrumChunks) last_chunk_ = true;
    }
}

// The last chunk ends the step even when earlier ones are missing; line then reports the gap.
bool SweepStep::complete() const { return last_chunk_ || bytes_ >= kSpectrumBytes; }

std::string SweepStep::line(const SweepPlan& plan) const {
    const std::uint32_t index = index_.value_or(0);
    std::string text = "step " + std::to_string(index) + ": centre " + std::to_string(plan.centre(index)) + " Hz, ";
    if (gain_tenths_) {
        char gain[32];
        std::snprintf(gain, sizeof gain, "gain %.1f dB, ", *gain_tenths_ / 10.0);
        text += gain;
    } else {
        text += "gain not reported, ";
    }
    text += std::to_string(bytes_) + " bytes";
    if (bytes_ >= kSpectrumBytes) return text;
    const std::size_t arrived = seen_.count();
    // All 120 numbers came yet bytes fall short, so some chunks held under 1,024 bytes.
    if (arrived == kSpectrumChunks) return text + ", " + std::to_string(kSpectrumBytes - bytes_) + " bytes short";
    text += ", " + std::to_string(arrived) + " of " + std::to_string(kSpectrumChunks) + " chunks";
    // Every chunk that came is numbered at most highest_, so the rest below it were lost.
    const std::size_t lost = highest_ ? *highest_ + 1 - arrived : 0;
    if (lost > 0) text += ", " + std::to_string(lost) + " lost";
    return text;
}

}  // namespace tamrel::remote
