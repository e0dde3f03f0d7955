// CTamrelComMFC's members of the streaming engine, recording, play and storage: each forwards to
// the component that does the work. The first-generation members act through the first board
// port, the second-generation (Tm2...) members through the second.

#include "comlib/record/power_sums.hpp"
#include "comlib/session/session_parts.hpp"
#include "comlib/session/tamrel_com_mfc.hpp"
#include "comlib/stream/board_readings.hpp"

namespace {
using comlib::Player;
}  // namespace

// ---- The mode controller, recording and previews ------------------------------------------------
unsigned CTamrelComMFC::TmPlayRecord(TmMode_e mode, int action) {
    // The mode and action pass through unchanged, so the returned status is the mode controller's
    // own, and any check on `action` happens there; the Tm2 twin below differs only in the port it
    // hands over.
    return parts_->modes.play_record(parts_->engine.ports().first(), mode, action);
}
unsigned CTamrelComMFC::Tm2PlayRecord(TmMode_e mode, int action) {
    return parts_->modes.play_record(parts_->engine.ports().second(), mode, action);
}
// Recording starts on the recorder directly rather than through modes.play_record; the return
// value is the recorder's status for that port.
unsigned CTamrelComMFC::TmRecord() { return parts_->recorder.start_record(parts_->engine.ports().first()); }
unsigned CTamrelComMFC::Tm2Record() { return parts_->recorder.start_record(parts_->engine.ports().second()); }
// Both preview kinds use one recorder entry point and differ only in the mode constant passed:
// TM_MODE_RECORD_PREVIEW here and in the Tm2 twin, TM_MODE_FULL_BAND_PREVIEW in the full-band
// pair.
unsigned CTamrelComMFC::TmRecordPreview() {
    return parts_->recorder.start_preview(parts_->engine.ports().first(), TM_MODE_RECORD_PREVIEW);
}
unsigned CTamrelComMFC::Tm2RecordPreview() {
    return parts_->recorder.start_preview(parts_->engine.ports().second(), TM_MODE_RECORD_PREVIEW);
}
unsigned CTamrelComMFC::TmRecordFullBandPreview() {
    return parts_->recorder.start_preview(parts_->engine.ports().first(), TM_MODE_FULL_BAND_PREVIEW);
}
unsigned CTamrelComMFC::Tm2RecordFullBandPreview() {
    return parts_->recorder.start_preview(parts_->engine.ports().second(), TM_MODE_FULL_BAND_PREVIEW);
}
// close_files takes no port, so one member serves both generations and acts on whatever files the
// recorder holds open.
unsigned CTamrelComMFC::TmCloseRecordFile() { return parts_->recorder.close_files(); }
// Starts the mode controller's data threads for the chosen port; these are not among the threads
// SessionParts::begin_threads starts.
void CTamrelComMFC::TmBeginThread_PushPop() { parts_->modes.begin_data_threads(parts_->engine.ports().first()); }
void CTamrelComMFC::Tm2BeginThread_PushPop() { parts_->modes.begin_data_threads(parts_->engine.ports().second()); }
// The second generation sets a raw sample count, while the first-generation TmSetCaptureSampleCnt
// takes a bandwidth instead; both write into engine.figures, which read_capture_gain reads below.
void CTamrelComMFC::Tm2SetCaptureSampleCnt(unsigned samples) { parts_->engine.figures.set_capture_samples(samples); }
// The gain is worked out from the port together with the capture figures stored in engine.figures,
// so it follows the last sample count or bandwidth set; the value goes to `gain_db` and the return
// is a status.
unsigned CTamrelComMFC::Tm2GetCaptureGain(float& gain_db) {
    return comlib::read_capture_gain(parts_->engine.ports().second(), parts_->engine.figures, gain_db);
}
// The DMA speed report needs the session state and the link as well as the port; the speed comes
// back through `speed`.
unsigned CTamrelComMFC::Tm2GetDMASpeed(unsigned& speed) {
    return comlib::report_dma_speed(parts_->engine.ports().second(), parts_->state, parts_->link, speed);
}
// All three sums go through the meter of the recorder's sink; the Double form writes into a
// two-element double array in place of a TmIQPowerSum_t.
const short* CTamrelComMFC::TmIQSumPower(const short* data, unsigned count, TmIQPowerSum_t* result) {
    return comlib::sum_power(parts_->recorder.sink().meter(), data, count, result);
}
const short* CTamrelComMFC::TmIQSumPowerFromLast(const short* data, unsigned count, TmIQPowerSum_t* result) {
    return comlib::sum_power_from_last(parts_->recorder.sink().meter(), data, count, result);
}
const short* CTamrelComMFC::TmIQSumPowerDouble(const short* data, unsigned count, double result[2]) {
    return comlib::sum_power_double(parts_->recorder.sink().meter(), data, count, result);
}

