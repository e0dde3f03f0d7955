/*
 * Builds an EventRecordStatus from a single view of the event recorder, so its four counts and
 * flags agree. trigger_seen is true only for a flag of 1.
 */
#include "comlib/session/event_record_status.hpp"

#include "comlib/session/session_parts.hpp"
#include "comlib/session/tamrel_com_mfc.hpp"

namespace comlib {

EventRecordStatus event_record_status(const CTamrelComMFC& session) {
    const SessionParts& parts = parts_of(session);
    const EventRecordView view = parts.events.view();
    EventRecordStatus status;
    status.recording = view.recording;
    status.pending = view.pending;
    status.saved = view.saved;
    status.completed = view.completed;
    status.trigger_seen = parts.state.trigger_flag.load() == 1;
    return status;
}

}  // namespace comlib
