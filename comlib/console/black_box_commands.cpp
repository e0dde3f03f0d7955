// The black-box recorder's commands: bbrrecord and t2bbrrecord (start and stop), bbrset (record
// time and keep count) and bbrevent (mark an event in the ring).
//
// bbrset accepts a record time of at least 1 s and a keep count of 1 to 5 and answers anything
// else with its usage lines: a keep count beyond 5 does not fit the event-saved notice, and 0 or
// less leaves nothing to record or keep.

#include "comlib/console/command_line.hpp"
#include "comlib/console/handlers.hpp"
#include "platform/text/format.hpp"
#include "platform/text/scan.hpp"

namespace comlib {
namespace {

void show_setting(const Services& s) {
    const _TmBBRSetting_t setting = s.black_box.setting();
    s.lines.status(platform::format(u"bbrset[Time:%d]", setting.RecordTime));
    s.lines.status(platform::format(u"bbrset[Keep Cnt:%d]", setting.KeepCnt));
}

}  // namespace

void cmd_bbrrecord(const Command& c) {
    mode_command(c, false, TM_MODE_BBR_RECORD, u"Usage(read) : bbr", u"Usage(write) : bbr [0/1](Stop/Start)");
}

void cmd_t2bbrrecord(const Command& c) {
    mode_command(c, true, TM_MODE_BBR_RECORD, u"Usage(read) : bbr", u"Usage(write) : bbr [0/1](Stop/Start)");
}

void cmd_bbrset(const Command& c) {
    Services& s = c.s;
    int record_time = 0;
    int keep = 0;
    int extra = 0;
    const int scanned = platform::scan(argument_text(c.line, c.word_end), u" %d %d %d", &record_time, &keep, &extra);
    if (scanned == -1) {
        show_setting(s);
        return;
    }
    if (scanned != 2 || s.black_box.set_setting(_TmBBRSetting_t{record_time, keep}) != 0) {
        s.lines.usage(u"Usage(read) : bbrset", u"Usage(write) : bbrset [60/120 3/5](record_time keep_cnt)");
        return;
    }
    show_setting(s);
}

void cmd_bbrevent(const Command& c) {
    Services& s = c.s;
    int index = 0;
    std::int64_t position = 0;
    int type = 0;
    int extra = 0;
    const int scanned =
        platform::scan(argument_text(c.line, c.word_end), u" %d %I64d %d %d", &index, &position, &type, &extra);
    if (scanned == -1) {
        s.lines.status(platform::format(u"Curr Idx :  %d", s.black_box.current_file()));
        s.lines.status(platform::format(u"Curr Position :\t%I64d", s.black_box.byte_count()));
        return;
    }
    if (scanned != 3) {
        s.lines.usage(u"Usage(read) : bbrevent", u"Usage(write) : bbrevent");
        return;
    }
    if (s.black_box.receive_event(index, position, type) != 0) {
        s.lines.status(u"bbrevent Fail");
        return;
    }
    s.lines.status(platform::format(u"bbrevent Ok (Idx:%d, Position:%I64d, Type:%u)", index, position, type));
}

}  // namespace comlib
