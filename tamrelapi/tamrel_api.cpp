/*
 * Implements every CTamrelAPI member as a one-line call into the process back-end returned by
 * backend(), handing arguments and out-parameters straight through and returning the back-end's
 * status unchanged. The object adds no state, validation or locking of its own, so argument
 * ranges, generation checks, the not-open and no-device statuses and the thread-safety rules all
 * come from the back-end. Because each member calls backend() anew, every CTamrelAPI instance
 * reaches the same back-end, and calls may come in any order the back-end accepts.
 */
#include "tamrelapi/tamrel_api.hpp"

#include "tamrelapi/backend.hpp"

using tamrel::api::backend;

// Count and Tm2Count return a number of boards rather than a status, whatever the back-end
// reports; 0 means no board of that generation was found.
unsigned CTamrelAPI::Count() const { return backend().Count(); }
unsigned CTamrelAPI::Tm2Count() const { return backend().Tm2Count(); }
// The board index is zero-based and is not compared with Count() here, so an index past the last
// board is left to the back-end to refuse.
unsigned CTamrelAPI::Open(unsigned board) const { return backend().Open(board); }
unsigned CTamrelAPI::Tm2Open(unsigned board) const { return backend().Tm2Open(board); }
// Close and Tm2Close take no board index, so which board they release is decided by the back-end's
// own open state.
unsigned CTamrelAPI::Close() const { return backend().Close(); }
unsigned CTamrelAPI::Tm2Close() const { return backend().Tm2Close(); }
unsigned CTamrelAPI::SetImageType(unsigned type) const { return backend().SetImageType(type); }

// The string is passed on by reference, so the back-end fills the caller's own variable; nothing
// is built or converted at this layer.
unsigned CTamrelAPI::GetDllVerUniCode(std::u16string& text) const {
    return backend().GetDllVerUniCode(text);
}

// Buffer and size pass through unchecked: a null buffer or a size of 0 reaches the back-end as
// given, and the truncation and zero padding are done there.
unsigned CTamrelAPI::GetSerialNum(char* buffer, unsigned size) const {
    return backend().GetSerialNum(buffer, size);
}

unsigned CTamrelAPI::GetSerialNumUniCode(std::u16string& text) const {
    return backend().GetSerialNumUniCode(text);
}

unsigned CTamrelAPI::GetHWPCBVer(unsigned& version) const {
    return backend().GetHWPCBVer(version);
}

unsigned CTamrelAPI::PlayGetAttenID(unsigned& id) const { return backend().PlayGetAttenID(id); }
unsigned CTamrelAPI::CaptureGetDCID(unsigned& id) const { return backend().CaptureGetDCID(id); }

// Gains travel as shorts in tenths of a dB, for example -35 for -3.5 dB; no scaling happens at
// this layer.
unsigned CTamrelAPI::CaptureGetGain(short& tenth_db) const {
    return backend().CaptureGetGain(tenth_db);
}

unsigned CTamrelAPI::Tm2PlaySetLogGain(short tenth_db) const {
    return backend().Tm2PlaySetLogGain(tenth_db);
}

// The three arguments keep their order: bandwidth index, gain in 0.1 dB, ramp speed in ms. Reading
// the value back through PlayGetCapturingGainOrSetCapturedGain depends on the back-end keeping it.
unsigned CTamrelAPI::PlaySetCapturingGainOrSetCapturedGain(unsigned bandwidth, short tenth_db,
                                                           unsigned speed) const {
    return backend().PlaySetCapturingGainOrSetCapturedGain(bandwidth, tenth_db, speed);
}

// Because Write is all or nothing, a status of 0 with transferred 0 means the board had no room in
// time; a caller looping on Write must test transferred, not only the status.
unsigned CTamrelAPI::Write(const void* buffer, unsigned length, unsigned& transferred) const {
    return backend().Write(buffer, length, transferred);
}

// The bandwidth type and the rate arrive separately and are not checked against each other here,
// for example type 0 together with 30,000,000.
unsigned CTamrelAPI::PlaySetBW(unsigned bandwidth, unsigned iq_rate) const {
    return backend().PlaySetBW(bandwidth, iq_rate);
}

unsigned CTamrelAPI::PlayGetCapturingGainOrSetCapturedGain(short& tenth_db) const {
    return backend().PlayGetCapturingGainOrSetCapturedGain(tenth_db);
}

// Frequencies are whole hertz in an unsigned, so the 1,000,000,000 Hz upper limit fits easily in
// 32 bits.
unsigned CTamrelAPI::PlaySetCenterFreq(unsigned hz) const {
    return backend().PlaySetCenterFreq(hz);
}

unsigned CTamrelAPI::GetPlayByteIndicator(unsigned& indicator) const {
    return backend().GetPlayByteIndicator(indicator);
}

