/*
 * Builds a BlackBoxStatus snapshot. Recording means the session's mode is exactly
 * TM_MODE_BBR_RECORD, and the file, position and ring counts come from the black box's recording
 * place and ring.
 */
#include "comlib/session/black_box_status.hpp"

#include "comlib/session/session_parts.hpp"
#include "comlib/session/tamrel_com_mfc.hpp"

namespace comlib {

BlackBoxStatus black_box_status(const CTamrelComMFC& session) {
    const SessionParts& parts = parts_of(session);
    const BlackBox& box = parts.black_box;
    BlackBoxStatus status;
    status.recording = parts.state.mode.load() == TM_MODE_BBR_RECORD;
    const BlackBox::RecordingPlace place = box.recording_place();
    status.file = place.file;
    status.position = place.position;
    status.files = box.ring().size();
    status.available = box.ring().available();
    status.events_saved = box.ring().events_saved();
    // Only a trigger flag of exactly 1 counts as seen.
    status.trigger_seen = parts.state.trigger_flag.load() == 1;
    return status;
}

}  // namespace comlib
