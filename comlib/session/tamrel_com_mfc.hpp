#pragma once
// CTamrelComMFC: the session with the instrument, the one class the session library exports.
// The host creates one instance and keeps it for the life of the process.
//
// The class holds no state and no logic of its own: every member forwards to the component that
// does the work (comlib/<component>/, owned through SessionParts; docs/coding.md says which
// component owns what). The names and signatures are the ones the host program and the remote
// protocol know.
//
// Thread-safety: the exported members are called from the host's thread; the session's own
// threads (console, follower, watchdog/status, UDP receive, player-remote API receive, and the
// data threads while a mode runs) call the components directly. The members that start and stop
// threads (BeginThread, TerminateAllThread, TmSetPowerOff, the destructor) are for the host's
// thread only. Each component's header states its own rules.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comlib/blackbox/black_box_types.hpp"
#include "comlib/events/event_types.hpp"
#include "comlib/core/packet.hpp"
#include "comlib/core/player_api_wire.hpp"
#include "comlib/playerapi/api_tables.hpp"
#include "comlib/core/settings_block.hpp"
#include "comlib/core/types.hpp"
#include "comlib/files/file_info.hpp"
#include "comlib/storage/copy_request.hpp"
#include "comlib/core/export.hpp"
#include "platform/host/host_window.hpp"

struct sockaddr_in;

class CTamrelComMFC;
namespace comlib {
struct SessionEnv;
struct SessionParts;
// The session's components, for tests and tools built with the library's internals.
SessionParts& parts_of(CTamrelComMFC& session);
const SessionParts& parts_of(const CTamrelComMFC& session);
}  // namespace comlib

using HWND = platform::HWND;

class TM_EXPORT CTamrelComMFC {
public:
    // ---- Lifecycle ---------------------------------------------------------------------------
    // A session over the process-wide device, drives, catalogue, network settings and clock.
    CTamrelComMFC();
    // A session over the given environment, which must outlive it.
    explicit CTamrelComMFC(const comlib::SessionEnv& env);
    ~CTamrelComMFC();
    // A copy would share threads and sockets with the original: not allowed.
    CTamrelComMFC(const CTamrelComMFC&) = delete;
    CTamrelComMFC& operator=(const CTamrelComMFC&) = delete;

    void SetMainWndHandle(HWND window);
    unsigned TmComMFCInit();
    void TmFlagInit();
    void BeginThread();
    void TerminateAllThread();
    unsigned TmAllocBuffer();
    unsigned TmFreeBuffer();
    unsigned TmDeqInit();
    void TmSetPowerOff();

    // ---- Host notifications -----------------------------------------------------------------
    void TmStatusStrUpdate(const std::u16string& text);
    void TmCmdStrUpdate(const std::u16string& text);
    platform::LRESULT TmSendMessage(int message, unsigned wparam, long lparam);
    bool TmPostMessage(int message, unsigned wparam, long lparam);
    unsigned TmSetStaticWinID(unsigned index, HWND window);
    unsigned TmSetStaticWinText(unsigned index, const std::u16string& text);
    void SetExpireCount(unsigned count);
    unsigned GetExpireCount() const;
    void DecreaseExpireCount();
    void TmPlayCaptureModeStatusPrint(TmMode_e mode);
    void TmSetGraphInitTime(TmMode_e mode);
    void SetRemoteUpdateSpeed(_TmRemoteUpdateSpeed_e speed);
    void StartStop_ThreadCyclicControl(int start);
    unsigned TmGetDMASpeed(unsigned& speed);
    unsigned TmGetCaptureGain(float& gain_db);
    void TmSetCaptureSampleCnt(_TmBWType_e bandwidth);
    void TmSetPlaySampleCnt(unsigned rate);
    unsigned GetTotalRawBytesToFFT();
    short GetSearchRange(_TmBWType_e bandwidth, float level);
    _TmVer_u GetSWVer();

    // ---- Device opening ---------------------------------------------------------------------
    unsigned TmOpenDevice();
    unsigned Tm2InitMinMaxValueForSystemMode(_Tm2SystemMode_e mode);