unsigned CTamrelAPI::PlayGetCenterFreq(unsigned& hz) const {
    return backend().PlayGetCenterFreq(hz);
}

unsigned CTamrelAPI::PlaySetGain(short tenth_db) const { return backend().PlaySetGain(tenth_db); }

unsigned CTamrelAPI::PlayGetGain(short& tenth_db) const { return backend().PlayGetGain(tenth_db); }

unsigned CTamrelAPI::PlayGetBW(unsigned& iq_rate) const { return backend().PlayGetBW(iq_rate); }

unsigned CTamrelAPI::PlaySetSpectralInv(unsigned on) const {
    return backend().PlaySetSpectralInv(on);
}

unsigned CTamrelAPI::CaptureSetCenterFreq(unsigned hz) const {
    return backend().CaptureSetCenterFreq(hz);
}

unsigned CTamrelAPI::CaptureGetCenterFreq(unsigned& hz) const {
    return backend().CaptureGetCenterFreq(hz);
}

// The range is in tenths of a dBm, so -550 stands for -55.0 dBm.
unsigned CTamrelAPI::CaptureSetRange(short tenth_dbm) const {
    return backend().CaptureSetRange(tenth_dbm);
}

unsigned CTamrelAPI::CaptureGetRange(short& tenth_dbm) const {
    return backend().CaptureGetRange(tenth_dbm);
}

unsigned CTamrelAPI::CaptureSetPreAmp(unsigned on) const { return backend().CaptureSetPreAmp(on); }

unsigned CTamrelAPI::CaptureGetPreAmp(unsigned& on) const {
    return backend().CaptureGetPreAmp(on);
}

unsigned CTamrelAPI::CaptureSetLoopThr(unsigned on) const {
    return backend().CaptureSetLoopThr(on);
}

unsigned CTamrelAPI::CaptureSetAGC(unsigned on) const { return backend().CaptureSetAGC(on); }

unsigned CTamrelAPI::CaptureSetAGCSpeed(unsigned ms) const {
    return backend().CaptureSetAGCSpeed(ms);
}

unsigned CTamrelAPI::CaptureGetAGCSpeed(unsigned& ms) const {
    return backend().CaptureGetAGCSpeed(ms);
}

// The accepted values match board_mode_play, board_mode_capture and board_mode_full_band_capture
// (0, 1, 3); 2 is not among them, and is_board_mode returns false for it.
unsigned CTamrelAPI::SetCapturePlayMode(unsigned mode) const {
    return backend().SetCapturePlayMode(mode);
}

unsigned CTamrelAPI::SetRef10M(unsigned external) const { return backend().SetRef10M(external); }

unsigned CTamrelAPI::GetRef10M(unsigned& external) const { return backend().GetRef10M(external); }

unsigned CTamrelAPI::SetTrigger(unsigned on) const { return backend().SetTrigger(on); }

unsigned CTamrelAPI::GetTrigger(unsigned& on) const { return backend().GetTrigger(on); }

unsigned CTamrelAPI::SetTriggerInLevel(unsigned level) const {
    return backend().SetTriggerInLevel(level);
}

unsigned CTamrelAPI::GetTriggerInLevel(unsigned& level) const {
    return backend().GetTriggerInLevel(level);
}

unsigned CTamrelAPI::GetDMASpeed(unsigned& speed) const { return backend().GetDMASpeed(speed); }
unsigned CTamrelAPI::GetFifo(unsigned& bytes) const { return backend().GetFifo(bytes); }
// The count wraps at 2^32, so a reader subtracts in unsigned arithmetic: a reading of
// 4,294,967,295 followed by 2 gives 2 - 4,294,967,295 = 3 overflows modulo 2^32.
unsigned CTamrelAPI::GetFifoOverflow(unsigned& count) const {
    return backend().GetFifoOverflow(count);
}
unsigned CTamrelAPI::FifoReset() const { return backend().FifoReset(); }
// Start and Stop carry no direction; on the first generation the RF output enable picks play or
// capture, so PlaySetRfOutEnable has to be set before Start.
unsigned CTamrelAPI::Start() const { return backend().Start(); }
unsigned CTamrelAPI::Stop() const { return backend().Stop(); }

// A status of 0 with transferred 0 means the block was not all waiting in time; the caller retries
// rather than treating it as an error.
unsigned CTamrelAPI::Read(void* buffer, unsigned length, unsigned& transferred) const {
    return backend().Read(buffer, length, transferred);
}

// capture_rate_of_bandwidth maps 0 to 10,000,000 and every other value to 30,000,000 samples per
// second, so only 0 and 1 have a defined meaning.
unsigned CTamrelAPI::CaptureSetBW(unsigned bandwidth) const {
    return backend().CaptureSetBW(bandwidth);
}

