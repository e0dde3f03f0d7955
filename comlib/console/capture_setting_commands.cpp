// The first generation's capture setting commands: centre frequency, input range (also the
// automatic range of a remote controller), pre-amplifier, loop-through, AGC and AGC speed.
// Each has a read form, a write form and the usage reply, with the texts as the operators know
// them (their spelling included). The capture gain they report is read through the first
// generation's board port. The switches (loop-through, AGC) are switch_setting_command rows
// (switch_commands.cpp), and the AGC speed is written once for both generations: the second
// generation's t2recordplayback, t2recordagc and t2recordagcspeed differ only in their words and
// device calls.

#include "comlib/console/command_line.hpp"
#include "comlib/console/handlers.hpp"
#include "comlib/stream/board_readings.hpp"
#include "platform/text/format.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace comlib {
namespace {

// Capture frequency bounds in Hz. The lower bound depends on the bandwidth the board reports: 34
// MHz at 8 MHz, 42 MHz at 24 MHz.
constexpr unsigned kCaptureFreqMax = 1'000'000'000;
constexpr unsigned kCaptureFreqMin8MHz = 34'000'000;
constexpr unsigned kCaptureFreqMin24MHz = 42'000'000;
// Capture range in tenths of a dBm, that is -55.0 dBm to 0 dBm.
constexpr int kRangeMin = -550;
constexpr int kRangeMax = 0;
// AGC speed bounds in ms, shared by both generations through agc_speed_command.
constexpr unsigned kAgcSpeedMin = 10;
constexpr unsigned kAgcSpeedMax = 1'000;
// Speed in ms that is passed with the captured gain when loop-through compensation is applied.
constexpr unsigned kCapturedGainSpeedMs = 250;

}  // namespace

// Starts from the cached capture gain, so when read_capture_gain fails (its result is ignored) the
// last known figure is still reported through `format`.
void report_capture_gain(Services& s, const char16_t* format, bool second) {
    float gain = s.engine.figures.capture_gain_db.load();
    (void)read_capture_gain(s.engine.ports().of(second), s.engine.figures, gain);
    s.lines.status(platform::format(format, static_cast<double>(gain)));
}

// Acts only when loop-through is on in the settings. It is called after a manual range change,
// which alters the capture gain.
void compensate_loop_through(Services& s) {
    if (s.state.settings.get(&_TmSettingBlock_t::CaptureLoopThrough) != 1) return;
    // Loop-through plays what is captured: the play path takes back the capture gain.
    const float gain = s.engine.figures.capture_gain_db.load();
    // The gain is turned into tenths of a dB by adding 0.5 and truncating, so 12.34 dB becomes
    // 123.9 and then 123.
    const auto tenths = static_cast<short>(static_cast<int>(gain * 10.0F + 0.5F));
    if (const unsigned status = s.dev().PlaySetCapturingGainOrSetCapturedGain(
            s.state.settings.get(&_TmSettingBlock_t::CaptureBW), tenths, kCapturedGainSpeedMs)) {
        s.link.error_report(status);
    }
}

