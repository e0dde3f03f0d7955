// CTamrelComMFC's members of the session's life, the host's windows, device opening, GPS, the
// command queue and the UDP protocol: each forwards to the component that does the work.

#include "comlib/session/tamrel_com_mfc.hpp"

#include "comlib/device/software_version.hpp"
#include "comlib/record/search_range.hpp"
#include "comlib/session/session_parts.hpp"
#include "comlib/stream/board_readings.hpp"

namespace comlib {
// Gives the components out by reference through a friend, since parts_ is private; the reference
// is valid only while the session lives.
SessionParts& parts_of(CTamrelComMFC& session) { return *session.parts_; }
const SessionParts& parts_of(const CTamrelComMFC& session) { return *session.parts_; }
}  // namespace comlib

using comlib::SessionParts;

// Delegates to the environment constructor with the process-wide environment.
CTamrelComMFC::CTamrelComMFC() : CTamrelComMFC(comlib::SessionEnv::process()) {}
// Builds all components in one allocation; SessionParts initialises its members in declaration
// order, which follows their dependencies.
CTamrelComMFC::CTamrelComMFC(const comlib::SessionEnv& env) : parts_(std::make_unique<SessionParts>(env)) {}
// Defaulted here, where SessionParts is complete; destroying parts_ destroys the components in
// reverse member order.
CTamrelComMFC::~CTamrelComMFC() = default;

// ---- Lifecycle ----------------------------------------------------------------------------------
void CTamrelComMFC::SetMainWndHandle(HWND window) { parts_->lines.set_main_window(window); }
// Does nothing and returns 0: setup is done by the constructor, TmFlagInit and BeginThread.
unsigned CTamrelComMFC::TmComMFCInit() { return 0; }
void CTamrelComMFC::TmFlagInit() { parts_->flag_init(); }
void CTamrelComMFC::BeginThread() { parts_->begin_threads(); }
void CTamrelComMFC::TerminateAllThread() { parts_->terminate_threads(); }
unsigned CTamrelComMFC::TmAllocBuffer() {
    (void)parts_->engine.allocate_ring();  // a failure is said once; the modes refuse to start
    return 0;
}
// free_ring returns nothing, so both buffer members report 0 whatever happens.
unsigned CTamrelComMFC::TmFreeBuffer() {
    parts_->engine.free_ring();
    return 0;
}
// Identical to TmSetClearCmd: it empties the command queue and returns 0.
unsigned CTamrelComMFC::TmDeqInit() { return TmSetClearCmd(); }
void CTamrelComMFC::TmSetPowerOff() { parts_->power_off(); }

// ---- Host notifications -------------------------------------------------------------------------
void CTamrelComMFC::TmStatusStrUpdate(const std::u16string& text) { parts_->lines.status(text); }
void CTamrelComMFC::TmCmdStrUpdate(const std::u16string& text) { parts_->lines.echo(text); }
// The int message id is cast to unsigned, so a negative id arrives as a large value; TmPostMessage
// does the same.
platform::LRESULT CTamrelComMFC::TmSendMessage(int message, unsigned wparam, long lparam) {
    return parts_->lines.send_message(static_cast<unsigned>(message), wparam, lparam);
}
bool CTamrelComMFC::TmPostMessage(int message, unsigned wparam, long lparam) {
    return parts_->lines.post_message(static_cast<unsigned>(message), wparam, lparam);
}
unsigned CTamrelComMFC::TmSetStaticWinID(unsigned index, HWND window) {
    return parts_->lines.set_static_window(index, window);
}
unsigned CTamrelComMFC::TmSetStaticWinText(unsigned index, const std::u16string& text) {
    return parts_->lines.set_static_text(index, text);
}
// The expire count lives in the link, and these three members only set, read and decrement it
// there.
void CTamrelComMFC::SetExpireCount(unsigned count) { parts_->link.set_expire_count(count); }
unsigned CTamrelComMFC::GetExpireCount() const { return parts_->link.expire_count(); }
void CTamrelComMFC::DecreaseExpireCount() { parts_->link.decrease_expire_count(); }
void CTamrelComMFC::TmPlayCaptureModeStatusPrint(TmMode_e mode) { parts_->lines.mode_line(mode); }
void CTamrelComMFC::TmSetGraphInitTime(TmMode_e mode) { parts_->modes.send_graph_init(mode); }
void CTamrelComMFC::SetRemoteUpdateSpeed(_TmRemoteUpdateSpeed_e speed) {
    parts_->engine.timing.set_remote_update_speed(speed);
}
void CTamrelComMFC::StartStop_ThreadCyclicControl(int start) { parts_->periodic.cyclic_control(start); }
// First-generation counterparts of Tm2GetDMASpeed and Tm2GetCaptureGain; they differ only in using
// the first port.
unsigned CTamrelComMFC::TmGetDMASpeed(unsigned& speed) {
    return comlib::report_dma_speed(parts_->engine.ports().first(), parts_->state, parts_->link, speed);
}
unsigned CTamrelComMFC::TmGetCaptureGain(float& gain_db) {
    return comlib::read_capture_gain(parts_->engine.ports().first(), parts_->engine.figures, gain_db);
}
// The first generation sets a bandwidth, and the play sample count is a separate rate in the same
// engine.figures.
void CTamrelComMFC::TmSetCaptureSampleCnt(_TmBWType_e bandwidth) {
    parts_->engine.figures.set_capture_bandwidth(bandwidth);
}
void CTamrelComMFC::TmSetPlaySampleCnt(unsigned rate) { parts_->engine.figures.set_play_rate(rate); }
unsigned CTamrelComMFC::GetTotalRawBytesToFFT() { return parts_->engine.timing.total_raw_bytes_to_fft(); }
// The bandwidth parameter is unused: the range depends on `level` alone.
short CTamrelComMFC::GetSearchRange(_TmBWType_e, float level) { return comlib::search_range(level); }
_TmVer_u CTamrelComMFC::GetSWVer() { return comlib::software_version(); }

