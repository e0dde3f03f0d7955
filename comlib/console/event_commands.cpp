// The event recorder's commands: evtrecord (start and stop), evtconfig (record time and save
// count), evtready (the drive check, the preparation and the ready information) and evtgen (an
// event with its text).
//
// evtconfig accepts a record time of 1 to 86,400 s and a save count of 1 to 1,000 and answers
// anything else with a line that says so and its usage lines: 0 leaves nothing to record or keep.
// evtready is refused while a mode runs: it rebuilds the lists the recording is using.

#include "comlib/console/command_line.hpp"
#include "comlib/console/handlers.hpp"
#include "platform/text/format.hpp"
#include "platform/text/scan.hpp"

namespace comlib {

void cmd_evtrecord(const Command& c) {
    mode_command(c, true, TM_MODE_EVENT_RECORD, u"Usage(read) : evtrecord",
                 u"Usage(write) : evtrecord [0/1](Stop/Start)");
}

void cmd_evtconfig(const Command& c) {
    Services& s = c.s;
    int record_time = 0;
    int save_count = 0;
    int extra = 0;
    const int scanned =
        platform::scan(argument_text(c.line, c.word_end), u" %d %d %d", &record_time, &save_count, &extra);
    if (scanned == -1) {
        const _TmEvtRecordConfig_t config = s.events.config();
        s.lines.status(platform::format(u"evtconfig[Time:%d sec]", config.record_time));
        s.lines.status(platform::format(u"evtconfig[Save Cnt:%d ea]", config.save_cnt));
        return;
    }
    auto usage = [&] {
        s.lines.usage(u"Usage(read) : evtconfig", u"Usage(write) : evtconfig 60 3(record_time:60sec/save_cnt:3ea)");
    };
    if (scanned != 2) {
        usage();
        return;
    }
    const _TmEvtRecordConfig_t config{static_cast<std::uint32_t>(record_time), static_cast<std::uint32_t>(save_count)};
    if (record_time <= 0 || save_count <= 0 || s.events.set_config(config) != 0) {
        s.lines.status(platform::format(u"evtconfig: record time must be 1 to %u sec and save count 1 to %u ea",
                                        kMaxEventRecordTime, kMaxEventSaveCount));
        usage();
        return;
    }
    s.lines.status(platform::format(u"evtconfig[Time:%d sec]", record_time));
    s.lines.status(platform::format(u"evtconfig[Keep Cnt:%d ea]", save_count));
}

void cmd_evtready(const Command& c) {
    Services& s = c.s;
    if (const unsigned result = s.events.ready(); result != 0) {
        s.lines.status(u"evtready Fail(the event recorder prepares only while idle: stop the running mode first)");
        s.link.error_report(result);
    }
}

void cmd_evtgen(const Command& c) {
    Services& s = c.s;
    const std::u16string text = file_argument(c.line, c.word_end);
    if (s.events.generate_event(text) != 0) {
        s.lines.status(platform::format(u"evtevent Fail(%s)", text));
        return;
    }
    s.lines.status(platform::format(u"evtevent Ok(%s)", text));
}

}  // namespace comlib