// The read form reports the device's frequency. The write form first asks the board for its
// bandwidth to pick the lower bound, and any other form ends at the usage lines.
void cmd_capturefreq(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    const ArgumentForm form = in.form;
    const CTamrelAPI& device = s.dev();
    auto report_frequency = [&] {
        unsigned hz = s.state.settings.get(&_TmSettingBlock_t::CaptureFreq);
        if (const unsigned status = device.CaptureGetCenterFreq(hz)) s.link.error_report(status);
        s.lines.status(platform::format(u"Capture Frequency : %u hz", hz));
    };
    if (form == ArgumentForm::read) {
        report_frequency();
        return;
    }
    unsigned lower = kCaptureFreqMin8MHz;
    if (form == ArgumentForm::write) {
        unsigned bandwidth = 0;
        // A bandwidth code above TM_BW_24MHZ is not one this command knows, so it is refused like
        // a failed read.
        if (const unsigned status = device.CaptureGetBW(bandwidth); status != 0 || bandwidth > TM_BW_24MHZ) {
            // Without the bandwidth the lower bound is unknown: nothing is changed.
            s.link.error_report(status != 0 ? status : comlib::status::kRefused);
            s.lines.status(u"capturefreq:Fail");
            return;
        }
        lower = bandwidth == TM_BW_24MHZ ? kCaptureFreqMin24MHz : kCaptureFreqMin8MHz;
    }
    // Example: at 24 MHz a value of 40000000 is below 42000000 and gets the usage lines. The usage
    // form also ends here, since only the write form passes.
    if (form != ArgumentForm::write || in.value < lower || in.value > kCaptureFreqMax) {
        s.lines.usage(u"Usage(read) : capturefreq",
                      u"Usage(write) : capturefreq [50000000~1000000000] ([50000000~1000000000]hz)");
        return;
    }
    const auto value = static_cast<unsigned>(in.value);
    // A device status is only reported; the setting and the static text take the new value either
    // way.
    if (const unsigned status = device.CaptureSetCenterFreq(value)) s.link.error_report(status);
    s.state.settings.set(&_TmSettingBlock_t::CaptureFreq, value);
    s.lines.set_static_text(TM_STATIC_CAPTURE_FREQ, platform::format(u"%u Hz", value));
    // Reads the frequency back so the line shows what the board holds.
    report_frequency();
    report_capture_gain(s, u"Capture Gain:%.1fdB");
}

// Shared by capturerange and autorange, which differ only in the status text. The printed range is
// the one read back from the device, starting from the requested value.
void set_capture_range(Services& s, short range, const char16_t* range_format) {
    const CTamrelAPI& device = s.dev();
    if (const unsigned status = device.CaptureSetRange(range)) s.link.error_report(status);
    s.state.settings.set(&_TmSettingBlock_t::CaptureRange, range);
    s.lines.set_static_text(TM_STATIC_CAPTURE_RANGE, platform::format(u"%d X 0.1dBm", static_cast<int>(range)));
    short now = range;
    if (const unsigned status = device.CaptureGetRange(now)) s.link.error_report(status);
    s.lines.status(platform::format(range_format, static_cast<int>(now)));
    report_capture_gain(s, u"Capture Gain:%.1f");
}

void cmd_capturerange(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    if (in.form == ArgumentForm::read) {
        short range = s.state.settings.get(&_TmSettingBlock_t::CaptureRange);
        if (const unsigned status = s.dev().CaptureGetRange(range)) s.link.error_report(status);
        s.lines.status(platform::format(u"Capture Range : %d x 0.1dBm", static_cast<int>(range)));
        return;
    }
    if (in.form == ArgumentForm::usage) {
        s.lines.usage(u"Usage(read) : capturerange",
                      platform::format(u"Usage(write) : capturerange [%d~%d] ( x 0.1dBm)", kRangeMin, kRangeMax)
                          .c_str());
        return;
    }
    // A value outside -550 ... 0 also gets the usage lines.
    if (in.value < kRangeMin || in.value > kRangeMax) {
        s.lines.usage(u"Usage(read) : capturerange",
                      platform::format(u"Usage(write) : capturerange [%d~%d] (x 0.1dBm)", kRangeMin, kRangeMax)
                          .c_str());
        return;
    }
    set_capture_range(s, static_cast<short>(in.value), u"Capture Range : %d x 0.1dBm");
    // Loop-through compensation follows only a manual range change; autorange does not apply it.
    compensate_loop_through(s);
}

void cmd_autorange(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    // Only a write within range is accepted. Every other form gets the single write usage line.
    if (in.form != ArgumentForm::write || in.value < kRangeMin || in.value > kRangeMax) {
        s.lines.status(platform::format(u"Usage(write) : capturerange [%d~%d] ( x 0.1dBm)", kRangeMin, kRangeMax));
        return;
    }
    set_capture_range(s, static_cast<short>(in.value), u"Capture Range: %d x 0.1dBm");
}