// ---- Device opening and GPS ---------------------------------------------------------------------
unsigned CTamrelComMFC::TmOpenDevice() { return parts_->device.open(); }
unsigned CTamrelComMFC::Tm2InitMinMaxValueForSystemMode(_Tm2SystemMode_e mode) {
    return parts_->device.init_limits(mode);
}
int CTamrelComMFC::OpenSerial() { return parts_->gps.open_serial(); }
int CTamrelComMFC::CloseSerial() { return parts_->gps.close_serial(); }
int CTamrelComMFC::Tm2GPSOpen() { return parts_->gps.open_board_gps(); }

// ---- Command queue ------------------------------------------------------------------------------
unsigned CTamrelComMFC::TmTypeEditAddCmd(const std::u16string& line) { return parts_->queue.push(line); }
unsigned CTamrelComMFC::TmTypeEditAddCmdAPI(const std::u16string& line) { return parts_->queue.push(line); }
unsigned CTamrelComMFC::TmSetClearCmd() {
    parts_->queue.clear();
    return 0;
}

// ---- UDP packet protocol ------------------------------------------------------------------------
// BSD sockets need no start-up or clean-up of a socket library.
int CTamrelComMFC::WinSockStartUp() { return 0; }
int CTamrelComMFC::WinSockEnd() { return 0; }
int CTamrelComMFC::CreateUDP_Socket() { return parts_->link.create_main_socket(); }
// close_main_socket returns nothing, so both close members always return 0.
int CTamrelComMFC::CloseUDP_Socket() {
    parts_->link.close_main_socket();
    return 0;
}
int CTamrelComMFC::CreateUDP_Socket_SupportAPI() { return parts_->link.create_api_socket(); }
int CTamrelComMFC::CloseUDP_Socket_SupportAPI() {
    parts_->link.close_api_socket();
    return 0;
}
unsigned CTamrelComMFC::SendCmdData(unsigned long address, TM_CMD_ID_e cmd, TM_RW_ID_e rw, unsigned length,
                                    const void* data) {
    return parts_->link.send(address, cmd, rw, length, data);
}
// TmReturnRW takes (rw, cmd), but link.to_host takes (cmd, rw); keep this order when changing
// either signature.
unsigned CTamrelComMFC::TmReturnAck(unsigned status, TM_CMD_ID_e cmd) { return parts_->link.ack(status, cmd); }
unsigned CTamrelComMFC::TmReturnRW(TM_RW_ID_e rw, TM_CMD_ID_e cmd) { return parts_->link.to_host(cmd, rw); }
unsigned CTamrelComMFC::TmErrorReport(unsigned status) { return parts_->link.error_report(status); }
unsigned CTamrelComMFC::SendRawData(const sockaddr_in* destination, const void* data, int length, int pace) {
    return parts_->link.send_raw(destination, data, length, pace);
}
unsigned CTamrelComMFC::FullBandSendRawData(const sockaddr_in* destination, const void* data, int length) {
    return parts_->link.send_full_band_raw(destination, data, length);
}
unsigned CTamrelComMFC::Convert_RemoteCmd2ConsoleCmd(std::u16string& line, _TmPacket_t* packet) {
    return parts_->link.translate(line, packet);
}
