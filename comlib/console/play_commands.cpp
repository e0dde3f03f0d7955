// The commands that drive play from the console: start and stop (play, t2play), pause and
// resume, the seek to a second (pp, t2pp) and the repeat range (playrepeat, t2playrepeat). The
// first generation's commands act through the first board port, the "t2" commands through the
// second.
//
// A seek or a new repeat range while play runs stops the data threads first, changes the
// positions and starts them again (the player's seek and set_repeat), under the mode
// controller's lock, so that no other stop or start runs in between. Seeks and ranges outside
// the recording are refused.

#include <algorithm>

#include "comlib/console/command_line.hpp"
#include "comlib/console/handlers.hpp"
#include "platform/text/format.hpp"
#include "platform/text/scan.hpp"

namespace comlib {

void cmd_play(const Command& c) {
    mode_command(c, false, TM_MODE_PLAY, u"Usage(read) : play", u"Usage(write) : play [0/1](Stop/Start)");
}

void cmd_t2play(const Command& c) {
    mode_command(c, true, TM_MODE_PLAY, u"Usage(read) : t2play", u"Usage(write) : t2play [0/1](Stop/Start)");
}

void cmd_playpause(const Command& c) {
    Services& s = c.s;
    if (const unsigned result = s.modes.play_record(s.engine.ports().first(), TM_MODE_PLAY, 2)) {
        s.link.error_report(result);
    }
}

void cmd_playresume(const Command& c) {
    Services& s = c.s;
    if (const unsigned result = s.modes.play_record(s.engine.ports().first(), TM_MODE_PLAY, 3)) {
        s.link.error_report(result);
    }
}

void cmd_t2playpause(const Command& c) {
    Services& s = c.s;
    if (const unsigned result = s.modes.play_record(s.engine.ports().second(), TM_MODE_PLAY, 2)) {
        s.link.error_report(result);
    }
}

void cmd_t2playresume(const Command& c) {
    Services& s = c.s;
    if (const unsigned result = s.modes.play_record(s.engine.ports().second(), TM_MODE_PLAY, 3)) {
        s.link.error_report(result);
    }
}

void play_seek_command(const Command& c, bool second) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    if (in.form != ArgumentForm::write) {
        s.lines.status(second ? u"t2pp:Fail" : u"pp:Fail");
        return;
    }
    const std::int64_t value = in.value;
    const TM_CMD_ID_e row = second ? TM_CMD_T2PP : TM_CMD_PP;
    unsigned result = 0;
    {
        auto lock = s.modes.lock();
        const TmMode_e mode = s.state.mode.load();
        // Where a seek applies (PLAY, INIT), a second before the start or beyond the end of the
        // recording has nothing to play; in the other modes the player answers "not allowed".
        const bool seekable = mode == TM_MODE_PLAY || mode == TM_MODE_INIT;
        if (seekable &&
            (value < 0 || value > std::int64_t{s.state.settings.get(&_TmSettingBlock_t::PlayFileLength)})) {
            lock.unlock();
            s.link.ack(status::kRefused, row);
            s.lines.status(second ? u"t2pp:Fail" : u"pp:Fail");
            return;
        }
        result = s.player.seek(s.board(second), static_cast<std::uint32_t>(std::max<std::int64_t>(value, 0)));
    }
    s.link.ack(result, row);
    s.lines.status(second ? u"t2pp:Ok" : u"pp:Ok");
    if (!second) s.drives.update_size();
}

void cmd_pp(const Command& c) { play_seek_command(c, false); }

void cmd_t2pp(const Command& c) { play_seek_command(c, true); }

void play_repeat_command(const Command& c, bool second) {
    Services& s = c.s;
    int start = 0;
    int end = 0;
    const int scanned = platform::scan(argument_text(c.line, c.word_end), u" %d %d", &start, &end);
    auto report_range = [&s] {
        s.lines.status(platform::format(u"start:%d, end:%d",
                                        static_cast<int>(s.state.settings.get(&_TmSettingBlock_t::PlayRepeatStart)),
                                        static_cast<int>(s.state.settings.get(&_TmSettingBlock_t::PlayRepeatEnd))));
    };
    if (scanned == 1) {
        report_range();
        return;
    }
    if (scanned != 2) {
        s.lines.usage(second ? u"Usage(read)  : t2playrepeat" : u"Usage(read)  : playrepeat",
                      second ? u"Usage(write) : t2playrepeat start_sec end_sec"
                             : u"Usage(write) : playrepeat start_sec end_sec");
        return;
    }
    const std::uint32_t total = s.state.settings.get(&_TmSettingBlock_t::PlayFileLength);
    if (start < 0 || end < 0 || start >= end || static_cast<std::uint32_t>(end) > total) {
        s.lines.status(u"Play Repeat Invalid Param");
        return;
    }
    const auto first = static_cast<std::uint32_t>(start);
    const auto last = static_cast<std::uint32_t>(end);
    unsigned result = 0;
    {
        auto lock = s.modes.lock();
        result = s.player.set_repeat(s.board(second), first, last);
    }
    if (result != 0) s.link.error_report(result);  // the range stays; the engine said why
    report_range();
}

void cmd_playrepeat(const Command& c) { play_repeat_command(c, false); }

void cmd_t2playrepeat(const Command& c) { play_repeat_command(c, true); }

}  // namespace comlib
