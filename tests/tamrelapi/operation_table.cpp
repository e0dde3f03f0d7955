/*
 * Builds a table of device-library operations for tests. Each case holds a name, a generation
 * family, whether the board must be opened first, and a probe that makes one call and returns its
 * status. Through an out-flag, the probe reports whether the call left its observable effect
 * unchanged. The builder templates cover the common shapes: getters seeded with sentinels, calls
 * judged by the simulator's open state, calls judged by a before-and-after snapshot from
 * sim::control, and DMA block reads and writes judged by their statistics and buffers.
 * operation_cases builds the table once and keeps it for the program's lifetime, and belongs_to
 * picks the cases that apply to a device kind.
 */
#include "operation_table.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "tamrelapi/alt_pci_qsys.hpp"
#include "tamrelapi/converters.hpp"
#include "tamrelapi/plx_io.hpp"
#include "tamrelapi/rf_modules.hpp"
#include "tamrelapi/sim/control.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace tamrel::test {
namespace {

// Sentinels are written into out-parameters before a call. A value still equal to its sentinel
// afterwards means the call wrote nothing there, so a call that writes exactly the sentinel value
// would read as untouched.
constexpr unsigned kSentinelU = 0xDEADBEEF;
constexpr short kSentinelS = 0x5A5A;
constexpr float kSentinelF = -12345.5F;
const std::u16string kSentinelText = u"untouched";

// The primary template is declared but never defined, so getter compiles only for these four
// out-parameter types. Any other T fails at link time.
template <typename T> T sentinel();
template <> unsigned sentinel<unsigned>() { return kSentinelU; }
template <> short sentinel<short>() { return kSentinelS; }
template <> float sentinel<float>() { return kSentinelF; }
template <> std::u16string sentinel<std::u16string>() { return kSentinelText; }

// A CTamrelAPI getter with one out-parameter.
template <typename T>
OperationCase getter(std::string_view name, Family family,
                     unsigned (CTamrelAPI::*member)(T&) const) {
    // Each run of the probe builds a temporary CTamrelAPI and calls the const member on it, so the
    // probe holds no object of its own between runs.
    return {name, family, true, [member](bool& untouched) {
                T value = sentinel<T>();
                const unsigned status = (CTamrelAPI{}.*member)(value);
                // untouched is true only if the getter left the sentinel in place. For example, a
                // GetFifo that refuses leaves 0xDEADBEEF and sets untouched, while one that
                // answers with any other value clears it.
                untouched = value == sentinel<T>();
                return status;
            }};
}

// A board-object getter of a float.
template <typename Object>
OperationCase float_getter(std::string_view name, const Object& object,
                           unsigned (Object::*member)(float&) const) {
    // The board object is captured by reference, so whatever is passed must outlive every run of
    // the probe, and the table lives until the program ends. These cases are always in the first
    // family.
    return {name, Family::first, true, [&object, member](bool& untouched) {
                float value = kSentinelF;
                const unsigned status = (object.*member)(value);
                untouched = value == kSentinelF;
                return status;
            }};
}

// An operation whose effect is the open state of the board.
OperationCase open_state_change(std::string_view name, Family family, bool needs_open,
                                unsigned (*call)()) {
    // needs_open is passed through rather than fixed. Open and Tm2Open are listed with false so
    // they run on a closed board, while Close and Tm2Close are listed with true.
    return {name, family, needs_open, [call](bool& untouched) {
                const bool was_open = sim::control::is_open();
                const unsigned status = call();
                // The call counts as acting when it flips the simulator's open state. An Open that
                // returns an error on a closed board and leaves it closed sets untouched.
                untouched = sim::control::is_open() == was_open;
                return status;
            }};
}

// An operation whose effect shows in what `read` returns (a value with ==).
template <typename Read>
OperationCase effect(std::string_view name, Family family, unsigned (*call)(), Read read) {
    // read may be any callable returning a value with ==. The snapshot is taken before and after,
    // so a setter that writes the value already in force reads as untouched.
    return {name, family, true, [call, read](bool& untouched) {
                const auto before = read();
                const unsigned status = call();
                untouched = read() == before;
                return status;
            }};
}

// A block read of the capture DMA; a capture source that was never started has nothing to give,
// so a call that acts writes only `transferred`.
OperationCase block_read(std::string_view name, Family family,
                         unsigned (CTamrelAPI::*member)(void*, unsigned, unsigned&) const) {
    return {name, family, true, [member](bool& untouched) {
                // A 16-byte buffer is filled with 0xA5 so that any byte the read writes stands
                // out, and transferred starts at the sentinel for the same reason.
                constexpr unsigned kLength = 16;
                std::array<unsigned char, kLength> buffer{};
                buffer.fill(0xA5);
                unsigned transferred = kSentinelU;
                const sim::CaptureStats before = sim::control::capture_stats();
                const unsigned status = (CTamrelAPI{}.*member)(buffer.data(), kLength, transferred);
                // All three must hold for untouched: transferred unchanged, capture statistics
                // unchanged, and every buffer byte still 0xA5. A read that only reports zero bytes
                // transferred still clears it, because transferred changes from 0xDEADBEEF to 0.
                untouched = transferred == kSentinelU && sim::control::capture_stats() == before &&
                            std::all_of(buffer.begin(), buffer.end(),
                                        [](unsigned char c) { return c == 0xA5; });
                return status;
            }};
}

// A block write of the play DMA, with the sink started through the control interface so an
// opened board takes the block; a call that acts records it, so the play record changes.
OperationCase block_write(std::string_view name, Family family,
                          unsigned (CTamrelAPI::*member)(const void*, unsigned, unsigned&) const) {
    return {name, family, true, [member](bool& untouched) {
                constexpr unsigned kLength = 16;
                std::array<unsigned char, kLength> buffer{};
                buffer.fill(0xA5);
                // The play sink is started on every run of the probe, before the statistics
                // snapshot. Without the start, an opened board would refuse the write as not
                // started, which would look the same as a call that does not act.
                sim::control::start_play(1'000'000);
                unsigned transferred = kSentinelU;
                const sim::PlayStats before = sim::control::play_stats();
                const unsigned status = (CTamrelAPI{}.*member)(buffer.data(), kLength, transferred);
                // PlayStats carries the received count and the running hash, so a write that takes
                // even one byte changes the snapshot. A refusal that leaves transferred alone and
                // records nothing counts as untouched.
                untouched = transferred == kSentinelU && sim::control::play_stats() == before;
                return status;
            }};
}

// Cases are list-initialised, so the table keeps exactly the order written here.
std::vector<OperationCase> build() {
    using F = Family;
    std::vector<OperationCase> cases = {
        open_state_change("Open", F::first, false, [] { return CTamrelAPI{}.Open(0); }),
        open_state_change("Tm2Open", F::second, false, [] { return CTamrelAPI{}.Tm2Open(0); }),
        open_state_change("Close", F::first, true, [] { return CTamrelAPI{}.Close(); }),
        open_state_change("Tm2Close", F::second, true, [] { return CTamrelAPI{}.Tm2Close(); }),
        {"SetImageType", F::first, true,
         [](bool& untouched) {
             // The image type is read from the simulator's outputs before and after, so the call
             // acts only if it changes that field.
             const auto before = sim::control::outputs().image_type;
             const unsigned status = CTamrelAPI{}.SetImageType(1);
             untouched = sim::control::outputs().image_type == before;
             return status;
         }},
        getter("GetSerialNumUniCode", F::common, &CTamrelAPI::GetSerialNumUniCode),
        {"GetSerialNum", F::common, true,
         [](bool& untouched) {
             // The buffer is 12 bytes but only 10 are offered. The two bytes past the stated
             // length also stay 'x' unless the call writes beyond it, and any write inside the 10
             // clears untouched.
             std::array<char, 12> buffer{};
             buffer.fill('x');
             const unsigned status = CTamrelAPI{}.GetSerialNum(buffer.data(), 10);
             untouched = std::all_of(buffer.begin(), buffer.end(), [](char c) { return c == 'x'; });
             return status;
         }},
        getter("GetHWPCBVer", F::first, &CTamrelAPI::GetHWPCBVer),
        getter("PlayGetAttenID", F::first, &CTamrelAPI::PlayGetAttenID),
        getter("CaptureGetDCID", F::first, &CTamrelAPI::CaptureGetDCID),
        getter("CaptureGetGain", F::first, &CTamrelAPI::CaptureGetGain),
        {"PlaySetCapturingGainOrSetCapturedGain", F::first, true,
         [](bool& untouched) {
             // captured_gain_count is a count kept by the simulator, so a call that acts changes
             // it even when the gain written equals the previous one.
             const unsigned before = sim::control::outputs().captured_gain_count;
             const unsigned status = CTamrelAPI{}.PlaySetCapturingGainOrSetCapturedGain(0, 25, 250);
             untouched = sim::control::outputs().captured_gain_count == before;
             return status;
         }},
        block_write("Write", F::first, &CTamrelAPI::Write),
        effect("PlaySetBW", F::first, [] { return CTamrelAPI{}.PlaySetBW(1, 30'000'000); },
               sim::control::play_settings),
        getter("PlayGetCapturingGainOrSetCapturedGain", F::first,
               &CTamrelAPI::PlayGetCapturingGainOrSetCapturedGain),
        effect("PlaySetCenterFreq", F::first,
               [] { return CTamrelAPI{}.PlaySetCenterFreq(433'920'000); },
               sim::control::play_settings),
        getter("GetPlayByteIndicator", F::common, &CTamrelAPI::GetPlayByteIndicator),
        getter("PlayGetCenterFreq", F::first, &CTamrelAPI::PlayGetCenterFreq),
        effect("PlaySetGain", F::first, [] { return CTamrelAPI{}.PlaySetGain(-125); },
               sim::control::play_settings),
        getter("PlayGetGain", F::first, &CTamrelAPI::PlayGetGain),
        getter("PlayGetBW", F::first, &CTamrelAPI::PlayGetBW),
        effect("PlaySetSpectralInv", F::first, [] { return CTamrelAPI{}.PlaySetSpectralInv(1); },
               sim::control::play_settings),
        effect("CaptureSetCenterFreq", F::first,
               [] { return CTamrelAPI{}.CaptureSetCenterFreq(100'000'000); },
               sim::control::capture_settings),
        getter("CaptureGetCenterFreq", F::first, &CTamrelAPI::CaptureGetCenterFreq),
        // The range also sets the capture gain; the readings show that half of the effect.
        effect("CaptureSetRange", F::first, [] { return CTamrelAPI{}.CaptureSetRange(-200); },
               sim::control::readings),
        getter("CaptureGetRange", F::first, &CTamrelAPI::CaptureGetRange),
        effect("CaptureSetPreAmp", F::first, [] { return CTamrelAPI{}.CaptureSetPreAmp(1); },
               sim::control::capture_settings),
        getter("CaptureGetPreAmp", F::first, &CTamrelAPI::CaptureGetPreAmp),
        effect("CaptureSetLoopThr", F::first, [] { return CTamrelAPI{}.CaptureSetLoopThr(1); },
               sim::control::capture_settings),
        effect("CaptureSetAGC", F::first, [] { return CTamrelAPI{}.CaptureSetAGC(1); },
               sim::control::capture_settings),
        effect("CaptureSetAGCSpeed", F::first, [] { return CTamrelAPI{}.CaptureSetAGCSpeed(500); },
               sim::control::capture_settings),
        getter("CaptureGetAGCSpeed", F::first, &CTamrelAPI::CaptureGetAGCSpeed),
        effect("SetCapturePlayMode", F::first, [] { return CTamrelAPI{}.SetCapturePlayMode(3); },
               sim::control::system_settings),
        effect("SetRef10M", F::first, [] { return CTamrelAPI{}.SetRef10M(1); },
               sim::control::system_settings),
        getter("GetRef10M", F::first, &CTamrelAPI::GetRef10M),
        effect("SetTrigger", F::first, [] { return CTamrelAPI{}.SetTrigger(1); },
               sim::control::system_settings),
        getter("GetTrigger", F::first, &CTamrelAPI::GetTrigger),
        // The session's rearm of the latched trigger input, on either generation: an edge first,
        // so a call that acts lowers the level.
        {"SetTriggerInLevel", F::common, true,
         [](bool& untouched) {
             // untouched is compared with the fixed level 1, not with a snapshot, which relies on
             // raise_trigger leaving trigger_in_level at 1.
             sim::control::raise_trigger();
             const unsigned status = CTamrelAPI{}.SetTriggerInLevel(0);
             untouched = sim::control::readings().trigger_in_level == 1;
             return status;
         }},
        getter("GetTriggerInLevel", F::first, &CTamrelAPI::GetTriggerInLevel),
        block_write("Tm2Write", F::second, &CTamrelAPI::Tm2Write),
        effect("Tm2PlaySetIQRate", F::second,
               [] { return CTamrelAPI{}.Tm2PlaySetIQRate(5'000'000); },
               sim::control::play_settings),
        effect("Tm2PlaySetFreq", F::second, [] { return CTamrelAPI{}.Tm2PlaySetFreq(915'000'000); },
               sim::control::play_settings),
        effect("Tm2PlaySetFilePowerGain", F::second,
               [] { return CTamrelAPI{}.Tm2PlaySetFilePowerGain(-35); },
               sim::control::play_settings),
        effect("Tm2PlaySetUserGain", F::second,
               [] { return CTamrelAPI{}.Tm2PlaySetUserGain(12); }, sim::control::play_settings),
        getter("GetDMASpeed", F::first, &CTamrelAPI::GetDMASpeed),
        getter("GetFifo", F::common, &CTamrelAPI::GetFifo),
        getter("GetFifoOverflow", F::common, &CTamrelAPI::GetFifoOverflow),
        effect("FifoReset", F::first, [] { return CTamrelAPI{}.FifoReset(); },
               sim::control::capture_stats),
        effect("Start", F::first, [] { return CTamrelAPI{}.Start(); },
               sim::control::capture_stats),
        effect("Stop", F::first, [] { return CTamrelAPI{}.Stop(); }, sim::control::capture_stats),
        block_read("Read", F::first, &CTamrelAPI::Read),
        effect("CaptureSetBW", F::first, [] { return CTamrelAPI{}.CaptureSetBW(1); },
               sim::control::capture_bandwidth),
        getter("CaptureGetBW", F::first, &CTamrelAPI::CaptureGetBW),
        effect("SetPowerOffMode", F::first, [] { return CTamrelAPI{}.SetPowerOffMode(1); },
               sim::control::outputs),
        effect("PlaySetRfOutEnable", F::first, [] { return CTamrelAPI{}.PlaySetRfOutEnable(true); },
               sim::control::outputs),
        effect("Tm2SetDMAInitCtrl", F::second,
               [] { return CTamrelAPI{}.Tm2SetDMAInitCtrl(false, 2'000'000); },
               sim::control::transfer_settings),
        effect("Tm2Start", F::second, [] { return CTamrelAPI{}.Tm2Start(); },
               sim::control::capture_stats),
        effect("Tm2Stop", F::second, [] { return CTamrelAPI{}.Tm2Stop(); },
               sim::control::capture_stats),
        block_read("Tm2Read", F::second, &CTamrelAPI::Tm2Read),
        getter("Tm2GetDMASpeed", F::second, &CTamrelAPI::Tm2GetDMASpeed),
        getter("Tm2RecordGetIQRate", F::second, &CTamrelAPI::Tm2RecordGetIQRate),
        effect("Tm2RecordSetIQRate", F::second,
               [] { return CTamrelAPI{}.Tm2RecordSetIQRate(1'000'000); },
               sim::control::record_iq_rate),
        getter("Tm2RecordGetFreq", F::second, &CTamrelAPI::Tm2RecordGetFreq),
        effect("Tm2RecordSetFreq", F::second, [] { return CTamrelAPI{}.Tm2RecordSetFreq(66'000'000); },
               sim::control::transfer_settings),
        getter("Tm2GetSystemMode", F::second, &CTamrelAPI::Tm2GetSystemMode),
        effect("Tm2SetSystemMode", F::second, [] { return CTamrelAPI{}.Tm2SetSystemMode(3); },
               sim::control::system_mode),
        effect("HDRadio_SetDMAInitCtrl", F::second,
               [] { return CTamrelAPI{}.HDRadio_SetDMAInitCtrl(4096); }, sim::control::outputs),
        getter("Tm2GetAttenuatorID", F::second, &CTamrelAPI::Tm2GetAttenuatorID),
        getter("Tm2GetDownConvID", F::second, &CTamrelAPI::Tm2GetDownConvID),
        getter("Tm2GetUpConvID", F::second, &CTamrelAPI::Tm2GetUpConvID),
        getter("Tm2GetDspFpgaVer", F::second, &CTamrelAPI::Tm2GetDspFpgaVer),
        getter("Tm2GetPumpFpgaVer", F::second, &CTamrelAPI::Tm2GetPumpFpgaVer),
        getter("Tm2GetDspNiosVer", F::second, &CTamrelAPI::Tm2GetDspNiosVer),
        getter("Tm2GetHWPCBVer", F::second, &CTamrelAPI::Tm2GetHWPCBVer),
        getter("Tm2PlayGetSpectrumOffsetGain", F::second,
               &CTamrelAPI::Tm2PlayGetSpectrumOffsetGain),
        getter("Tm2RecordGetSpectrumOffsetGain", F::second,
               &CTamrelAPI::Tm2RecordGetSpectrumOffsetGain),
        getter("Tm2RecordGetBandPowerOffsetGain", F::second,
               &CTamrelAPI::Tm2RecordGetBandPowerOffsetGain),
        getter("Tm2PlayGetOffSetGain", F::second, &CTamrelAPI::Tm2PlayGetOffSetGain),
        getter("Tm2PlayGetOffSetGain_RfPathFromDac", F::second,
               &CTamrelAPI::Tm2PlayGetOffSetGain_RfPathFromDac),
        getter("Tm2RecordGetGain", F::second, &CTamrelAPI::Tm2RecordGetGain),
        getter("Tm2GetTriggerInLevel", F::second, &CTamrelAPI::Tm2GetTriggerInLevel),
        effect("Tm2RecordSetPlayBackEnb", F::second, [] { return CTamrelAPI{}.Tm2RecordSetPlayBackEnb(1); },
               sim::control::capture_settings),
        effect("Tm2RecordSetAGCState", F::second, [] { return CTamrelAPI{}.Tm2RecordSetAGCState(1); },
               sim::control::capture_settings),
        getter("Tm2RecordGetAGCSpeed", F::second, &CTamrelAPI::Tm2RecordGetAGCSpeed),
        effect("Tm2RecordSetAGCSpeed", F::second, [] { return CTamrelAPI{}.Tm2RecordSetAGCSpeed(250); },
               sim::control::capture_settings),
        getter("Tm2SystemGetRef10MHz", F::second, &CTamrelAPI::Tm2SystemGetRef10MHz),
        effect("Tm2SystemSetRef10MHz", F::second, [] { return CTamrelAPI{}.Tm2SystemSetRef10MHz(1); },
               sim::control::system_settings),
        getter("Tm2SystemGetTrigger", F::second, &CTamrelAPI::Tm2SystemGetTrigger),
        effect("Tm2SystemSetTrigger", F::second, [] { return CTamrelAPI{}.Tm2SystemSetTrigger(1); },
               sim::control::system_settings),
        getter("Tm2SystemGetTriggerOutLevel", F::second, &CTamrelAPI::Tm2SystemGetTriggerOutLevel),
        effect("Tm2SystemSetTriggerOutLevel", F::second,
               [] { return CTamrelAPI{}.Tm2SystemSetTriggerOutLevel(1); }, sim::control::system_settings),
        getter("Tm2RecordGetRange", F::second, &CTamrelAPI::Tm2RecordGetRange),
        effect("Tm2RecordSetRange", F::second, [] { return CTamrelAPI{}.Tm2RecordSetRange(50); },
               sim::control::capture_settings),
        getter("Tm2PlayGetFreq", F::second, &CTamrelAPI::Tm2PlayGetFreq),
        getter("Tm2PlayGetUserGain", F::second, &CTamrelAPI::Tm2PlayGetUserGain),
        getter("Tm2PlayGetIQRate", F::second, &CTamrelAPI::Tm2PlayGetIQRate),
        effect("Tm2PlaySetSpectralInv", F::second, [] { return CTamrelAPI{}.Tm2PlaySetSpectralInv(1); },
               sim::control::play_settings),
        effect("Tm2PlaySetAwgnEnb", F::second, [] { return CTamrelAPI{}.Tm2PlaySetAwgnEnb(1); },
               sim::control::play_settings),
        getter("Tm2PlayGetAwgnSN", F::second, &CTamrelAPI::Tm2PlayGetAwgnSN),
        effect("Tm2PlaySetAwgnSN", F::second, [] { return CTamrelAPI{}.Tm2PlaySetAwgnSN(0x10002000); },
               sim::control::play_settings),
        {"Tm2PlaySetLogGain", F::second, true,
         [](bool& untouched) {
             // The log gain in the simulator's outputs is snapshotted, so writing -45 over an
             // existing -45 would read as untouched.
             const auto before = sim::control::outputs().play_log_gain;
             const unsigned status = CTamrelAPI{}.Tm2PlaySetLogGain(-45);
             untouched = sim::control::outputs().play_log_gain == before;
             return status;
         }},
        {"Tm2PowerOffLED", F::second, true,
         [](bool& untouched) {
             // The LED flag is a bool compared before and after. The call acts only if it changes
             // that flag.
             const bool before = sim::control::outputs().power_off_led;
             const unsigned status = CTamrelAPI{}.Tm2PowerOffLED();
             untouched = sim::control::outputs().power_off_led == before;
             return status;
         }},
        {"CPLXIO::read_reg", F::first, true,
         [](bool& untouched) {
             // The register value is seeded with the sentinel, so a refused read_reg leaves it and
             // a read that acts overwrites it.
             unsigned value = kSentinelU;
             const unsigned status = gc_PLXIO.read_reg(1, 0x8008, value);
             untouched = value == kSentinelU;
             return status;
         }},
        {"CPLXIO::write_reg", F::first, true,
         [](bool& untouched) {
             // peek_register returns a handle that is dereferenced. The comparison is of the
             // register's contents before and after the write, not of the handles themselves.
             const auto before = sim::control::peek_register(1, 0x8010);
             const unsigned status = gc_PLXIO.write_reg(1, 0x8010, 0x1234);
             untouched = *sim::control::peek_register(1, 0x8010) == *before;
             return status;
         }},
        float_getter("CRfDC::GetCapture_Spectrum_GainOffset_Cal", gc_RfDC,
                     &CRfDC::GetCapture_Spectrum_GainOffset_Cal),
        float_getter("CRfDC::GetCapture_IQPower_GainOffset_Cal", gc_RfDC,
                     &CRfDC::GetCapture_IQPower_GainOffset_Cal),
        float_getter("CRfAtten::GetPlay_Spectrum_GainOffset_Cal", gc_RfAtten,
                     &CRfAtten::GetPlay_Spectrum_GainOffset_Cal),
        {"CAD9789::GetArbSymRate", F::first, true,
         [](bool& untouched) {
             // The rate is seeded with the sentinel, and untouched is set if GetArbSymRate does
             // not write it.
             unsigned rate = kSentinelU;
             const unsigned status = gc_AD9789.GetArbSymRate(rate);
             untouched = rate == kSentinelU;
             return status;
         }},
        {"CALT_PCI_QSYS::String_Recevie_From_GPS_RxCount", F::second, true,
         [](bool& untouched) {
             // The count is seeded with the sentinel, and untouched is set if the call leaves it.
             unsigned count = kSentinelU;
             const unsigned status = gc_AltPciQSys.String_Recevie_From_GPS_RxCount(count);
             untouched = count == kSentinelU;
             return status;
         }},
        // Text waits, so a call that acts takes some of it.
        {"CALT_PCI_QSYS::String_Recevie_From_GPS_Data", F::second, true,
         [](bool& untouched) {
             // Text is fed first and the waiting count recorded, so a read that acts lowers the
             // count. The 8-byte buffer is offered as 4, so bytes 4 to 7 stay 'x' unless the call
             // overruns the length.
             sim::control::feed_gps_text("$GPGGA");
             const std::size_t waiting = sim::control::gps_text_waiting();
             std::array<unsigned char, 8> buffer{};
             buffer.fill('x');
             const unsigned status = gc_AltPciQSys.String_Recevie_From_GPS_Data(buffer.data(), 4);
             untouched = sim::control::gps_text_waiting() == waiting &&
                         std::all_of(buffer.begin(), buffer.end(),
                                     [](unsigned char c) { return c == 'x'; });
             return status;
         }},
    };
    // The version text needs no board; its own tests cover it, and it takes no part in the
    // availability rules, so it stays out of the table.
    return cases;
}

}  // namespace

// With no device kind, no case belongs. A common case belongs to every other kind, and a
// first-family case belongs only to first_generation. Any other family belongs to every kind
// except first_generation. For example, second with second_generation compares false == false and
// yields true.
bool belongs_to(const OperationCase& op, api::DeviceKind kind) {
    if (kind == api::DeviceKind::none) return false;
    if (op.family == Family::common) return true;
    return (op.family == Family::first) == (kind == api::DeviceKind::first_generation);
}

// The table is built on the first call only; C++ makes this initialisation of a function-local
// static thread-safe. The returned reference stays valid for the rest of the program.
const std::vector<OperationCase>& operation_cases() {
    static const std::vector<OperationCase> cases = build();
    return cases;
}

}  // namespace tamrel::test