unsigned CTamrelAPI::CaptureGetBW(unsigned& bandwidth) const {
    return backend().CaptureGetBW(bandwidth);
}

unsigned CTamrelAPI::SetPowerOffMode(unsigned mode) const {
    return backend().SetPowerOffMode(mode);
}

// This switch takes a bool, unlike the unsigned 0/1 flags of the other setters.
unsigned CTamrelAPI::PlaySetRfOutEnable(bool enable) const {
    return backend().PlaySetRfOutEnable(enable);
}

unsigned CTamrelAPI::Tm2GetAttenuatorID(unsigned& id) const {
    return backend().Tm2GetAttenuatorID(id);
}

unsigned CTamrelAPI::Tm2GetDownConvID(unsigned& id) const {
    return backend().Tm2GetDownConvID(id);
}

unsigned CTamrelAPI::Tm2GetUpConvID(unsigned& id) const { return backend().Tm2GetUpConvID(id); }

unsigned CTamrelAPI::Tm2GetDspFpgaVer(unsigned& version) const {
    return backend().Tm2GetDspFpgaVer(version);
}

unsigned CTamrelAPI::Tm2GetPumpFpgaVer(unsigned& version) const {
    return backend().Tm2GetPumpFpgaVer(version);
}

unsigned CTamrelAPI::Tm2GetDspNiosVer(unsigned& version) const {
    return backend().Tm2GetDspNiosVer(version);
}

unsigned CTamrelAPI::Tm2GetHWPCBVer(unsigned& version) const {
    return backend().Tm2GetHWPCBVer(version);
}

// These three offsets are floats in whole dB, not the tenth-dB shorts the other gains use.
unsigned CTamrelAPI::Tm2PlayGetSpectrumOffsetGain(float& db) const {
    return backend().Tm2PlayGetSpectrumOffsetGain(db);
}

unsigned CTamrelAPI::Tm2RecordGetSpectrumOffsetGain(float& db) const {
    return backend().Tm2RecordGetSpectrumOffsetGain(db);
}

unsigned CTamrelAPI::Tm2RecordGetBandPowerOffsetGain(float& db) const {
    return backend().Tm2RecordGetBandPowerOffsetGain(db);
}

unsigned CTamrelAPI::Tm2PlayGetOffSetGain(short& tenth_db) const {
    return backend().Tm2PlayGetOffSetGain(tenth_db);
}

unsigned CTamrelAPI::Tm2PlayGetOffSetGain_RfPathFromDac(short& tenth_db) const {
    return backend().Tm2PlayGetOffSetGain_RfPathFromDac(tenth_db);
}

unsigned CTamrelAPI::Tm2RecordGetGain(short& tenth_db) const {
    return backend().Tm2RecordGetGain(tenth_db);
}

unsigned CTamrelAPI::Tm2GetTriggerInLevel(unsigned& level) const {
    return backend().Tm2GetTriggerInLevel(level);
}

unsigned CTamrelAPI::Tm2PowerOffLED() const { return backend().Tm2PowerOffLED(); }
unsigned CTamrelAPI::Tm2PlayGetIQRate(unsigned& rate) const { return backend().Tm2PlayGetIQRate(rate); }
unsigned CTamrelAPI::Tm2PlaySetAwgnEnb(unsigned on) const { return backend().Tm2PlaySetAwgnEnb(on); }
unsigned CTamrelAPI::Tm2PlayGetAwgnSN(unsigned& levels) const { return backend().Tm2PlayGetAwgnSN(levels); }
// The packed value is noise × 65,536 + signal: noise 100 and signal 16,384 give 6,553,600 + 16,384
// = 6,569,984.
unsigned CTamrelAPI::Tm2PlaySetAwgnSN(unsigned levels) const { return backend().Tm2PlaySetAwgnSN(levels); }
unsigned CTamrelAPI::Tm2RecordGetRange(short& range) const { return backend().Tm2RecordGetRange(range); }
unsigned CTamrelAPI::Tm2RecordSetRange(short range) const { return backend().Tm2RecordSetRange(range); }
unsigned CTamrelAPI::Tm2PlayGetFreq(unsigned& hz) const { return backend().Tm2PlayGetFreq(hz); }
unsigned CTamrelAPI::Tm2PlayGetUserGain(short& tenth_db) const { return backend().Tm2PlayGetUserGain(tenth_db); }
unsigned CTamrelAPI::Tm2PlaySetSpectralInv(unsigned on) const { return backend().Tm2PlaySetSpectralInv(on); }
unsigned CTamrelAPI::Tm2RecordSetPlayBackEnb(unsigned on) const { return backend().Tm2RecordSetPlayBackEnb(on); }
unsigned CTamrelAPI::Tm2RecordSetAGCState(unsigned on) const { return backend().Tm2RecordSetAGCState(on); }
unsigned CTamrelAPI::Tm2RecordGetAGCSpeed(unsigned& ms) const { return backend().Tm2RecordGetAGCSpeed(ms); }
unsigned CTamrelAPI::Tm2RecordSetAGCSpeed(unsigned ms) const { return backend().Tm2RecordSetAGCSpeed(ms); }
unsigned CTamrelAPI::Tm2SystemGetRef10MHz(unsigned& external) const { return backend().Tm2SystemGetRef10MHz(external); }
unsigned CTamrelAPI::Tm2SystemSetRef10MHz(unsigned external) const { return backend().Tm2SystemSetRef10MHz(external); }
unsigned CTamrelAPI::Tm2SystemGetTrigger(unsigned& on) const { return backend().Tm2SystemGetTrigger(on); }
unsigned CTamrelAPI::Tm2SystemSetTrigger(unsigned on) const { return backend().Tm2SystemSetTrigger(on); }
unsigned CTamrelAPI::Tm2SystemGetTriggerOutLevel(unsigned& level) const { return backend().Tm2SystemGetTriggerOutLevel(level); }
unsigned CTamrelAPI::Tm2SystemSetTriggerOutLevel(unsigned level) const { return backend().Tm2SystemSetTriggerOutLevel(level); }

