#pragma once
// What the host does when the session tells of the trigger input:
// - while the black box records, it marks an event of mask type TRIGGER (6) at the position the
//   ring records at, with the console line "bbrevent FILE POSITION 6";
// - while the event recorder records, it generates an event with the console line
//   "evtgen Trigger input", unless an event is being collected already (the recorder would
//   refuse it; the operator is told instead).
// Once per trigger: the session rearms the input when the event's set is saved. A trigger seen
// while neither records is left alone.
//
// Thread-safety: the host's main thread only.

#include <optional>
#include <string>

#include "comlib/session/black_box_status.hpp"
#include "comlib/session/event_record_status.hpp"

class CTamrelComMFC;

class TriggerWatch {
public:
    // The console line that marks the trigger `status` tells of, once per trigger.
    std::optional<std::string> look(const comlib::BlackBoxStatus& status);
    // The console line that generates an event for the trigger `status` tells of, once per
    // trigger; `notice` says what was done (also when nothing was).
    std::optional<std::string> look(const comlib::EventRecordStatus& status, std::string& notice);
    // Looks at the session; a line to queue and what to tell the operator, when there is one.
    std::optional<std::string> tick(const CTamrelComMFC& session, std::string& notice);

private:
    bool marked_ = false;  // the trigger the session tells of now was marked (or told as not)
};
