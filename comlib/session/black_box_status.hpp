#pragma once
// The black-box recorder as the host program sees it between the notices: whether the ring
// records, where (file and byte), how many files are not yet promised to an event, how many
// events were saved, and whether the trigger input was seen and told. A host that reacts to the
// trigger input by marking an event (as tamrel-host does) reads the position here.
//
// Thread-safety: any thread, any time while the session exists; the call reads atomics and the
// ring under its lock, and never waits on the device or the network.

#include <cstdint>

#include "comlib/core/export.hpp"

class CTamrelComMFC;

namespace comlib {

struct BlackBoxStatus {
    bool recording = false;       // the session is in black-box recording
    std::int32_t file = -1;       // the ring file being recorded
    std::uint64_t position = 0;   // bytes written to it
    std::int32_t files = 0;       // ring files
    std::int32_t available = 0;   // ring files not yet promised to an event
    std::int32_t events_saved = 0;
    bool trigger_seen = false;    // the trigger input was told to the host, not yet rearmed
};

TM_EXPORT BlackBoxStatus black_box_status(const CTamrelComMFC& session);

}  // namespace comlib
