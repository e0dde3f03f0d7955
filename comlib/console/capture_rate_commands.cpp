// The commands that choose the capture rate: capturebw (first generation: 8 or 24 MHz, i.e. 10
// or 30 MS/s) and t2recordiqrate (second generation: the record I/Q rate). A change while
// record preview runs stops the preview, sets the board and starts the preview again; during a
// recording the rate is left as it is.

#include "comlib/console/command_line.hpp"
#include "comlib/console/handlers.hpp"
#include "comlib/stream/board_readings.hpp"
#include "platform/text/format.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace comlib {

void cmd_capturebw(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    const ArgumentForm form = in.form;
    const std::int64_t value = in.value;
    if (form == ArgumentForm::usage || (form == ArgumentForm::write && value != 0 && value != 1)) {
        s.lines.usage(u"Usage(read) : capturebw", u"Usage(wrtie) : capturebw 0/1(8M/24M)");
        return;
    }
    if (form == ArgumentForm::read) {
        s.lines.status(s.state.settings.get(&_TmSettingBlock_t::CaptureBW) == TM_BW_24MHZ ? u"Capture BW:24MHz"
                                                                                      : u"Capture BW:8MHz");
        return;
    }
    {
        const auto bandwidth = static_cast<std::uint32_t>(value);
        const TmMode_e mode = s.state.mode.load();
        const BoardPort& board = s.engine.ports().first();
        if (mode == TM_MODE_RECORD_PREVIEW) {
            s.periodic.stop_follower();
            if (const unsigned result = s.modes.play_record(board, mode, 0)) s.link.error_report(result);
            if (const unsigned status = s.dev().CaptureSetBW(bandwidth)) {
                s.link.error_report(status);
            } else {
                s.state.settings.set(&_TmSettingBlock_t::CaptureBW, bandwidth);
                // A start, as the controller makes one (it takes the controller's lock itself).
                s.modes.start_record_preview(board);
                s.link.ack(0, TM_CMD_CAPTUREBW);
            }
            s.periodic.start_follower();
        } else if (mode != TM_MODE_RECORD) {
            // Taken by the board when the next capture mode starts.
            s.state.settings.set(&_TmSettingBlock_t::CaptureBW, bandwidth);
        }
    }
    s.link.set_raw_data_limit(s.engine.timing.total_raw_bytes_to_fft());
    const bool wide = s.state.settings.get(&_TmSettingBlock_t::CaptureBW) == TM_BW_24MHZ;
    s.lines.status(wide ? u"Capture BW:24MHz" : u"Capture BW:8MHz");
    s.lines.set_static_text(TM_STATIC_CAPTURE_BW, wide ? u"24M" : u"8M");
    float gain = s.engine.figures.capture_gain_db.load();
    (void)read_capture_gain(s.engine.ports().first(), s.engine.figures, gain);
    s.lines.status(platform::format(u"Gain:%.1f", static_cast<double>(gain)));
}

void cmd_t2recordiqrate(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    const ArgumentForm form = in.form;
    const Tm2LimitSet limits = s.device.limits();
    if (form == ArgumentForm::usage || (form == ArgumentForm::write && (in.value < limits.record_iq_rate_min ||
                                                                         in.value > limits.record_iq_rate_max))) {
        s.lines.status(u"Usage(read) : t2recordiqrate");
        s.lines.status(platform::format(u"Usage(wrtie) : t2recordiqrate [%u ~ %u]", limits.record_iq_rate_min,
                                        limits.record_iq_rate_max));
        return;
    }
    auto bandwidth_line = [&s] {
        const double rate = s.state.settings.get(&_TmSettingBlock_t::RecordIQRate);
        s.lines.status(platform::format(u"Capture BW:%u Hz", static_cast<unsigned>(rate * 0.8 + 0.5)));
    };
    if (form == ArgumentForm::read) {
        bandwidth_line();
        return;
    }
    const auto value = static_cast<unsigned>(in.value);  // within the limit set, so within 32 bits
    const TmMode_e mode = s.state.mode.load();
    const BoardPort& board = s.engine.ports().second();
    if (mode == TM_MODE_RECORD_PREVIEW) {
        s.periodic.stop_follower();
        if (const unsigned result = s.modes.play_record(board, mode, 0)) s.link.error_report(result);
        if (const unsigned status = s.dev().Tm2RecordSetIQRate(value)) {
            s.link.error_report(status);
        } else {
            s.state.settings.set(&_TmSettingBlock_t::RecordIQRate, value);
            if (const unsigned result = s.modes.play_record(board, TM_MODE_RECORD_PREVIEW, 1)) {
                s.link.error_report(result);
            }
            s.link.ack(0, TM_CMD_T2RECORDIQRATE);
        }
        s.periodic.start_follower();
    } else if (mode != TM_MODE_RECORD) {
        // Taken by the board when the next record or preview starts.
        s.state.settings.set(&_TmSettingBlock_t::RecordIQRate, value);
    }
    s.link.set_raw_data_limit(s.engine.timing.total_raw_bytes_to_fft());
    bandwidth_line();
    const double rate = s.state.settings.get(&_TmSettingBlock_t::RecordIQRate);
    s.lines.set_static_text(TM_STATIC_CAPTURE_BW, platform::format(u"%.3fM", rate * 0.8 / 1000.0 / 1000.0));
}

}  // namespace comlib