// With capture true the rate argument is ignored and the recording runs at the record I/Q rate,
// 60,000,000 until Tm2RecordSetIQRate changes it.
unsigned CTamrelAPI::Tm2SetDMAInitCtrl(bool capture, unsigned rate) const {
    return backend().Tm2SetDMAInitCtrl(capture, rate);
}

// Tm2Start has to follow Tm2SetDMAInitCtrl, since the direction is fixed before the DMA starts.
unsigned CTamrelAPI::Tm2Start() const { return backend().Tm2Start(); }
unsigned CTamrelAPI::Tm2Stop() const { return backend().Tm2Stop(); }

unsigned CTamrelAPI::Tm2Read(void* buffer, unsigned length, unsigned& transferred) const {
    return backend().Tm2Read(buffer, length, transferred);
}

unsigned CTamrelAPI::Tm2Write(const void* buffer, unsigned length, unsigned& transferred) const {
    return backend().Tm2Write(buffer, length, transferred);
}

unsigned CTamrelAPI::Tm2PlaySetIQRate(unsigned rate) const {
    return backend().Tm2PlaySetIQRate(rate);
}

unsigned CTamrelAPI::Tm2PlaySetFreq(unsigned hz) const { return backend().Tm2PlaySetFreq(hz); }

unsigned CTamrelAPI::Tm2PlaySetFilePowerGain(short tenth_db) const {
    return backend().Tm2PlaySetFilePowerGain(tenth_db);
}

unsigned CTamrelAPI::Tm2PlaySetUserGain(short tenth_db) const {
    return backend().Tm2PlaySetUserGain(tenth_db);
}

unsigned CTamrelAPI::Tm2GetDMASpeed(unsigned& speed) const {
    return backend().Tm2GetDMASpeed(speed);
}

unsigned CTamrelAPI::Tm2RecordGetIQRate(unsigned& rate) const {
    return backend().Tm2RecordGetIQRate(rate);
}

// is_record_iq_rate accepts 1,000 to 70,000,000 inclusive; the active system mode may narrow that
// range further.
unsigned CTamrelAPI::Tm2RecordSetIQRate(unsigned rate) const {
    return backend().Tm2RecordSetIQRate(rate);
}

unsigned CTamrelAPI::Tm2RecordGetFreq(unsigned& hz) const { return backend().Tm2RecordGetFreq(hz); }

unsigned CTamrelAPI::Tm2RecordSetFreq(unsigned hz) const { return backend().Tm2RecordSetFreq(hz); }

unsigned CTamrelAPI::Tm2GetSystemMode(unsigned& mode) const {
    return backend().Tm2GetSystemMode(mode);
}

// system_modes is 8, so 0 to 7 are the modes. Entering a mode may retune the capture centre,
// record rate, input range and play centre, so read them back afterwards instead of relying on
// earlier values.
unsigned CTamrelAPI::Tm2SetSystemMode(unsigned mode) const {
    return backend().Tm2SetSystemMode(mode);
}

// The block size in bytes is passed on as given, with no rounding or range check at this layer.
unsigned CTamrelAPI::HDRadio_SetDMAInitCtrl(unsigned block_bytes) const {
    return backend().HDRadio_SetDMAInitCtrl(block_bytes);
}
