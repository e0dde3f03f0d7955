#pragma once
// The event recorder as the host program sees it between the notices: whether it records,
// whether an event is being collected, how many events were saved and recordings completed, and
// whether the trigger input was seen and told. A host that reacts to the trigger input by
// generating an event (as tamrel-host does) reads it here.
//
// Thread-safety: any thread, any time while the session exists; the call reads atomics only.

#include <cstdint>

#include "comlib/core/export.hpp"

class CTamrelComMFC;

namespace comlib {

struct EventRecordStatus {
    bool recording = false;       // the session is in event recording
    bool pending = false;         // an event is being collected
    std::uint32_t saved = 0;      // events saved since the session started
    std::uint32_t completed = 0;  // recordings completed since the session started
    bool trigger_seen = false;    // the trigger input was told to the host, not yet rearmed
};

TM_EXPORT EventRecordStatus event_record_status(const CTamrelComMFC& session);

}  // namespace comlib
