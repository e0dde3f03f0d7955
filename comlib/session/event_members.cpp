// CTamrelComMFC's members of the event recorder: each forwards to comlib::EventRecorder. The
// start acts through the second board port, the recorder being of the second generation only.

#include "comlib/session/session_parts.hpp"
#include "comlib/session/tamrel_com_mfc.hpp"

unsigned CTamrelComMFC::Tm2EvtRecordSetConfig(_TmEvtRecordConfig_t config) { return parts_->events.set_config(config); }
// Copies the recorder's configuration into the caller's struct and always returns 0.
unsigned CTamrelComMFC::Tm2EvtRecordGetConfig(_TmEvtRecordConfig_t& config) const {
    config = parts_->events.config();
    return 0;
}
unsigned CTamrelComMFC::Tm2EvtRecord_Ready() { return parts_->events.ready(); }
unsigned CTamrelComMFC::Tm2EvtRecord_ReadyInfo(_TmEvtRecordReadyInfo_t* info) const {
    // A null pointer returns comlib::status::kNotAllowed and nothing is read; otherwise the ready
    // info is copied and 0 is returned.
    if (info == nullptr) return comlib::status::kNotAllowed;
    *info = parts_->events.ready_info();
    return 0;
}
void CTamrelComMFC::Tm2EvtRecordCheckDrive(_TmDriveLetterType_e drive) {
    // The drive enum reaches the recorder as its unsigned value.
    parts_->events.check_drive(static_cast<unsigned>(drive));
}
unsigned CTamrelComMFC::Tm2EvtRecord_InitConfig() { return parts_->events.prepare(); }
// Always uses the second board port, unlike the black-box ring, which picks the port by
// generation.
unsigned CTamrelComMFC::Tm2EvtRecord() { return parts_->events.start(parts_->engine.ports().second()); }
unsigned CTamrelComMFC::Tm2EvtRecordNextFileHandleReady() { return parts_->events.next_file(); }
unsigned CTamrelComMFC::Tm2EvtRecordNextFileName() { return parts_->events.name_next(); }
unsigned CTamrelComMFC::Tm2EvtRecord_StartTime() {
    // Whatever take_start_time yields is not passed on; the member always returns 0.
    parts_->events.take_start_time();
    return 0;
}
unsigned CTamrelComMFC::Tm2EvtRecord_EventGen() { return parts_->events.generate_event(); }
unsigned CTamrelComMFC::Tm2EvtRecord_SaveEventFile() { return parts_->events.save_event_file(); }
