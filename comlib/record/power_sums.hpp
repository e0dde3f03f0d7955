#pragma once
// The exported power summation members: the primitives of stream/iq_power.hpp, counting the
// samples they sum into the window of the capture sink's per-second measurement.
//
// Thread-safety: any thread; the meter's window count is atomic.

#include "comlib/core/types.hpp"
#include "comlib/stream/second_meter.hpp"

namespace comlib {

const short* sum_power(SecondMeter& meter, const short* data, unsigned count, TmIQPowerSum_t* result);
const short* sum_power_from_last(SecondMeter& meter, const short* data, unsigned count, TmIQPowerSum_t* result);
const short* sum_power_double(SecondMeter& meter, const short* data, unsigned count, double result[2]);

}  // namespace comlib
