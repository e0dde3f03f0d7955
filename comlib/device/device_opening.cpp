// Opening the device: find the board and its generation, open it, read its identification and
// calibration into the settings, check the second generation's firmware, fill the status windows
// and start the threads.

#include <cstring>

#include "comlib/device/device_opening.hpp"

#include "tamrelapi/tamrel_api.hpp"
#include "platform/text/format.hpp"
#include "tamrelapi/plx_io.hpp"
#include "tamrelapi/rf_modules.hpp"

namespace {

constexpr unsigned kFpgaVersionSpace = 1;
constexpr unsigned kFpgaVersionRegister = 0x8008;

std::u16string version_text(std::uint32_t v) {
    return platform::format(u"%d.%d.%d.%d", (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

const char16_t* on_off(std::uint32_t flag) { return flag != 0 ? u"On" : u"Off"; }

// The firmware a second-generation board of hardware variant 1, 2 or 3 needs.
struct RequiredFirmware {
    const char16_t* pump;
    const char16_t* nios;
};
// Indexed by variant − 1, where the variant is bits 16–23 of the pump firmware word, so only
// variants 1, 2 and 3 have an entry.
constexpr RequiredFirmware kRequired[] = {
    {u"2.1.1.2", u"1.1.0.2"}, {u"2.2.0.0", u"1.2.0.0"}, {u"2.3.0.0", u"1.3.0.0"}};

}  // namespace

namespace comlib {

// Returns 0 unless the first generation's SetImageType fails, in which case it returns that
// status. Every other failure is only written to the status lines. The identification is read
// before begin_threads_ runs, and the windows are filled after it.
unsigned DeviceOpening::open() {
    using S = _TmSettingBlock_t;
    const CTamrelAPI& device = *env_.device;
    unsigned result = 0;

    // 1. Who we are and which library we talk to.
    lines_.status(u" <<Tamrel Program>>");
    std::u16string library_version;
    if (device.GetDllVerUniCode(library_version) == 0) lines_.status(library_version);

    // 2. Find the device and its generation.
    state_.settings.set(&S::Generation, 0);
    // Generation is set to 0 before the search, so a board counts as second generation only when
    // Device().Count() finds none and Tm2Count() returns exactly 1.
    unsigned count = device.Count();
    if (count != 0) {
        lines_.status(u"Tamrel Device Ok");
    } else {
        count = device.Tm2Count();
        if (count == 1) {
            state_.settings.set(&S::Generation, 2);
            lines_.status(u"Tamrel2 Device Ok");
        } else {
            lines_.status(u"Tamrel No Device");
        }
    }
    // The count is stored as found, before any open is tried.
    device_count_.store(count);
    lines_.status(platform::format(u"Boards Number=%d", count));

    if (count == 0) {
        lines_.status(u"Tamrel Open Fail");
    } else if (state_.settings.get(&S::Generation) < 2) {
        // 4. First generation.
        lines_.status(device.Open(0) == 0 ? u"Tamrel Device Open Ok" : u"Tamrel Device Open Fail");
        lines_.status(gps_.open_serial() == 0 ? u"COM5 GPS Open Ok" : u"COM5 GPS Open Fail");
        unsigned value = 0;
        if (device.GetHWPCBVer(value) == 0) state_.settings.set(&S::PCBVersion, value);
        // The image-type status is the only result open() passes back to its caller.
        if (const unsigned status = device.SetImageType(0); status != 0) {
            lines_.status(platform::format(u"Tamrel Image Download  Error:0x%x", status));
            result = status;
        }
        // Each identification read is stored only when its call returns 0; on failure the field
        // keeps whatever the settings already held.
        if (env_.board_registers->read_reg(kFpgaVersionSpace, kFpgaVersionRegister, value) == 0) state_.settings.set(&S::FpgaVer, value);
        if (device.PlayGetAttenID(value) == 0) state_.settings.set(&S::PlayModuleID, value);
        if (device.CaptureGetDCID(value) == 0) state_.settings.set(&S::CaptureModuleID, value);
        float offset = 0.0F;
        if (env_.play_module->GetPlay_Spectrum_GainOffset_Cal(offset) == 0) state_.settings.set(&S::PlaySpectrumGainOffset, offset);
        if (env_.capture_module->GetCapture_Spectrum_GainOffset_Cal(offset) == 0) state_.settings.set(&S::CaptureSpectrumGainOffset, offset);
        // The capture IQ power offset goes to the engine's figures, not to the settings block.
        if (env_.capture_module->GetCapture_IQPower_GainOffset_Cal(offset) == 0) engine_.figures.capture_iq_power_offset.store(offset);
        lines_.set_static_text(TM_STATIC_FPGA_VER, version_text(state_.settings.get(&S::FpgaVer)));
    } else {
        // 5. Second generation.
        lines_.status(device.Tm2Open(0) == 0 ? u"Tamrel2 Device Open Ok" : u"Tamrel2 Device Open Fail");
        lines_.status(gps_.open_board_gps() == 0 ? u"Tamrel2 GPS Open Ok" : u"Tamrel2 GPS Open Fail");
        unsigned value = 0;
        if (device.Tm2GetAttenuatorID(value) == 0) state_.settings.set(&S::PlayModuleID, value);
        if (device.Tm2GetDownConvID(value) == 0) state_.settings.set(&S::CaptureModuleID, value);
        if (device.Tm2GetUpConvID(value) == 0) state_.settings.set(&S::UpConvModuleID, value);
        if (device.Tm2GetDspFpgaVer(value) == 0) state_.settings.set(&S::FpgaVer, value);
        if (device.Tm2GetHWPCBVer(value) == 0) state_.settings.set(&S::PCBVersion, value);
        float offset = 0.0F;
        if (device.Tm2PlayGetSpectrumOffsetGain(offset) == 0) state_.settings.set(&S::PlaySpectrumGainOffset, offset);
        if (device.Tm2RecordGetSpectrumOffsetGain(offset) == 0) state_.settings.set(&S::CaptureSpectrumGainOffset, offset);
        if (device.Tm2RecordGetBandPowerOffsetGain(offset) == 0) engine_.figures.capture_iq_power_offset.store(offset);
        if (device.Tm2GetDspNiosVer(value) == 0) state_.settings.set(&S::DspNiosVer, value);
        if (device.Tm2GetPumpFpgaVer(value) == 0) state_.settings.set(&S::PumpFpgaVer, value);
        short gain = 0;
        if (device.Tm2PlayGetOffSetGain(gain) == 0) {
            // The working offset gain starts equal to the device's offset gain.
            player_.offset_gain.store(gain);
            player_.offset_gain_work.store(gain);
        }
        if (device.Tm2PlayGetOffSetGain_RfPathFromDac(gain) == 0) player_.offset_gain_dac.store(gain);

        // Firmware check: the texts are compared as strings, as the update tools do, so
        // "2.10.0.0" counts as older than "2.2.0.0".
        const std::uint32_t pump = state_.settings.get(&S::PumpFpgaVer);
        const std::uint32_t nios = state_.settings.get(&S::DspNiosVer);
        const std::uint32_t variant = (pump >> 16) & 0xFF;
        if (variant >= 1 && variant <= 3) {
            const RequiredFirmware& required = kRequired[variant - 1];
            if (std::u16string_view(required.pump) > version_text(pump) && (pump >> 24) == 2) {
                lines_.post_message(platform::kMsgPumpFlashNeedsUpdate, 0, 0);
            }
            if (std::u16string_view(required.nios) > version_text(nios) && (nios >> 24) == 1) {
                lines_.post_message(platform::kMsgDspFlashNeedsUpdate, 0, 0);
            }
        }
        lines_.set_static_text(TM_STATIC_FPGA_VER, version_text(state_.settings.get(&S::FpgaVer)));
    }

    // 6. Serial number.
    char serial[10] = {};
    // All 10 bytes are passed, so a serial that fills the buffer stays unterminated in the block.
    if (device.GetSerialNum(serial, sizeof serial) == 0) state_.settings.set_serial(serial, sizeof serial);

    // 7. Threads.
    begin_threads_();

    // 8. Status windows.
    const _TmSettingBlock_t b = state_.settings.snapshot();
    const bool second = b.Generation >= 2;
    std::u16string serial_text;
    (void)device.GetSerialNumUniCode(serial_text);
    lines_.set_static_text(TM_STATIC_SN, serial_text);
    lines_.set_static_text(TM_STATIC_CONNECT, state_.connected() ? u"On" : u"Off");
    lines_.set_static_text(TM_STATIC_MODE, state_.direction.load() == 1 ? u"Capture" : u"Play");
    lines_.set_static_text(TM_STATIC_GPS, on_off(b.GPS));
    // DriveIndex % 26 keeps the letter within A to Z: 3 gives "D", 28 gives "C".
    lines_.set_static_text(TM_STATIC_DRIVE, platform::format(u"%c", static_cast<char16_t>(u'A' + b.DriveIndex % 26)));
    lines_.set_static_text(TM_STATIC_TOTAL, platform::format(u"%d GB", drives_.total_gb()));
    lines_.set_static_text(TM_STATIC_FREE, platform::format(u"%d GB", drives_.free_gb()));
    lines_.set_static_text(TM_STATIC_REF, b.RefClock != 0 ? u"EXT" : u"INT");
    lines_.set_static_text(TM_STATIC_TRIGGER, on_off(b.Trigger));
    lines_.set_static_text(TM_STATIC_CAPTURE_FREQ, platform::format(u"%u Hz", b.CaptureFreq));
    lines_.set_static_text(TM_STATIC_CAPTURE_RANGE, platform::format(u"%d X 0.1dBm", b.CaptureRange));
    lines_.set_static_text(TM_STATIC_CAPTURE_PREAMP, second ? u"N/A" : on_off(b.CapturePreAmp));
    // The second generation shows 0.8 × RecordIQRate in MHz: 70,000,000 samples/s gives "56.000M".
    lines_.set_static_text(TM_STATIC_CAPTURE_BW,
                       second ? platform::format(u"%.3fM", static_cast<double>(b.RecordIQRate) * 0.8 / 1'000'000.0)
                              : std::u16string(b.CaptureBW == TM_BW_24MHZ ? u"24M" : u"8M"));
    lines_.set_static_text(TM_STATIC_CAPTURE_LOOP, on_off(b.CaptureLoopThrough));
    lines_.set_static_text(TM_STATIC_CAPTURE_AGC, on_off(b.CaptureAGC));
    lines_.set_static_text(TM_STATIC_CAPTURE_AGC_SPEED, platform::format(u"%d ms", b.CaptureAGCSpeed));
    lines_.set_static_text(TM_STATIC_PLAY_FREQ, platform::format(u"%u Hz", b.PlayFreq));
    lines_.set_static_text(TM_STATIC_PLAY_GAIN, platform::format(u"%d X 0.1dB", b.PlayGain));
    lines_.set_static_text(TM_STATIC_PLAY_BW, b.PlayBW == TM_BW_24MHZ ? u"24MHz" : u"8MHz");
    lines_.set_static_text(TM_STATIC_PLAY_SPECINV, on_off(b.PlaySpecInv));
    return result;
}

// Rows 1 to 7 are indexed directly by the mode value. Mode 0 (idle) and any value above 7 take row
// 0. Always returns 0.
unsigned DeviceOpening::init_limits(_Tm2SystemMode_e mode) {
    struct Row {
        std::uint32_t freq_min, freq_max, rate_min, rate_max;
        std::int32_t range_min, range_max;
    };
    static constexpr Row kRows[] = {
        {100'000, 2'700'000'000U, 1'250'000, 70'000'000, -550, 100},      // other modes
        {48'000'000, 2'700'000'000U, 1'250'000, 70'000'000, -550, 100},   // 1 HF_HP
        {48'000'000, 2'700'000'000U, 1'250'000, 70'000'000, -550, -300},  // 2 HF_LP
        {500'000, 47'500'000, 1'250'000, 60'000'000, -450, 100},          // 3 LF
        {1'000'000, 1'000'000, 2'500'000, 2'500'000, -450, 100},          // 4 LF_AM
        {48'000'000, 2'700'000'000U, 1'250'000, 70'000'000, -550, 100},   // 5 FULL_BAND_HF_HP
        {100'000, 2'700'000'000U, 1'250'000, 70'000'000, -550, 100},      // 6 PLAY
        {100'000, 200'000'000, 1'000, 1'000'000, -550, 100},              // 7 HD Radio
    };
    const Row& row = (mode >= 1 && mode <= 7) ? kRows[mode] : kRows[0];
    const std::uint32_t variant = (state_.settings.get(&_TmSettingBlock_t::PumpFpgaVer) >> 16) & 0xFF;
    // The play gain range (±300 tenths of a dB), the full-band start minimum (48 MHz) and the
    // full-band stop maximum (2.7 GHz) are the same in every mode. Only the full-band start
    // maximum and stop minimum depend on the variant.
    Tm2LimitSet limits{row.freq_min, row.freq_max, row.rate_min, row.rate_max, row.range_min,
                       row.range_max, -300, 300, 48'000'000, 0, 0, 2'700'000'000U};
    // Variant 0, as on a board whose pump word was never read, takes the same full-band limits as
    // variant 1.
    if (variant < 2) {
        limits.fullband_start_max = 2'604'000'000U;
        limits.fullband_stop_min = 144'000'000;
    } else {
        limits.fullband_start_max = 2'588'000'000U;
        limits.fullband_stop_min = 160'000'000;
    }
    // The set is built in a local and only the copy is made under the lock, so a reader never sees
    // half of the new set.
    std::lock_guard lock(limits_mutex_);
    limits_ = limits;
    return 0;
}

void DeviceOpening::reset_limits() {
    std::lock_guard lock(limits_mutex_);
    // Unlike init_limits, the full-band start maximum (904 MHz) and stop maximum (1 GHz) here do
    // not depend on any variant.
    limits_ = Tm2LimitSet{100'000, 2'700'000'000U, 1'250'000, 70'000'000, -550, 100, -300, 300,
                          48'000'000, 904'000'000, 144'000'000, 1'000'000'000};
}

// Returns a copy taken under the lock, so the caller keeps a whole set even if a mode change
// replaces it meanwhile.
Tm2LimitSet DeviceOpening::limits() const {
    std::lock_guard lock(limits_mutex_);
    return limits_;
}

}  // namespace comlib