    // ---- GPS --------------------------------------------------------------------------------
    int OpenSerial();
    int CloseSerial();
    int Tm2GPSOpen();

    // ---- Command queue ----------------------------------------------------------------------
    unsigned TmTypeEditAddCmd(const std::u16string& line);
    unsigned TmTypeEditAddCmdAPI(const std::u16string& line);
    unsigned TmSetClearCmd();

    // ---- UDP packet protocol ----------------------------------------------------------------
    int WinSockStartUp();
    int WinSockEnd();
    int CreateUDP_Socket();
    int CloseUDP_Socket();
    int CreateUDP_Socket_SupportAPI();
    int CloseUDP_Socket_SupportAPI();
    unsigned SendCmdData(unsigned long address, TM_CMD_ID_e cmd, TM_RW_ID_e rw, unsigned length,
                         const void* data);
    unsigned TmReturnAck(unsigned status, TM_CMD_ID_e cmd);
    unsigned TmReturnRW(TM_RW_ID_e rw, TM_CMD_ID_e cmd);
    unsigned TmErrorReport(unsigned status);
    unsigned SendRawData(const sockaddr_in* destination, const void* data, int length, int pace);
    unsigned FullBandSendRawData(const sockaddr_in* destination, const void* data, int length);
    // Turns a received packet into a console line; 0 when `line` is to be queued, 4096 when the
    // packet is refused.
    unsigned Convert_RemoteCmd2ConsoleCmd(std::u16string& line, _TmPacket_t* packet);

    // ---- Player remote API -------------------------------------------------------------------
    // The API's main words (7 rows) and sub words (40 rows), laid out like gt_TmCACC.
    static const _TmAPIMainCmd_t (&gt_TmAPIMainCmd)[TM_API_MAIN_CMD_COUNT];
    static const _TmAPISubCmd_t (&gt_TmAPISubCmd)[TM_API_SUB_CMD_COUNT];
    // An API datagram to `address` (network byte order) at `port`: the data only when
    // 1 <= length <= 999, else length 0; nothing while the API socket is closed. 0.
    int Sendto_SupportAPI(unsigned long address, unsigned short port, _TmPlayerRemoteCMD_e command, unsigned length,
                          const void* data);
    // The text's characters, 2 bytes each, as an API datagram.
    int TmSendResponseAPI(const std::u16string& text, unsigned long address, unsigned short port,
                          _TmPlayerRemoteCMD_e command);
    // Calls the processor of the instrument's generation (selected by BeginThread).
    void APICmd_FuncPtrCallWrap(const std::u16string& text, unsigned long address, _TmPlayerRemoteCMD_e command);
    // The first and second generation's processors: answer one request from `address`.
    void TmAPICmd_Process(const std::u16string& text, unsigned long address, _TmPlayerRemoteCMD_e command);
    void Tm2APICmd_Process(const std::u16string& text, unsigned long address, _TmPlayerRemoteCMD_e command);

    // ---- Streaming engine: the mode controller and the record and preview paths ------------
    // The only way in and out of a mode. action: 0 stop, 1 start, 2 pause, 3 resume (second
    // generation also 4 and 5, the HD Radio pause and resume).
    unsigned TmPlayRecord(TmMode_e mode, int action);
    unsigned Tm2PlayRecord(TmMode_e mode, int action);
    unsigned TmRecord();
    unsigned Tm2Record();
    unsigned TmRecordPreview();
    unsigned Tm2RecordPreview();
    unsigned TmRecordFullBandPreview();
    unsigned Tm2RecordFullBandPreview();
    unsigned TmCloseRecordFile();
    void TmBeginThread_PushPop();
    void Tm2BeginThread_PushPop();
    void Tm2SetCaptureSampleCnt(unsigned samples);
    unsigned Tm2GetCaptureGain(float& gain_db);
    unsigned Tm2GetDMASpeed(unsigned& speed);
    // Power sums over `count` samples of interleaved 16-bit I/Q data, in groups of four samples
    // (count rounded up to a multiple of 4); each adds the samples it summed to the window count.
    // Forward: returns the address after the last group. FromLast: sums the samples just below
    // `data` and returns the lowest address summed.
    const short* TmIQSumPower(const short* data, unsigned count, TmIQPowerSum_t* result);
    const short* TmIQSumPowerFromLast(const short* data, unsigned count, TmIQPowerSum_t* result);
    const short* TmIQSumPowerDouble(const short* data, unsigned count, double result[2]);