// ---- Play -----------------------------------------------------------------------------------------
unsigned CTamrelComMFC::TmCMDPlayFileProcess_WPJ(const std::u16string& project_path) {
    // The opener picks the open path: play_file for the PlayFile members, play_file_ex for the
    // PlayFileEx ones, second for every Tm2 one; the file kind separates project, black-box and
    // event files, and the event kind is only opened through the second opener.
    return parts_->player.open(Player::Opener::play_file, project_path, TM_FILE_KIND_PROJECT);
}
unsigned CTamrelComMFC::TmCMDPlayFileProcess_BBR(const std::u16string& event_path) {
    return parts_->player.open(Player::Opener::play_file, event_path, TM_FILE_KIND_BLACK_BOX);
}
unsigned CTamrelComMFC::TmCMDPlayFileExProcess_WPJ(const std::u16string& project_path) {
    return parts_->player.open(Player::Opener::play_file_ex, project_path, TM_FILE_KIND_PROJECT);
}
unsigned CTamrelComMFC::TmCMDPlayFileExProcess_BBR(const std::u16string& event_path) {
    return parts_->player.open(Player::Opener::play_file_ex, event_path, TM_FILE_KIND_BLACK_BOX);
}
unsigned CTamrelComMFC::Tm2CMDPlayFileExProcess_WPJ(const std::u16string& project_path) {
    return parts_->player.open(Player::Opener::second, project_path, TM_FILE_KIND_PROJECT);
}
unsigned CTamrelComMFC::Tm2CMDPlayFileExProcess_BBR(const std::u16string& event_path) {
    return parts_->player.open(Player::Opener::second, event_path, TM_FILE_KIND_BLACK_BOX);
}
unsigned CTamrelComMFC::Tm2CMDPlayFileExProcess_WER(const std::u16string& event_path) {
    return parts_->player.open(Player::Opener::second, event_path, TM_FILE_KIND_EVENT);
}
// The flag selects the PlayFile variant (true) or the PlayFileEx variant (false); the peak power
// and its position come back through the two references.
unsigned CTamrelComMFC::TmPlayFileGetAllGainFromWPJFullPath(const std::u16string& project_path, double& max_power,
                                                            unsigned& max_position) {
    return parts_->player.gains_from_project(project_path, true, max_power, max_position);
}
unsigned CTamrelComMFC::TmPlayFileExGetAllGainFromWPJFullPath(const std::u16string& project_path,
                                                              double& max_power, unsigned& max_position) {
    return parts_->player.gains_from_project(project_path, false, max_power, max_position);
}
// The path parameter is unnamed and unused: BBR and WER gains come from the player's set of that
// kind, not from the file passed in.
unsigned CTamrelComMFC::TmPlayFileExGetAllGainFromBBRFullPath(const std::u16string&, double& max_power,
                                                              unsigned& max_position) {
    return parts_->player.gains_from_set(TM_FILE_KIND_BLACK_BOX, max_power, max_position);
}
unsigned CTamrelComMFC::TmPlayFileExGetAllGainFromWERFullPath(const std::u16string&, double& max_power,
                                                              unsigned& max_position) {
    return parts_->player.gains_from_set(TM_FILE_KIND_EVENT, max_power, max_position);
}
// The description is handed to the player as the same pointer; the player decides what it keeps
// from it.
unsigned CTamrelComMFC::TmPlayFileSelected(const _TmFileInfo_t* description) {
    return parts_->player.select(description);
}
unsigned CTamrelComMFC::TmPlayFileSendFirstSpectrum(const std::u16string& sample_path) {
    return parts_->player.send_first_spectrum(sample_path);
}
// A project log request names its file, while the set requests below pass only the kind, like the
// set gain members above.
void CTamrelComMFC::TmCMDLogRequestProcess_WPJ(const std::u16string& project_path) {
    parts_->player.log_request_project(project_path);
}
void CTamrelComMFC::TmCMDLogRequestProcess_BBR() { parts_->player.log_request_set(TM_FILE_KIND_BLACK_BOX); }
void CTamrelComMFC::TmCMDLogRequestProcess_WER() { parts_->player.log_request_set(TM_FILE_KIND_EVENT); }
unsigned CTamrelComMFC::AllocPlayFileGainBuffer(unsigned entries) { return parts_->player.alloc_gain_tables(entries); }
void CTamrelComMFC::FreePlayFileGainBuffer() { parts_->player.free_gain_tables(); }
unsigned CTamrelComMFC::TmGetMultiplePlayFileInfo(_TmMultiplePlayFileInfo_t* destination, unsigned index) const {
    return parts_->player.set_file_info(destination, index);
}
void CTamrelComMFC::Tm2CmdPlayFileFullPath(const std::u16string& path) { parts_->player.send_full_path(path); }
unsigned CTamrelComMFC::Tm2PlaySetLogGain(float gain_db) { return parts_->player.set_log_gain(gain_db); }
// Play start and finish take a port, whereas the PlayStart members below open files without one.
unsigned CTamrelComMFC::TmPlay() { return parts_->player.start(parts_->engine.ports().first()); }
unsigned CTamrelComMFC::Tm2Play() { return parts_->player.start(parts_->engine.ports().second()); }
unsigned CTamrelComMFC::TmPlayStart_WPJ(const std::u16string& sample_path) {
    return parts_->player.open_project_files(sample_path);
}
unsigned CTamrelComMFC::TmPlayStart_BBR() { return parts_->player.open_set_files(TM_FILE_KIND_BLACK_BOX); }
unsigned CTamrelComMFC::Tm2PlayStart_WER() { return parts_->player.open_set_files(TM_FILE_KIND_EVENT); }
// All five stop members make the same call: finish takes no file kind, only the port, so WPJ, BBR
// and WER stops on one generation behave alike.
unsigned CTamrelComMFC::TmPlayStop_WPJ() { return parts_->player.finish(parts_->engine.ports().first()); }
unsigned CTamrelComMFC::TmPlayStop_BBR() { return parts_->player.finish(parts_->engine.ports().first()); }
unsigned CTamrelComMFC::Tm2PlayStop_WPJ() { return parts_->player.finish(parts_->engine.ports().second()); }
unsigned CTamrelComMFC::Tm2PlayStop_BBR() { return parts_->player.finish(parts_->engine.ports().second()); }
unsigned CTamrelComMFC::Tm2PlayStop_WER() { return parts_->player.finish(parts_->engine.ports().second()); }
// Both position setters make one call without the kind, so the byte position applies to whichever
// set the player has open.
unsigned CTamrelComMFC::TmPlayPosition_BBR(std::uint64_t position) { return parts_->player.position_in_set(position); }
unsigned CTamrelComMFC::TmPlayPosition_WER(std::uint64_t position) { return parts_->player.position_in_set(position); }

