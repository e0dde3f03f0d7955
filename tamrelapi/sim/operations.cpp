/*
 * Keeps the fixed list of operation names the simulator recognises in one compile-time array of
 * string views, and offers two views of it: the whole list as a read-only span, and a test of
 * whether a name is in it. Both read the same array, so a name added there is at once listed and
 * known; nothing is added or removed at run time.
 */
#include "tamrelapi/sim/operations.hpp"

#include <algorithm>
#include <array>

namespace tamrel::sim {
namespace {

using namespace std::string_view_literals;

// The element type and count are deduced from the initialiser, so no size has to be kept in step
// when a name is added. Board-object names carry their class prefix and "::" and are matched with
// it.
constexpr std::array kOperations = {
    // Device
    "Count"sv, "Tm2Count"sv, "Open"sv, "Tm2Open"sv, "Close"sv, "Tm2Close"sv, "SetImageType"sv,
    "GetDllVerUniCode"sv, "GetSerialNum"sv, "GetSerialNumUniCode"sv, "GetHWPCBVer"sv,
    // First-generation capture and play
    "PlayGetAttenID"sv, "CaptureGetDCID"sv, "CaptureGetGain"sv,
    "PlaySetCapturingGainOrSetCapturedGain"sv,
    "Tm2PlaySetLogGain"sv,
    // Play
    "Write"sv, "PlaySetBW"sv, "PlayGetCapturingGainOrSetCapturedGain"sv, "PlaySetCenterFreq"sv,
    "GetPlayByteIndicator"sv, "Tm2Write"sv, "Tm2PlaySetIQRate"sv, "Tm2PlaySetFreq"sv,
    "Tm2PlaySetFilePowerGain"sv, "Tm2PlaySetUserGain"sv, "PlayGetCenterFreq"sv, "PlaySetGain"sv,
    "PlayGetGain"sv, "PlayGetBW"sv, "PlaySetSpectralInv"sv,
    // First-generation capture settings
    "CaptureSetCenterFreq"sv, "CaptureGetCenterFreq"sv, "CaptureSetRange"sv, "CaptureGetRange"sv,
    "CaptureSetPreAmp"sv, "CaptureGetPreAmp"sv, "CaptureSetLoopThr"sv, "CaptureSetAGC"sv,
    "CaptureSetAGCSpeed"sv, "CaptureGetAGCSpeed"sv,
    // First-generation system settings
    "SetCapturePlayMode"sv, "SetRef10M"sv, "GetRef10M"sv, "SetTrigger"sv, "GetTrigger"sv,
    "SetTriggerInLevel"sv, "GetTriggerInLevel"sv,
    // Data transfer
    "GetDMASpeed"sv, "GetFifo"sv, "GetFifoOverflow"sv, "FifoReset"sv, "Start"sv, "Stop"sv,
    "Read"sv, "CaptureSetBW"sv, "CaptureGetBW"sv, "SetPowerOffMode"sv, "PlaySetRfOutEnable"sv,
    "Tm2SetDMAInitCtrl"sv, "Tm2Start"sv, "Tm2Stop"sv, "Tm2Read"sv, "Tm2GetDMASpeed"sv,
    "Tm2RecordGetIQRate"sv, "Tm2RecordSetIQRate"sv, "Tm2RecordGetFreq"sv, "Tm2RecordSetFreq"sv, "Tm2GetSystemMode"sv, "Tm2SetSystemMode"sv,
    "HDRadio_SetDMAInitCtrl"sv,
    // Second generation
    "Tm2GetAttenuatorID"sv, "Tm2GetDownConvID"sv, "Tm2GetUpConvID"sv, "Tm2GetDspFpgaVer"sv,
    "Tm2GetPumpFpgaVer"sv, "Tm2GetDspNiosVer"sv, "Tm2GetHWPCBVer"sv,
    "Tm2PlayGetSpectrumOffsetGain"sv, "Tm2RecordGetSpectrumOffsetGain"sv,
    "Tm2RecordGetBandPowerOffsetGain"sv, "Tm2PlayGetOffSetGain"sv,
    "Tm2PlayGetOffSetGain_RfPathFromDac"sv, "Tm2RecordGetGain"sv, "Tm2GetTriggerInLevel"sv,
    "Tm2PowerOffLED"sv, "Tm2RecordSetPlayBackEnb"sv, "Tm2RecordSetAGCState"sv, "Tm2RecordGetAGCSpeed"sv, "Tm2RecordSetAGCSpeed"sv, "Tm2SystemGetRef10MHz"sv, "Tm2SystemSetRef10MHz"sv, "Tm2SystemGetTrigger"sv, "Tm2SystemSetTrigger"sv, "Tm2SystemGetTriggerOutLevel"sv, "Tm2SystemSetTriggerOutLevel"sv,
    "Tm2RecordGetRange"sv, "Tm2RecordSetRange"sv, "Tm2PlayGetFreq"sv, "Tm2PlayGetUserGain"sv, "Tm2PlaySetSpectralInv"sv, "Tm2PlayGetIQRate"sv,
    "Tm2PlaySetAwgnEnb"sv, "Tm2PlayGetAwgnSN"sv, "Tm2PlaySetAwgnSN"sv,
    // Board objects
    "CPLXIO::read_reg"sv, "CPLXIO::write_reg"sv, "CRfDC::GetCapture_Spectrum_GainOffset_Cal"sv,
    "CRfDC::GetCapture_IQPower_GainOffset_Cal"sv, "CRfAtten::GetPlay_Spectrum_GainOffset_Cal"sv,
    "CAD9789::GetArbSymRate"sv,
    "CALT_PCI_QSYS::String_Recevie_From_GPS_RxCount"sv,
    "CALT_PCI_QSYS::String_Recevie_From_GPS_Data"sv,
};

}  // namespace

// The span views the static array itself, so it stays valid for the whole run of the program and
// lists the names in the order written above.
std::span<const std::string_view> known_operations() { return kOperations; }

bool is_known_operation(std::string_view name) {
    // A linear scan with exact, case-sensitive comparison: "Tm2Start" is known, while "tm2start"
    // or "Tm2Start " with a trailing space is not.
    return std::find(kOperations.begin(), kOperations.end(), name) != kOperations.end();
}

}  // namespace tamrel::sim