    // ---- Play: opening a recording, the gain tables, the play path -------------------------
    unsigned TmCMDPlayFileProcess_WPJ(const std::u16string& project_path);
    unsigned TmCMDPlayFileProcess_BBR(const std::u16string& event_path);
    unsigned TmCMDPlayFileExProcess_WPJ(const std::u16string& project_path);
    unsigned TmCMDPlayFileExProcess_BBR(const std::u16string& event_path);
    unsigned Tm2CMDPlayFileExProcess_WPJ(const std::u16string& project_path);
    unsigned Tm2CMDPlayFileExProcess_BBR(const std::u16string& event_path);
    unsigned Tm2CMDPlayFileExProcess_WER(const std::u16string& event_path);
    unsigned TmPlayFileGetAllGainFromWPJFullPath(const std::u16string& project_path, double& max_power,
                                                 unsigned& max_position);
    unsigned TmPlayFileExGetAllGainFromWPJFullPath(const std::u16string& project_path, double& max_power,
                                                   unsigned& max_position);
    unsigned TmPlayFileExGetAllGainFromBBRFullPath(const std::u16string& event_path, double& max_power,
                                                   unsigned& max_position);
    unsigned TmPlayFileExGetAllGainFromWERFullPath(const std::u16string& event_path, double& max_power,
                                                   unsigned& max_position);
    unsigned TmPlayFileSelected(const _TmFileInfo_t* description);
    unsigned TmPlayFileSendFirstSpectrum(const std::u16string& sample_path);
    void TmCMDLogRequestProcess_WPJ(const std::u16string& project_path);
    void TmCMDLogRequestProcess_BBR();
    void TmCMDLogRequestProcess_WER();
    // Both gain tables with room for `entries` + 10 entries, zero-filled; 0, or 4096 when the
    // count is beyond what a recording can hold.
    unsigned AllocPlayFileGainBuffer(unsigned entries);
    void FreePlayFileGainBuffer();
    unsigned TmGetMultiplePlayFileInfo(_TmMultiplePlayFileInfo_t* destination, unsigned index) const;
    void Tm2CmdPlayFileFullPath(const std::u16string& path);
    unsigned Tm2PlaySetLogGain(float gain_db);
    unsigned TmPlay();
    unsigned Tm2Play();
    unsigned TmPlayStart_WPJ(const std::u16string& sample_path);
    unsigned TmPlayStart_BBR();
    unsigned Tm2PlayStart_WER();
    unsigned TmPlayStop_WPJ();
    unsigned TmPlayStop_BBR();
    unsigned Tm2PlayStop_WPJ();
    unsigned Tm2PlayStop_BBR();
    unsigned Tm2PlayStop_WER();
    unsigned TmPlayPosition_BBR(std::uint64_t position);
    unsigned TmPlayPosition_WER(std::uint64_t position);

    // ---- The black-box recorder ------------------------------------------------------------
    unsigned TmBlackBoxRecord();
    unsigned Tm2BlackBoxRecord();
    // Forgets the ring's state; 1 also restores the setting's defaults (60 s, 3) and clears the
    // trigger flag.
    void TmBlackBoxFileCtrlInit(int defaults);
    // Deletes the previous ring and event files and builds a ring for the record drive's free
    // space: 0, 7168 (not enough space; nothing deleted), or 6918 (setting out of range).
    unsigned TmBlackBoxFileCtrlAlloc();
    void TmBlackBoxFileCtrlFree();
    unsigned TmBlackBoxAllCreateFileName();
    unsigned TmSetBlackBoxNextFileHandle(int index);
    void TmBlackBoxGetFullPathFileName(std::u16string& sample_path, std::u16string& project_path, int index) const;
    // The ring's records: null for an index outside the ring; next(-1) is the first record.
    // Their fields are the ring's own: read them while no black-box recording runs.
    _TmBlackBoxFileInfo_t* TmGetBlackBoxFileInfo(int index);
    _TmBlackBoxFileInfo_t* TmGetPrevBlackBoxFileInfo(int index);
    _TmBlackBoxFileInfo_t* TmGetNextBlackBoxFileInfo(int index);
    void TmSetBlackBoxInfoFileType(_TmBlackBoxFileInfo_t* record, TmBlackBoxFileType_e type);
    // 0, or 6918 (nothing stored) outside record time >= 1 and keep count 1..5.
    unsigned TmSetBlackBoxSetting(_TmBBRSetting_t setting);
    void TmGetBlackBoxSetting(_TmBBRSetting_t& setting) const;
    // An event at ring file `index`, byte `position`, with the mask of the last remote event
    // request when that request named the same file and position: 0 or 4096.
    unsigned TmReceiveEvent(int index, std::int64_t position);
    // Keeps the group that closes at ring file `index` and writes its event file: 0, 4096 or 6917.
    unsigned TmSaveEventFile(int index);
    std::u16string TmGetBlackBoxMaskTypeString(int mask_type) const;

