// Setting commands of the console that need no mode change: the remote update speed, the
// resolution bandwidth of the spectrum, and the capture gain read-out.

#include "comlib/console/command_line.hpp"
#include "comlib/console/handlers.hpp"
#include "platform/text/format.hpp"

namespace comlib {
namespace {
// Writes outside 0 to this value get the usage reply; 0 is the fast end.
constexpr int kSlowestUpdateSpeed = 4;
constexpr int kLastResBw = 3;
}  // namespace

// Read and write both end by reporting the stored RemoteUpdateSpeed. A write goes through the
// timing engine rather than the settings block, so the reply shows the speed the engine stored.
void cmd_remoteupdatespeed(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    const ArgumentForm form = in.form;
    const std::int64_t value = in.value;
    if (form == ArgumentForm::usage) {
        s.lines.usage(u"Usage(read) : remoteupdatespeed",
                      u"Usage(write) : remoteupdatespeed [0/1/2/3/4/5/6](fast, , , ,slow))");
        return;
    }
    if (form == ArgumentForm::write) {
        if (value < 0 || value > kSlowestUpdateSpeed) {
            s.lines.usage(u"Usage(read) : remoteupdatespeed",
                          u"Usage(write) : remoteupdatespeed [0/1/2/3/4/5/6](fast, , , ,slow)");
            return;
        }
        s.engine.timing.set_remote_update_speed(static_cast<_TmRemoteUpdateSpeed_e>(value));
    }
    s.lines.status(
        platform::format(u"Update Speed : %u", s.state.settings.get(&_TmSettingBlock_t::RemoteUpdateSpeed)));
}

void cmd_resbw(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    const ArgumentForm form = in.form;
    const std::int64_t value = in.value;
    // An out-of-range write gets the usage reply, and any read falls through to the report below.
    if (form == ArgumentForm::usage || (form == ArgumentForm::write && (value < 0 || value > kLastResBw))) {
        s.lines.usage(u"Usage(read) : resbw", u"Usage(write) : resbw [0/1/2/3]");
        return;
    }
    if (form == ArgumentForm::write) {
        s.state.settings.set(&_TmSettingBlock_t::ResBW, static_cast<std::uint32_t>(value));
        // A new bandwidth changes the raw bytes one FFT needs, so the link's limit is taken again
        // from the timing.
        s.link.set_raw_data_limit(s.engine.timing.total_raw_bytes_to_fft());
    }
    static constexpr const char16_t* kNames[] = {u"ResBW(0)", u"ResBW(1)", u"ResBW(2)", u"ResBW(3)"};
    const std::uint32_t index = s.state.settings.get(&_TmSettingBlock_t::ResBW);
    // The stored index is checked again before indexing kNames: a stored 7, for example, gives
    // ResBW(Unknown) rather than a read past the four names.
    s.lines.status(index <= static_cast<std::uint32_t>(kLastResBw) ? kNames[index] : u"ResBW(Unknown)");
}

// Reports the capture gain to one decimal, then runs the loop-through compensation.
void cmd_capturegain(const Command& c) {
    report_capture_gain(c.s, u"Gain:%.1f");
    compensate_loop_through(c.s);
}

}  // namespace comlib
