// The first generation's system commands: the 10 MHz reference (extclk) and the trigger (with
// the second generation's t2refclk and t2trigger, which differ only in their words and calls),
// and the board mode (modechange: play, capture or full-band capture). A board-mode change stops
// what runs and starts the mode the new board mode opens with, through the first generation's
// board port.

#include "comlib/console/command_line.hpp"
#include "comlib/console/handlers.hpp"
#include "comlib/stream/board_readings.hpp"
#include "platform/text/format.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace comlib {
namespace {

constexpr unsigned kBoardPlay = 0;
constexpr unsigned kBoardCapture = 1;
constexpr unsigned kBoardFullBand = 3;

// The trigger of either generation: its usage lines, the texts of its lines (whose words differ)
// and the row its acknowledgement goes under.
struct TriggerWords {
    unsigned (CTamrelAPI::*get)(unsigned&) const;
    unsigned (CTamrelAPI::*set)(unsigned) const;
    TM_CMD_ID_e row;
    const char16_t* read_help;
    const char16_t* write_help;
    const char16_t* on;
    const char16_t* off;
    const char16_t* invalid;
};

void trigger_command(const Command& c, const TriggerWords& w) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    if (!switch_argument(s, in, w.read_help, w.write_help)) return;
    const CTamrelAPI& device = s.dev();
    auto get = [&](unsigned& on) { return (device.*w.get)(on); };
    auto failed = [&s](unsigned status) {
        s.lines.status(platform::format(u"Err:0x%x", status));
        s.link.error_report(status);
    };
    auto text_of = [](unsigned on, const char16_t* when_on, const char16_t* when_off, const char16_t* otherwise) {
        return on == 1 ? when_on : on == 0 ? when_off : otherwise;
    };
    if (in.form == ArgumentForm::read) {
        unsigned on = 0;
        if (const unsigned status = get(on)) {
            failed(status);
            return;
        }
        s.lines.status(text_of(on, w.on, w.off, w.invalid));
        return;
    }
    const auto requested = static_cast<unsigned>(in.value);
    if (const unsigned status = (device.*w.set)(requested)) {
        failed(status);
        return;
    }
    s.link.ack(0, w.row);
    s.state.settings.set(&_TmSettingBlock_t::Trigger, requested);
    s.lines.status(requested == 1 ? w.on : w.off);
    unsigned on = 0;
    if (const unsigned status = get(on)) {
        failed(status);
        return;
    }
    s.lines.set_static_text(TM_STATIC_TRIGGER, text_of(on, u"On", u"Off", u"Invalid"));
}

// The 10 MHz reference of either generation: the write stores the value even when the board
// refused it, the line says what the board reads back, and the window follows a write.
struct ReferenceWords {
    unsigned (CTamrelAPI::*get)(unsigned&) const;
    unsigned (CTamrelAPI::*set)(unsigned) const;
    const char16_t* read_help;
    const char16_t* write_help;
    const char16_t* external;
    const char16_t* internal;
};

void reference_command(const Command& c, const ReferenceWords& w) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    if (!switch_argument(s, in, w.read_help, w.write_help)) return;
    const CTamrelAPI& device = s.dev();
    if (in.form == ArgumentForm::write) {
        const auto requested = static_cast<unsigned>(in.value);
        if (const unsigned status = (device.*w.set)(requested)) {
            s.link.error_report(status);
        }
        s.state.settings.set(&_TmSettingBlock_t::RefClock, requested);
    }
    unsigned external = s.state.settings.get(&_TmSettingBlock_t::RefClock);
    if (const unsigned status = (device.*w.get)(external)) {
        s.link.error_report(status);
    }
    s.lines.status(external == 1 ? w.external : w.internal);
    if (in.form == ArgumentForm::write) s.lines.set_static_text(TM_STATIC_REF, external == 1 ? u"EXT" : u"INT");
}

}  // namespace

void cmd_extclk(const Command& c) {
    reference_command(c, {&CTamrelAPI::GetRef10M, &CTamrelAPI::SetRef10M, u"Usage(read) : extclk",
                          u"Usage(write) : extclk 0/1(disable/enable)", u"extclk:Ext Clk Enable",
                          u"extclk:Ext Clk Disable"});
}

void cmd_t2refclk(const Command& c) {
    reference_command(c, {&CTamrelAPI::Tm2SystemGetRef10MHz, &CTamrelAPI::Tm2SystemSetRef10MHz,
                          u"Usage(read) : t2refclk", u"Usage(write) : t2refclk 0/1(Internal/External)",
                          u"t2refclk:external", u"t2refclk:internal"});
}

void cmd_trigger(const Command& c) {
    trigger_command(c, {&CTamrelAPI::GetTrigger, &CTamrelAPI::SetTrigger, TM_CMD_TRIGGER, u"Usage(read) : trigger",
                        u"Usage(write) : trigger 0/1(Off/On)", u"Trigger :On", u"Trigger :Off", u"Trigger :Invalid"});
}

void cmd_t2trigger(const Command& c) {
    trigger_command(c, {&CTamrelAPI::Tm2SystemGetTrigger, &CTamrelAPI::Tm2SystemSetTrigger, TM_CMD_T2TRIGGER,
                        u"Usage(read) : t2trigger", u"Usage(write) : t2trigger 0/1(Off/On)", u"t2trigger :On",
                        u"t2trigger :Off", u"t2trigger :Invalid"});
}

void cmd_modechange(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    if (in.form != ArgumentForm::write) {
        s.lines.status(s.state.direction.load() != 0 ? u"Capture Mode" : u"Play Mode");
        return;
    }
    if (in.value != 0 && in.value != 1 && in.value != 3) {
        s.lines.status(u"modechange:Fail");
        return;
    }
    const auto board_mode = static_cast<unsigned>(in.value);
    const CTamrelAPI& device = s.dev();
    const BoardPort& board = s.engine.ports().first();
    s.periodic.stop_follower();
    // What runs is stopped; from idle there is nothing to stop and nothing to report.
    if (const TmMode_e mode = s.state.mode.load(); mode != TM_MODE_INIT) {
        if (const unsigned result = s.modes.play_record(board, mode, 0)) s.link.error_report(result);
    }
    const unsigned status = device.SetCapturePlayMode(board_mode);
    if (status != 0) {
        s.link.error_report(status);
        s.lines.status(u"modechange:Fail");
    } else {
        s.lines.status(u"modechange:Ok");
    }
    auto show_capture_state = [&s, &board] {
        s.drives.update_size();
        report_capture_gain(s, u"Gain:%.1f");
        unsigned speed = 0;
        (void)report_dma_speed(board, s.state, s.link, speed);
    };
    switch (board_mode) {
    case kBoardCapture:
        // A start, as the controller makes one (it takes the controller's lock itself).
        if (status == 0) s.modes.start_record_preview(board);
        if (status == 0) show_capture_state();
        s.periodic.start_follower();
        s.state.direction.store(kBoardCapture);
        break;
    case kBoardFullBand:
        if (status == 0) {
            if (const unsigned result = s.modes.play_record(board, TM_MODE_FULL_BAND_PREVIEW, 1)) {
                s.link.error_report(result);
            }
            show_capture_state();
        }
        // The follower stays stopped while the full band is swept.
        s.state.direction.store(kBoardFullBand);
        break;
    case kBoardPlay:
    default:
        if (status == 0) {
            s.drives.update_size();
            unsigned speed = 0;
            (void)report_dma_speed(board, s.state, s.link, speed);  // reads into the block and sends the last speed
        }
        s.periodic.start_follower();
        s.state.direction.store(kBoardPlay);
        break;
    }
}

}  // namespace comlib
