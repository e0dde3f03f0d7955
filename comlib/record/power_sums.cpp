/*
 * Wraps the IQ power primitives so that each call also adds the samples it summed to the second
 * meter's window, as the primitive's power group count for `count` times four samples a group.
 * Each wrapper returns the primitive's pointer unchanged; the lane forms copy the two lanes into
 * the caller's structure, and the double form writes its two sums directly.
 */
#include "comlib/record/power_sums.hpp"

#include "comlib/stream/iq_power.hpp"

namespace comlib {
namespace {
constexpr std::uint32_t kSamplesPerGroup = 4;

void count_window(SecondMeter& meter, unsigned count) {
    meter.add_to_window(comlib::iq_power_groups(count) * kSamplesPerGroup);
}

void copy_lanes(const comlib::IqPowerLanes& lanes, TmIQPowerSum_t* result) {
    result->lane[0] = lanes.lane[0];
    result->lane[1] = lanes.lane[1];
}
}  // namespace

const short* sum_power(SecondMeter& meter, const short* data, unsigned count, TmIQPowerSum_t* result) {
    comlib::IqPowerLanes lanes{};
    const short* end = comlib::iq_sum_power(data, count, lanes);
    copy_lanes(lanes, result);
    count_window(meter, count);
    return end;
}

const short* sum_power_from_last(SecondMeter& meter, const short* data, unsigned count, TmIQPowerSum_t* result) {
    comlib::IqPowerLanes lanes{};
    const short* lowest = comlib::iq_sum_power_from_last(data, count, lanes);
    copy_lanes(lanes, result);
    count_window(meter, count);
    return lowest;
}

const short* sum_power_double(SecondMeter& meter, const short* data, unsigned count, double result[2]) {
    const short* end = comlib::iq_sum_power_double(data, count, result);
    count_window(meter, count);
    return end;
}

}  // namespace comlib