void cmd_captureamp(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    // switch_argument checks the form, and when it returns false the command ends without touching
    // the device.
    if (!switch_argument(s, in, u"Usage : captureamp 1(AMP On)", u"Usage : captureamp 0(Amp Off)")) return;
    const CTamrelAPI& device = s.dev();
    auto failed = [&s](unsigned status) {
        s.lines.status(platform::format(u"Err:0x%x", status));
        s.link.error_report(status);
    };
    unsigned status = 0;
    if (in.form == ArgumentForm::write) {
        // The setting is stored only when the device accepts the value, and on failure the
        // read-back below is skipped.
        status = device.CaptureSetPreAmp(static_cast<unsigned>(in.value));
        if (status == 0) s.state.settings.set(&_TmSettingBlock_t::CapturePreAmp, static_cast<std::uint32_t>(in.value));
    }
    unsigned amp = 0;
    if (status == 0) status = device.CaptureGetPreAmp(amp);
    if (status != 0) {
        failed(status);
        return;
    }
    // Reports the pre-amplifier as read back from the device, not as requested; any value other
    // than 0 or 1 shows as Invalid.
    s.lines.status(amp == 1 ? u"PreAmp :On" : amp == 0 ? u"PreAmp :Off" : u"PreAmp :Invalid");
    if (in.form == ArgumentForm::write) {
        // The static text changes only on a write; a read just prints the status line.
        s.lines.set_static_text(TM_STATIC_CAPTURE_PREAMP,
                                amp == 1 ? u"AMP On" : amp == 0 ? u"AMP Off" : u"AMP Invalid");
    }
}

void cmd_captureloop(const Command& c) {
    switch_setting_command(c, {u"Usage(read) : captureloop", u"Usage(wrtie) : captureloop 0/1(Off/On)",
                               u"Loop Through:On", u"Loop Through:Off", &CTamrelAPI::CaptureSetLoopThr,
                               &_TmSettingBlock_t::CaptureLoopThrough, TM_STATIC_CAPTURE_LOOP, true});
}

void cmd_captureagc(const Command& c) {
    switch_setting_command(c, {u"Usage(read) : captureagc", u"Usage(wrtie) : captureagc 0/1(Off/On)", u"AGC:On",
                               u"AGC:Off", &CTamrelAPI::CaptureSetAGC, &_TmSettingBlock_t::CaptureAGC,
                               TM_STATIC_CAPTURE_AGC, false});
}

// w.get and w.set are member function pointers on the device, so one body serves both generations'
// AGC speed commands, and both store into CaptureAGCSpeed.
void agc_speed_command(const Command& c, const AgcSpeedWords& w) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    if (in.form == ArgumentForm::read) {
        // Starts from the stored setting. A failing device read is reported, and the printed value
        // is whatever ms then holds.
        unsigned ms = s.state.settings.get(&_TmSettingBlock_t::CaptureAGCSpeed);
        if (const unsigned status = (s.dev().*w.get)(ms)) s.link.error_report(status);
        s.lines.status(platform::format(w.format, ms));
        return;
    }
    if (in.form != ArgumentForm::write || in.value < kAgcSpeedMin || in.value > kAgcSpeedMax) {
        s.lines.usage(w.read_help, w.write_help);
        return;
    }
    const auto ms = static_cast<unsigned>(in.value);
    // As with the frequency, a device status is reported, but the setting and the static text
    // still take the new value.
    if (const unsigned status = (s.dev().*w.set)(ms)) s.link.error_report(status);
    s.state.settings.set(&_TmSettingBlock_t::CaptureAGCSpeed, ms);
    s.lines.set_static_text(TM_STATIC_CAPTURE_AGC_SPEED, platform::format(u"%u ms", ms));
    s.lines.status(platform::format(w.format, ms));
}

void cmd_captureagcspeed(const Command& c) {
    agc_speed_command(c, {u"Usage(read) : captureagcspeed", u"Usage(write) : captureagcspeed [10~500]([10~500]ms)",
                          u"AGC Speed : %u ms", &CTamrelAPI::CaptureGetAGCSpeed, &CTamrelAPI::CaptureSetAGCSpeed});
}

}  // namespace comlib