// ---- Storage --------------------------------------------------------------------------------------
void CTamrelComMFC::TmCheckDrive(_TmDriveLetterType_e drive) { parts_->drives.check_drive(drive); }
// The record drive and the copy drive are checked by separate Drives members.
void CTamrelComMFC::TmCheckCopyDrive(_TmDriveLetterType_e drive) { parts_->drives.check_copy_drive(drive); }
void CTamrelComMFC::UpdateSSDSize() { parts_->drives.update_size(); }
void CTamrelComMFC::ExternalDriveRemoved(_TmDriveLetterType_e drive) { parts_->monitor.drive_removed(drive); }
// The status is always 0; send_drive_list's outcome is not reported.
unsigned CTamrelComMFC::TmExternalRemovedInfoNoti() {
    parts_->monitor.send_drive_list();
    return 0;
}
// The rescan result is deliberately discarded, so the host never sees whether the command
// succeeded or timed out.
void CTamrelComMFC::TmRescanDisk() { (void)parts_->monitor.rescan(); }
// The copy runs over the list built by TmCopyFileListInit (clear) and then TmCopyAddFileList
// (append), so a begin after an init with no adds has nothing to copy.
void CTamrelComMFC::CopyFileBeginThread() { parts_->copier.begin(); }
void CTamrelComMFC::CopyFileCancelThread() { parts_->copier.cancel(); }
// clear and add return nothing, so these two members always report 0.
unsigned CTamrelComMFC::TmCopyFileListInit() {
    parts_->copier.clear();
    return 0;
}
unsigned CTamrelComMFC::TmCopyAddFileList(_TmCopyFileList_t request) {
    parts_->copier.add(request);
    return 0;
}

// ---- What the host program reads ----------------------------------------------------------------
_TmSettingBlock_t CTamrelComMFC::SettingBlock() const { return parts_->state.settings.snapshot(); }
// Each reader returns by value, so the host gets its own copy of the player's data at the time of
// the call.
_TmFileInfo_t CTamrelComMFC::PlayFileInfo() const { return parts_->player.info(); }
std::u16string CTamrelComMFC::PlaySamplePath() const { return parts_->player.sample_path(); }
std::vector<std::u16string> CTamrelComMFC::PlaySamplePaths() const { return parts_->player.sample_paths(); }
// The repeat bounds are atomics in the player's position and are read with load(), so the host's
// read needs no lock against threads writing them.
std::uint64_t CTamrelComMFC::PlayRepeatStartByte() const {
    return parts_->player.position().repeat_start_byte.load();
}
std::uint64_t CTamrelComMFC::PlayRepeatEndByte() const { return parts_->player.position().repeat_end_byte.load(); }
