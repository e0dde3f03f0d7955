// CTamrelComMFC's members of the black-box recorder: each forwards to comlib::BlackBox. The
// first-generation start acts through the first board port, Tm2BlackBoxRecord through the
// second; the ring building uses the port of the generation that was opened.

#include "comlib/session/session_parts.hpp"
#include "comlib/session/tamrel_com_mfc.hpp"

// Starts black-box recording on the first board port, whatever generation was opened, and returns
// black_box.start's status unchanged.
unsigned CTamrelComMFC::TmBlackBoxRecord() { return parts_->black_box.start(parts_->engine.ports().first()); }
// Same start as TmBlackBoxRecord but on the second board port; the port is fixed by the member's
// name and not by the opened generation.
unsigned CTamrelComMFC::Tm2BlackBoxRecord() { return parts_->black_box.start(parts_->engine.ports().second()); }
// Only a value of exactly 1 asks for the defaults; any other value, such as 0, 2 or -1, passes
// false.
void CTamrelComMFC::TmBlackBoxFileCtrlInit(int defaults) { parts_->black_box.init(defaults == 1); }
unsigned CTamrelComMFC::TmBlackBoxFileCtrlAlloc() {
    // The port is picked from state.second_generation() at the time of the call, so the ring is
    // built for whichever generation the session knows then.
    return parts_->black_box.allocate(parts_->engine.ports().of(parts_->state.second_generation()));
}
void CTamrelComMFC::TmBlackBoxFileCtrlFree() { parts_->black_box.free_ring(); }
unsigned CTamrelComMFC::TmBlackBoxAllCreateFileName() { return parts_->black_box.create_files(); }
unsigned CTamrelComMFC::TmSetBlackBoxNextFileHandle(int index) { return parts_->black_box.open_after(index); }
void CTamrelComMFC::TmBlackBoxGetFullPathFileName(std::u16string& sample_path, std::u16string& project_path,
                                                  int index) const {
    parts_->black_box.full_paths(sample_path, project_path, index);
}
// Returns the ring's record pointer for the index as black_box's ring gives it; no lookup or check
// happens here.
_TmBlackBoxFileInfo_t* CTamrelComMFC::TmGetBlackBoxFileInfo(int index) { return parts_->black_box.ring().record(index); }
_TmBlackBoxFileInfo_t* CTamrelComMFC::TmGetPrevBlackBoxFileInfo(int index) {
    return parts_->black_box.ring().prev(index);
}
_TmBlackBoxFileInfo_t* CTamrelComMFC::TmGetNextBlackBoxFileInfo(int index) {
    return parts_->black_box.ring().next(index);
}
void CTamrelComMFC::TmSetBlackBoxInfoFileType(_TmBlackBoxFileInfo_t* record, TmBlackBoxFileType_e type) {
    parts_->black_box.ring().set_state(record, type);
}
unsigned CTamrelComMFC::TmSetBlackBoxSetting(_TmBBRSetting_t setting) {
    return parts_->black_box.set_setting(setting);
}
// Copies the black box's current setting into the caller's struct.
void CTamrelComMFC::TmGetBlackBoxSetting(_TmBBRSetting_t& setting) const { setting = parts_->black_box.setting(); }
unsigned CTamrelComMFC::TmReceiveEvent(int index, std::int64_t position) {
    return parts_->black_box.receive_event(index, position);
}
unsigned CTamrelComMFC::TmSaveEventFile(int index) {
    // Starts at -1 and is filled in by save_event.
    std::int32_t event_number = -1;
    const unsigned saved = parts_->black_box.save_event(index, event_number);
    // The event-saved notice goes out only when save_event returns 0, so a failed save sends
    // nothing and the caller still gets the failure code.
    if (saved == 0) parts_->black_box.send_event_saved(event_number);
    return saved;
}
std::u16string CTamrelComMFC::TmGetBlackBoxMaskTypeString(int mask_type) const {
    // Builds an owned string from the text black_box_mask_text gives for the mask type.
    return std::u16string(black_box_mask_text(mask_type));
}
