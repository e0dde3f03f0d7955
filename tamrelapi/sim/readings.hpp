#pragma once
// What the running board reports and tests set: the capture gain the AGC settled on, the trigger
// input's latch, the DMA speed and the FIFO level.

#include "tamrelapi/device_select.hpp"

namespace tamrel::sim {

struct Readings {
    short capture_gain = 0;         // 0.1 dB: CaptureGetGain / Tm2RecordGetGain
    // The trigger input's latch, 0 low, 1 high: set by an edge, cleared by SetTriggerInLevel(0);
    // read by GetTriggerInLevel and Tm2GetTriggerInLevel (instrument_trigger.cpp).
    unsigned trigger_in_level = 0;
    unsigned dma_speed = 0;         // as the board reports it (MB/s here): GetDMASpeed
    unsigned fifo_bytes = 0;        // bytes waiting in the board FIFO: GetFifo

    friend bool operator==(const Readings&, const Readings&) = default;
};

Readings default_readings(api::DeviceKind kind);

}  // namespace tamrel::sim