    // ---- The event recorder (second generation) --------------------------------------------
    // 0, or 6918 (nothing stored) outside record time 1..86400 s and save count 1..1000. The
    // values become the black-box setting too (the keep count at most 5).
    unsigned Tm2EvtRecordSetConfig(_TmEvtRecordConfig_t config);
    unsigned Tm2EvtRecordGetConfig(_TmEvtRecordConfig_t& config) const;
    // Drive check, preparation and the ready information to the host (129, kind 2): 0, or 6918
    // while a mode runs.
    unsigned Tm2EvtRecord_Ready();
    unsigned Tm2EvtRecord_ReadyInfo(_TmEvtRecordReadyInfo_t* info) const;
    void Tm2EvtRecordCheckDrive(_TmDriveLetterType_e drive);
    unsigned Tm2EvtRecord_InitConfig();
    // The EVENT_RECORD start as the mode controller makes it: 0 or the status that failed.
    unsigned Tm2EvtRecord();
    // The recorder's steps; while EVENT_RECORD runs they belong to its data threads.
    unsigned Tm2EvtRecordNextFileHandleReady();
    unsigned Tm2EvtRecordNextFileName();
    unsigned Tm2EvtRecord_StartTime();
    // 0, or 4096 outside EVENT_RECORD, while an event is pending or when the event budget
    // holds no event.
    unsigned Tm2EvtRecord_EventGen();
    unsigned Tm2EvtRecord_SaveEventFile();

    // ---- Storage: drives and the file copy worker -----------------------------------------
    void TmCheckDrive(_TmDriveLetterType_e drive);
    void TmCheckCopyDrive(_TmDriveLetterType_e drive);
    void UpdateSSDSize();
    // The host saw a drive disappear: what uses it is stopped (the console's stop command is
    // queued) and the host is told.
    void ExternalDriveRemoved(_TmDriveLetterType_e drive);
    // Sends the list of present drives; 0.
    unsigned TmExternalRemovedInfoNoti();
    // Runs the disk rescan command (the host's --rescan-command) for at most 60 s.
    void TmRescanDisk();
    void CopyFileBeginThread();
    // Discards the copy list and ends the copy in progress (waiting up to 3 s); its files are
    // removed.
    void CopyFileCancelThread();
    unsigned TmCopyFileListInit();
    unsigned TmCopyAddFileList(_TmCopyFileList_t request);

    // ---- What the host program reads (its "sink check" compares the play output with these) --
    _TmSettingBlock_t SettingBlock() const;
    _TmFileInfo_t PlayFileInfo() const;
    std::u16string PlaySamplePath() const;
    // The sample files play reads, in order: one for a project file, each member of a set.
    std::vector<std::u16string> PlaySamplePaths() const;
    std::uint64_t PlayRepeatStartByte() const;
    std::uint64_t PlayRepeatEndByte() const;

private:
    friend comlib::SessionParts& comlib::parts_of(CTamrelComMFC& session);
    friend const comlib::SessionParts& comlib::parts_of(const CTamrelComMFC& session);
    std::unique_ptr<comlib::SessionParts> parts_;
};
