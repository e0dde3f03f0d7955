// The trigger input. The board latches it: an edge at the input (control::raise_trigger) sets the
// level to 1, and it stays 1, however often it is read, until the session rearms it by writing 0.
// Writing 1 sets the latch without an edge, as the boards allow for testing. One latch serves
// both generations: the first reads it with GetTriggerInLevel, the second with
// Tm2GetTriggerInLevel, and both rearm it with SetTriggerInLevel (the session does so after it
// saves an event, whichever board it drives).

#include "tamrelapi/sim/arguments.hpp"
#include "tamrelapi/sim/capture_settings.hpp"
#include "tamrelapi/sim/instrument.hpp"

namespace tamrel::sim {

unsigned Instrument::SetTriggerInLevel(unsigned level) {
    return put("SetTriggerInLevel", Needs::either_open, arg("level", level), is_switch(level),
               [&] { readings_.update([level](Readings& r) { r.trigger_in_level = level; }); });
}

unsigned Instrument::GetTriggerInLevel(unsigned& level) {
    return get("GetTriggerInLevel", Needs::first_open, level,
               [this] { return readings_.get().trigger_in_level; });
}

unsigned Instrument::Tm2GetTriggerInLevel(unsigned& level) {
    return get("Tm2GetTriggerInLevel", Needs::second_open, level,
               [this] { return readings_.get().trigger_in_level; });
}

}  // namespace tamrel::sim
