// The mode commands that drive a recording from the console (record, preview, t2record,
// t2preview) and the capture-time limit they honour (capturestoptype, capturetime). A mode
// command goes through the mode controller with the board port of its generation: the first
// generation's commands through the first port, the "t2" commands through the second.

#include "comlib/console/command_line.hpp"
#include "comlib/console/handlers.hpp"
#include "platform/text/format.hpp"

namespace comlib {
namespace {
constexpr int kMaxCaptureTimeS = 86'400;
}

void mode_command(const Command& c, bool second, TmMode_e mode, const char16_t* read_help,
                  const char16_t* write_help) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    const ArgumentForm form = in.form;
    const std::int64_t value = in.value;
    if (form == ArgumentForm::read) {
        s.lines.mode_line(s.state.mode.load());
        return;
    }
    if (form != ArgumentForm::write || (value != 0 && value != 1)) {
        s.lines.usage(read_help, write_help);
        return;
    }
    const BoardPort& board = s.board(second);
    if (value == 1) {
        // Another running mode is stopped first. From idle the stop only clears the run status:
        // its "nothing to stop" result is not reported as a failure.
        const TmMode_e current = s.state.mode.load();
        const unsigned stopped = s.modes.play_record(board, current, 0);
        if (stopped != 0 && current != TM_MODE_INIT) s.link.error_report(stopped);
        if (const unsigned result = s.modes.play_record(board, mode, 1)) s.link.error_report(result);
    } else if (const unsigned result = s.modes.play_record(board, mode, 0)) {
        s.link.error_report(result);
    }
}

void cmd_record(const Command& c) {
    mode_command(c, false, TM_MODE_RECORD, u"Usage(read) : record", u"Usage(write) : record [0/1](Stop/Start)");
}

void cmd_preview(const Command& c) {
    mode_command(c, false, TM_MODE_RECORD_PREVIEW, u"Usage(read) : preview",
                 u"Usage(write) : preview [0/1](Stop/Start)");
}

void cmd_t2record(const Command& c) {
    mode_command(c, true, TM_MODE_RECORD, u"Usage(read) : t2record", u"Usage(write) : t2record [0/1](Stop/Start)");
}

void cmd_t2preview(const Command& c) {
    mode_command(c, true, TM_MODE_RECORD_PREVIEW, u"Usage(read) : preview",
                 u"Usage(write) : preview [0/1](Stop/Start)");
}

void cmd_capturestoptype(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    const ArgumentForm form = in.form;
    const std::int64_t value = in.value;
    if (form == ArgumentForm::usage || (form == ArgumentForm::write && value != 0 && value != 1)) {
        s.lines.usage(u"Usage(read) : capturelimit", u"Usage(write) : capturelimit [0/1](manual/auto)");
        return;
    }
    if (form == ArgumentForm::write) {
        s.state.settings.set(&_TmSettingBlock_t::CaptureStopType, static_cast<std::uint32_t>(value));
    }
    const std::uint32_t stored = s.state.settings.get(&_TmSettingBlock_t::CaptureStopType);
    s.lines.status(stored == 0   ? u"Record Stop : manual"
                   : stored == 1 ? u"Record Stop : auto"
                                 : u"Record Stop : unknown");
}

void cmd_capturetime(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    const ArgumentForm form = in.form;
    const std::int64_t value = in.value;
    if (form == ArgumentForm::read) {
        s.lines.status(platform::format(u"Record Time : %d Sec",
                                        static_cast<int>(s.state.settings.get(&_TmSettingBlock_t::CaptureTime))));
        return;
    }
    if (form != ArgumentForm::write || value < 1 || value > kMaxCaptureTimeS) {
        s.lines.usage(u"Usage(read) : capturetime", u"Usage(write) : capturetime [1~7200]([1~7200]sec)");
        return;
    }
    s.state.settings.set(&_TmSettingBlock_t::CaptureTime, static_cast<std::uint32_t>(value));
    s.lines.status(platform::format(u"Record Time : %u Sec", s.state.settings.get(&_TmSettingBlock_t::CaptureTime)));
}

}  // namespace comlib
